// The script in memory: one Shift-JIS text with LF line ends and a final NUL,
// addressed by byte offsets.  Loading picks one source (numbered text files
// or a scrambled file), reads the first-line declarations, and maps offsets
// back to file and line for messages.
#pragma once

#include <array>
#include <memory>
#include <string>
#include <utility>
#include <vector>

constexpr int kScriptFileCount = 100;
constexpr int kExternalCommandRoom = 1536;  // command text and its NUL

// An allocator whose resize leaves new bytes as they are: the loader writes
// every byte of the script buffer itself, text and zeros after it.
template <typename T>
struct UnzeroedAllocator : std::allocator<T> {
    template <typename U>
    struct rebind {
        using other = UnzeroedAllocator<U>;
    };
    UnzeroedAllocator() = default;
    template <typename U>
    UnzeroedAllocator(const UnzeroedAllocator<U>&) noexcept {}
    template <typename U>
    void construct(U* p) noexcept {
        ::new (static_cast<void*>(p)) U;
    }
    template <typename U, typename... Args>
    void construct(U* p, Args&&... args) {
        ::new (static_cast<void*>(p)) U(std::forward<Args>(args)...);
    }
};

struct ScriptState {
    std::vector<char, UnzeroedAllocator<char>> buffer;  // capacity bytes, zero-filled past the text
    int length = 0;            // bytes before the terminating NUL
    int cursor = 0;
    int externalCommandOffset = 0;
    int externalCommandSavedCursor = 0;
    std::array<int, kScriptFileCount> fileEndTable{};
    bool fromTextFiles = false;
    // Offsets of the '*' bytes that may start a line, ascending, collected
    // while the text files were folded; the label scan looks only there.
    // Not known for a scrambled script.
    std::vector<int> starCandidates;
    bool starCandidatesKnown = false;
    int firstNulOffset = -1;  // the first NUL byte of the folded text, -1: none

    // Kept from one run cycle to the next; the first line sets them again.
    int screenWidth = 640;
    int screenHeight = 480;
    int globalBorder = 200;

    char at(int offset) const { return offset >= 0 && offset < capacity() ? buffer[offset] : '\0'; }
    unsigned char byteAt(int offset) const { return static_cast<unsigned char>(at(offset)); }
    char current() const { return at(cursor); }
    int capacity() const { return static_cast<int>(buffer.size()); }
    bool atLineStart() const { return cursor == 0 || at(cursor - 1) == '\n'; }
    void release() { buffer.clear(); buffer.shrink_to_fit(); length = cursor = 0; }
};

enum class ScriptLoadResult { Loaded, GlobalBorderTooLarge };

// Reads the script from the working directory (the game folder).
ScriptLoadResult loadScript(ScriptState& script);

// Builds the text as loadScript does from raw bytes that stand for the
// numbered file 0 (for tests and fuzzing).
void loadScriptFromText(ScriptState& script, std::string_view text);

struct ScriptPosition {
    std::string fileName;  // "%d.txt" or "0%d.txt"; empty for a scrambled script
    int line = 0;          // within the file, from 1; in the whole text when scrambled
    int lastLineFeeds[3] = {-1, -1, -1};  // offsets of the last three LFs before the position, newest first
};

ScriptPosition positionToFileLine(const ScriptState& script, int position);
