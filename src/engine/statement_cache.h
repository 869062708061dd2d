// The statement cache: commands decoded once, at their first run, and kept by
// their offset in the script.  A cached statement skips reading its name and
// looking it up; the hottest commands (assignments, arithmetic, conditions,
// jumps) also have their arguments decoded and run from that form.  Every
// other command runs its own code from the text after its name, exactly where
// the text path would.
//
// Nothing observable changes: the cursor moves as the readers move it, a
// statement whose arguments the decoder cannot settle or that would make a
// reader report an error is run from the text, and a cached statement whose
// values would be a reader's error runs from the text before it has changed
// anything, so the error comes with the same file, line and excerpt.
//
// The cache is emptied with the script (every run cycle) and whenever bytes
// of the script change in place; code that writes into the script buffer
// calls invalidateStatementCache().  The outside-command area is never
// cached.  QUILLORN_STATEMENT_CACHE=off in the environment turns it off.
#pragma once

#include <cstdint>
#include <memory>
#include <vector>

struct EngineState;
struct CachedStatement;

class StatementCache {
public:
    StatementCache();
    ~StatementCache();
    StatementCache(const StatementCache&) = delete;
    StatementCache& operator=(const StatementCache&) = delete;

    bool enabled() const { return enabled_; }
    void setEnabled(bool on) {
        enabled_ = on;
        clear();
    }
    void clear();
    void resetPerRun() { clear(); }

    // Empties the cache when the script or the user commands have changed
    // since it was filled.
    void checkStillValid(const EngineState& s);

    // The statement at OFFSET, decoded now if it has not been seen; nullptr
    // when it is not cached.  checkStillValid() comes first.
    CachedStatement* find(EngineState& s, int offset) {
        const size_t page = static_cast<size_t>(offset) >> kPageBits;
        if (offset >= 0 && offset < cacheableEnd_ && page < pages_.size() && pages_[page]) {
            CachedStatement* st = pages_[page]->slots[offset & (kPageSize - 1)];
            if (st != nullptr && st != notCached()) return st;
            if (st == notCached()) return nullptr;
        }
        return decodeAt(s, offset);
    }

private:
    static constexpr int kPageBits = 10;
    static constexpr int kPageSize = 1 << kPageBits;
    struct Page {
        CachedStatement* slots[kPageSize] = {};  // nullptr: not seen yet
    };
    static CachedStatement* notCached() { return reinterpret_cast<CachedStatement*>(&notCachedMark_); }
    CachedStatement* decodeAt(EngineState& s, int offset);

    static inline char notCachedMark_ = 0;

    friend class RunningCache;

    bool enabled_;
    std::vector<std::unique_ptr<Page>> pages_;
    std::vector<std::unique_ptr<CachedStatement>> statements_;
    // Emptied while a statement runs: kept until none runs.
    std::vector<std::unique_ptr<CachedStatement>> retired_;
    int running_ = 0;
    int cacheableEnd_ = 0;  // offsets below it may be cached
    const char* scriptBuffer_ = nullptr;
    int scriptLength_ = -1;
    size_t userCommandCount_ = 0;
};

// Empties the cache: bytes of the script changed in place.
void invalidateStatementCache(EngineState& s);

// Runs passes of the statement loop from the cache while nothing but plain
// statements is due (no trap, reset, read-text record or text mode step); a
// whitespace pass there is the text path's too.  Returns false when the
// loop is to return, true when the next pass is the text path's.
bool runCachedPasses(EngineState& s, bool definitionPass);
