// Where archived resources are: the archive settings the script makes, the
// QLA index built once per process, the QL2 index rebuilt at every game
// reset, and the two lookups that search them.
//
// QLA archives are "arc.qla", "arc1.qla" ... "arc9.qla" of the primary folder
// (the `qladir` folder or the game folder), numbers 0..9, then "arc.qla" of
// the `addqladir` folder as number 10.  A set ends at its first missing
// archive.  The same name in several archives: the lowest number wins, and
// within one archive the first entry.
//
// QL2 archives are "00.ql2" ... "99.ql2" of the game folder, gaps allowed;
// a name in a later archive replaces the same name of an earlier one.
#pragma once

#include <array>
#include <cstdint>
#include <filesystem>
#include <map>
#include <optional>
#include <string>
#include <string_view>
#include <unordered_map>
#include <vector>

#include "resources/archive_formats.h"
#include "resources/qla_name_index.h"

using archive_formats::Compression;

constexpr int kMaxExternalArchives = 50;
constexpr size_t kMaxArchiveFolderBytes = 255;
constexpr int kQlaAddedArchiveNumber = 10;
constexpr int kQl2ArchiveCount = 100;

struct QlaIndexEntry {
    std::uint8_t archive = 0;  // 0..9 primary set, 10 the added folder's "arc.qla"
    Compression compression = Compression::Stored;
    std::uint64_t offset = 0;  // from the start of the file, leading bytes included
    std::uint32_t storedSize = 0;
    std::uint32_t unpackedSize = 0;
};

struct Ql2IndexEntry {
    int archive = 0;  // 0..99
    std::uint64_t offset = 0;
    std::uint32_t size = 0;
};

struct ArchiveState {
    // Set by the archive commands; never cleared.
    bool qlaMode = false;
    bool headerSkip1 = false;   // `ql2`: one leading byte
    bool headerSkip2 = false;   // `ql3`: two leading bytes (three with both)
    std::string primaryFolder;  // `qladir`, without a trailing '\'; empty: the game folder
    std::string addedFolder;    // `addqladir`; empty: none

    // `arc` registrations, "archive|library", lower-cased.  Emptied per run.
    std::vector<std::string> externalArchives;

    // Built at the first game reset in QLA mode and then kept.  Names are
    // lower-cased with '\' separators; the first insertion of a name wins.
    bool qlaIndexBuilt = false;
    FlatNameIndex<QlaIndexEntry> qlaIndex;
    std::array<std::filesystem::path, kQlaAddedArchiveNumber + 1> qlaArchivePaths;  // as resolved then

    // Switched on at a game reset when "00.ql2" exists; the index is built
    // again at every reset.  Later insertions replace earlier ones.
    bool ql2Mode = false;
    std::map<std::string, Ql2IndexEntry> ql2Index;
    std::array<std::filesystem::path, kQl2ArchiveCount> ql2ArchivePaths;

    int leadingBytes() const { return (headerSkip1 ? 1 : 0) + (headerSkip2 ? 2 : 0); }

    void resetPerRun() { externalArchives.clear(); }
    // The archive part of a game reset: builds the QLA index if it is not
    // built yet (QLA mode only) and indexes the QL2 archives again.  A
    // damaged QL2 table is a script error.
    void resetPerGame();
};

// An entry found by one of the lookups.
struct ArchiveHit {
    std::filesystem::path archive;  // the archive file, resolved on disk
    std::string archiveName;        // the same as the program spells it ("arc1.qla", "03.ql2")
    Compression compression = Compression::Stored;
    std::uint64_t offset = 0;  // from the start of the file, leading bytes included
    std::uint32_t storedSize = 0;
    std::uint32_t unpackedSize = 0;
};

void buildQlaIndex(ArchiveState& archives);
void buildQl2Index(ArchiveState& archives);

// The QLA lookup: the index when it is built (names missing from it are
// looked for only in the added folder, by scanning), else a scan of the
// primary and then the added set.  A scan compares names exactly as stored
// with the lower-cased request.  A damaged table ends the search.
std::optional<ArchiveHit> findInQla(const ArchiveState& archives, std::string_view name);

// The QL2 lookup; nothing unless QL2 mode is on.  The first 255 bytes of the
// request are lower-cased; '/' is not converted.
std::optional<ArchiveHit> findInQl2(const ArchiveState& archives, std::string_view name);

// The file name of QLA archive NUMBER as the program writes it.
std::string qlaArchiveName(const ArchiveState& archives, int number);
std::string ql2ArchiveName(int number);
