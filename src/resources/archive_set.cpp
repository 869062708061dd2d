/*
 * Finds a named resource inside the QLA and QL2 archives and tells where its bytes lie; it does
 * not read the data itself. A game reset fills the indexes in ArchiveState, and the two lookups
 * turn an index entry, or for QLA a table entry met while scanning, into an ArchiveHit. The two
 * kinds settle duplicates in opposite ways: QLA keeps the first entry of a name, QL2 the last.
 * Names are folded both when indexed and when requested, so both sides must go on using the same
 * folding.
 */
#include "resources/archive_set.h"

#include <cstdio>

#include "engine/script_error.h"
#include "resources/archive_names.h"

using archive_formats::FileBytes;
using archive_formats::TableEnd;
using archive_formats::TableEntry;

namespace {

constexpr int kLastPrimaryArchive = 9;
constexpr size_t kQl2RequestBytes = 255;

// "arc.qla" for 0, "arc%d.qla" for 1..9, in FOLDER when one is given.
std::string archiveInFolder(const std::string& folder, int number) {
    std::string leaf = number == 0 ? "arc.qla" : "arc" + std::to_string(number) + ".qla";
    return folder.empty() ? leaf : folder + "\\" + leaf;
}

ArchiveHit hitFrom(const std::filesystem::path& archive, std::string archiveName, const TableEntry& entry) {
    return ArchiveHit{archive, std::move(archiveName), entry.compression, entry.offset,
                      entry.storedSize, entry.unpackedSize};
}

// RESOLVED is written as soon as the path is found, before the file is opened, and is left alone
// when nothing has that name.
std::optional<FileBytes> openArchive(const std::string& name, std::filesystem::path* resolved) {
    auto path = platform::resolveExisting(name);
    if (!path) return std::nullopt;
    *resolved = *path;
    return FileBytes::open(*path);
}

// Reads the tables of FOLDER's "arc.qla" .. "arc9.qla" in turn, up to the
// first missing one, comparing stored names with KEY.
std::optional<ArchiveHit> scanSet(const ArchiveState& archives, const std::string& folder, const std::string& key) {
    for (int number = 0; number <= kLastPrimaryArchive; ++number) {
        std::string name = archiveInFolder(folder, number);
        std::filesystem::path path;
        auto archive = openArchive(name, &path);
        if (!archive) return std::nullopt;
        std::optional<ArchiveHit> hit;
        // The callback returns false to stop the table reader at the first match, so a duplicate
        // later in the same archive is never looked at.
        TableEnd end = readQlaTable(*archive, archives.leadingBytes(), [&](const TableEntry& entry) {
            if (entry.name != key) return true;
            hit = hitFrom(path, name, entry);
            return false;
        });
        // The hit is tested before the end state, because a match that has been found counts
        // whatever the reader reports afterwards.
        if (hit) return hit;
        if (end == TableEnd::Damaged) return std::nullopt;
    }
    return std::nullopt;
}

// Adds the entries of one archive to the index; false when its table is damaged.
bool indexQlaArchive(ArchiveState& archives, FileBytes& archive, int number) {
    // tryInsert leaves a name that is already present untouched. Archives therefore have to be
    // indexed in ascending number for the lowest one to win. Entries inserted before damage is
    // noticed stay in the index.
    TableEnd end = readQlaTable(archive, archives.leadingBytes(), [&](const TableEntry& entry) {
        QlaIndexEntry element{static_cast<std::uint8_t>(number), entry.compression, entry.offset,
                              entry.storedSize, entry.unpackedSize};
        archives.qlaIndex.tryInsert(archive_names::foldCase(entry.name), element);
        return true;
    });
    return end != TableEnd::Damaged;
}

}  // namespace

std::string qlaArchiveName(const ArchiveState& archives, int number) {
    if (number == kQlaAddedArchiveNumber) return archiveInFolder(archives.addedFolder, 0);
    return archiveInFolder(archives.primaryFolder, number);
}

std::string ql2ArchiveName(int number) {
    char name[16];
    std::snprintf(name, sizeof name, "%02d.ql2", number);
    return name;
}

