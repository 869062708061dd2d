// The QLA index: folded entry names to their first entry in insertion order
// (lowest archive number, then first table entry).  A lookup hashes the name
// once and probes one flat table of hashes and entry numbers; names live in
// one block of text, so a lookup touches about two cache lines whatever the
// size of the archives.
#pragma once

#include <algorithm>
#include <cstdint>
#include <cstring>
#include <stdexcept>
#include <string>
#include <string_view>
#include <vector>

template <typename Entry>
class FlatNameIndex {
public:
    // False (and nothing changes) when NAME is there already.
    bool tryInsert(std::string_view name, const Entry& entry) {
        if (2 * (records_.size() + 1) > slots_.size()) grow();
        const std::uint64_t h = hashOf(name);
        size_t at = probe(name, h);
        if (slots_[at] != 0) return false;
        slots_[at] = slotValue(h, records_.size());
        Record record{};
        record.nameStart = static_cast<std::uint32_t>(names_.size());
        record.nameLength = static_cast<std::uint32_t>(name.size());
        record.entry = entry;
        std::memcpy(record.head, name.data(), std::min(name.size(), sizeof record.head));
        records_.push_back(record);
        names_.append(name);
        return true;
    }

    const Entry* find(std::string_view name) const {
        if (slots_.empty()) return nullptr;
        const std::uint64_t slot = slots_[probe(name, hashOf(name))];
        return slot == 0 ? nullptr : &records_[recordOf(slot)].entry;
    }

    size_t count(std::string_view name) const { return find(name) ? 1 : 0; }
    const Entry& at(std::string_view name) const {
        const Entry* entry = find(name);
        if (!entry) throw std::out_of_range("no such name in the index");
        return *entry;
    }
    size_t size() const { return records_.size(); }
    void clear() {
        slots_.clear();
        records_.clear();
        names_.clear();
    }

private:
    // One cache line: the entry, and the head of its name so that most
    // names are compared without a look at the block of names.
    struct alignas(64) Record {
        std::uint32_t nameStart, nameLength;
        Entry entry;
        char head[64 - 8 - sizeof(Entry) > 8 ? 64 - 8 - sizeof(Entry) : 8];
    };

    bool sameName(const Record& r, std::string_view name) const {
        if (r.nameLength != name.size()) return false;
        const size_t inHead = std::min(name.size(), sizeof r.head);
        return std::memcmp(r.head, name.data(), inHead) == 0 &&
               std::string_view(names_).substr(r.nameStart + inHead, r.nameLength - inHead) == name.substr(inHead);
    }

    // A slot holds the hash's upper half and the record number plus one; 0 is free.
    static std::uint64_t slotValue(std::uint64_t h, size_t record) {
        return (h & 0xFFFFFFFF00000000ull) | (static_cast<std::uint64_t>(record) + 1);
    }
    static size_t recordOf(std::uint64_t slot) { return static_cast<size_t>((slot & 0xFFFFFFFFull) - 1); }

    static std::uint64_t hashOf(std::string_view name) {
        std::uint64_t h = 14695981039346656037ull;  // FNV-1a, then mixed
        for (unsigned char c : name) h = (h ^ c) * 1099511628211ull;
        return h ^ (h >> 29);
    }

    std::string_view nameOf(const Record& r) const { return std::string_view(names_).substr(r.nameStart, r.nameLength); }

    // The slot holding NAME, or the free slot where it would go.
    size_t probe(std::string_view name, std::uint64_t h) const {
        const size_t mask = slots_.size() - 1;
        const std::uint64_t upper = h & 0xFFFFFFFF00000000ull;
        for (size_t i = static_cast<size_t>(h) & mask;; i = (i + 1) & mask) {
            const std::uint64_t slot = slots_[i];
            if (slot == 0) return i;
            if ((slot & 0xFFFFFFFF00000000ull) == upper && sameName(records_[recordOf(slot)], name)) return i;
        }
    }

    void grow() {
        std::vector<std::uint64_t> old = std::move(slots_);
        slots_.assign(old.empty() ? 64 : old.size() * 2, 0);
        const size_t mask = slots_.size() - 1;
        for (std::uint64_t slot : old) {
            if (slot == 0) continue;
            const std::uint64_t h = hashOf(nameOf(records_[recordOf(slot)]));
            size_t i = static_cast<size_t>(h) & mask;
            while (slots_[i] != 0) i = (i + 1) & mask;
            slots_[i] = slot;
        }
    }

    std::vector<std::uint64_t> slots_;
    std::vector<Record> records_;
    std::string names_;
};