// Each set ends at its first missing archive; the added folder's "arc.qla" is
// indexed even when the primary set is empty, so that the index and the scan
// agree on what the added folder holds.
void buildQlaIndex(ArchiveState& archives) {
    if (archives.qlaIndexBuilt) return;
    // Set before any archive is read, so a missing or damaged archive still leaves the index
    // counted as built, and later resets do not try again.
    archives.qlaIndexBuilt = true;
    for (int number = 0; number <= kLastPrimaryArchive; ++number) {
        auto& path = archives.qlaArchivePaths[number];
        auto archive = openArchive(qlaArchiveName(archives, number), &path);
        // A missing archive only ends the primary set and the added folder still follows, whereas
        // a damaged table returns and leaves the added folder out of the index.
        if (!archive) break;
        if (!indexQlaArchive(archives, *archive, number)) return;
    }
    if (archives.addedFolder.empty()) return;
    auto& path = archives.qlaArchivePaths[kQlaAddedArchiveNumber];
    if (auto added = openArchive(qlaArchiveName(archives, kQlaAddedArchiveNumber), &path))
        indexQlaArchive(archives, *added, kQlaAddedArchiveNumber);
}

void buildQl2Index(ArchiveState& archives) {
    // Without "00.ql2" the function changes nothing: the mode and the index stay as they were.
    if (!platform::fileExists(ql2ArchiveName(0))) return;
    archives.ql2Mode = true;
    archives.ql2Index.clear();
    for (int number = 0; number < kQl2ArchiveCount; ++number) {
        std::string name = ql2ArchiveName(number);
        auto archive = openArchive(name, &archives.ql2ArchivePaths[number]);
        // A gap is skipped rather than ending the loop: with "00.ql2" and "05.ql2" present, both
        // are indexed.
        if (!archive) continue;
        // insert_or_assign makes the later entry win, across archives and also within one table.
        TableEnd end = readQl2Table(*archive, [&](const TableEntry& entry) {
            archives.ql2Index.insert_or_assign(archive_names::foldCase(entry.name),
                                               Ql2IndexEntry{number, entry.offset, entry.storedSize});
            return true;
        });
        if (end == TableEnd::Damaged)
            scriptError("エラー", formatMessage("アーカイブ\"%s\"が壊れています！", name.c_str()));
    }
}

void ArchiveState::resetPerGame() {
    if (qlaMode) buildQlaIndex(*this);
    buildQl2Index(*this);
}

// With the index built, a miss goes on to scan the added folder, which can still find names in its
// "arc1.qla" to "arc9.qla", since only its "arc.qla" is indexed. Without the index both sets are
// scanned, the primary one first.
std::optional<ArchiveHit> findInQla(const ArchiveState& archives, std::string_view name) {
    const std::string key = archive_names::qlaKey(name);
    if (archives.qlaIndexBuilt) {
        if (const QlaIndexEntry* found = archives.qlaIndex.find(key)) {
            const QlaIndexEntry& e = *found;
            return ArchiveHit{archives.qlaArchivePaths[e.archive], qlaArchiveName(archives, e.archive),
                              e.compression, e.offset, e.storedSize, e.unpackedSize};
        }
    } else if (auto hit = scanSet(archives, archives.primaryFolder, key)) {
        return hit;
    }
    if (archives.addedFolder.empty()) return std::nullopt;
    return scanSet(archives, archives.addedFolder, key);
}

std::optional<ArchiveHit> findInQl2(const ArchiveState& archives, std::string_view name) {
    if (!archives.ql2Mode) return std::nullopt;
    // The request is cut before folding, so one of 300 bytes is looked up by its first 255 and
    // cannot match a longer stored name.
    auto it = archives.ql2Index.find(archive_names::foldCase(name.substr(0, kQl2RequestBytes)));
    if (it == archives.ql2Index.end()) return std::nullopt;
    const Ql2IndexEntry& e = it->second;
    // QL2 entries carry a single size, which serves as both the stored and the unpacked size.
    return ArchiveHit{archives.ql2ArchivePaths[e.archive], ql2ArchiveName(e.archive), Compression::Stored,
                      e.offset, e.size, e.size};
}
