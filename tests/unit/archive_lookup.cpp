// Where a name is found: plain files, QL2 and QLA archives, their priorities
// and name folding, the index against the scan before it exists.
#include <gtest/gtest.h>

#include <string>
#include <vector>

#include "archive_test_folder.h"
#include "engine/script_error.h"
#include "resources/archive_set.h"
#include "resources/resource_lookup.h"

using archive_writer::PackedEntry;
using Kind = ResourceLocation::Kind;

namespace {

// Builds small archives in a game folder and checks which of them answers for a requested name. A
// test creates its GameFolder, writes files into it, and then makes an ArchiveState that either
// scans those files or indexes them in resetPerGame. The order matters: an index holds what was on
// disk when it was built, so files written later show up only if it is built again. Most
// expectations compare an entry's content, which names the archive it came from. Checks on QLA
// behaviour mostly run twice through inBothQlaStates, so that the scan and the index have to
// agree.
void writeQla(const GameFolder& game, const std::string& name, const std::vector<PackedEntry>& entries,
              int leading = 0) {
    game.write(name, archive_writer::writeQla(entries, leading));
}

void writeQl2(const GameFolder& game, const std::string& name, const std::vector<PackedEntry>& entries) {
    game.write(name, archive_writer::writeQl2(entries));
}

// Turns a lookup into text that a failed expectation can print. A missing name gives a marker that
// no test stores as content, so it stays distinct from an empty entry.
std::string contentOf(const ArchiveState& archives, std::string_view name) {
    auto read = readResource(archives, name);
    return read ? std::string(read->bytes.begin(), read->bytes.end()) : std::string("<not found>");
}

// Sets only the mode flag. Until the caller runs resetPerGame no index exists, and lookups scan
// the archives.
ArchiveState qlaMode() {
    ArchiveState archives;
    archives.qlaMode = true;
    return archives;
}

// Both states a QLA lookup can be in: scanning the archives on disk (during
// the definition block) and the index of the first game reset.
template <typename Check>
void inBothQlaStates(Check check) {
    {
        SCOPED_TRACE("scanning");
        ArchiveState archives = qlaMode();
        // The state is passed as a local variable, so a check may take it by value and change
        // flags on its own copy.
        check(archives);
    }
    {
        SCOPED_TRACE("indexed");
        ArchiveState archives = qlaMode();
        archives.resetPerGame();
        // A failed ASSERT leaves only this helper: the indexed check is skipped, but the calling
        // test goes on.
        ASSERT_TRUE(archives.qlaIndexBuilt);
        check(archives);
    }
}

// The same name sits in all three places with different content, so the text read back shows which
// one won. The file is written with a forward slash and requested with a backslash and in
// capitals, so plain files need the folding too.
TEST(ArchiveLookup, PlainFileHidesArchivedEntries) {
    GameFolder game;
    game.write("bg/a.bmp", "PLAIN");
    writeQla(game, "arc.qla", {storedEntry("bg\\a.bmp", "QLA")});
    writeQl2(game, "00.ql2", {storedEntry("bg\\a.bmp", "QL2")});
    ArchiveState archives = qlaMode();
    archives.resetPerGame();
    auto location = openResource(archives, "bg\\a.bmp");
    ASSERT_TRUE(location);
    EXPECT_EQ(location->kind, Kind::PlainFile);
    EXPECT_EQ(contentOf(archives, "bg\\a.bmp"), "PLAIN");
    EXPECT_EQ(contentOf(archives, "BG/A.BMP"), "PLAIN");
}

TEST(ArchiveLookup, Ql2ComesBeforeQla) {
    GameFolder game;
    // "b.txt" exists only here and shows that a name missing from the QL2 archives still falls
    // through to QLA.
    writeQla(game, "arc.qla", {storedEntry("a.txt", "QLA"), storedEntry("b.txt", "only QLA")});
    writeQl2(game, "00.ql2", {storedEntry("a.txt", "QL2")});
    ArchiveState archives = qlaMode();
    archives.resetPerGame();
    EXPECT_TRUE(archives.ql2Mode);
    EXPECT_EQ(openResource(archives, "a.txt")->kind, Kind::Ql2Entry);
    EXPECT_EQ(contentOf(archives, "a.txt"), "QL2");
    EXPECT_EQ(contentOf(archives, "b.txt"), "only QLA");
}

// With qlaMode left off, the reset builds no index and openResource does not fall back to a scan
// either, although arc.qla is there.
TEST(ArchiveLookup, QlaNeedsQlaMode) {
    GameFolder game;
    writeQla(game, "arc.qla", {storedEntry("a.txt", "QLA")});
    ArchiveState archives;
    archives.resetPerGame();
    EXPECT_FALSE(archives.qlaIndexBuilt);
    EXPECT_FALSE(openResource(archives, "a.txt"));
}

// QLA archives count arc.qla, arc1.qla, arc2.qla as 0, 1, 2. "same.txt" is twice in number 0 and
// once in number 2, so both rules are tested: the lower archive beats the higher, and within one
// table the earlier entry beats the later.
TEST(ArchiveLookup, LowestQlaArchiveAndFirstEntryWin) {
    GameFolder game;
    writeQla(game, "arc.qla", {storedEntry("same.txt", "arc first"), storedEntry("same.txt", "arc second")});
    writeQla(game, "arc1.qla", {storedEntry("one.txt", "arc1")});
    writeQla(game, "arc2.qla", {storedEntry("same.txt", "arc2"), storedEntry("two.txt", "arc2")});
    inBothQlaStates([](const ArchiveState& archives) {
        EXPECT_EQ(contentOf(archives, "same.txt"), "arc first");
        EXPECT_EQ(contentOf(archives, "two.txt"), "arc2");
        auto hit = findInQla(archives, "two.txt");
        ASSERT_TRUE(hit);
        // Shows that the search went on through arc1.qla, which lacks the name, and reports the
        // archive that really holds it.
        EXPECT_EQ(hit->archiveName, "arc2.qla");
    });
}

TEST(ArchiveLookup, QlaSetEndsAtTheFirstMissingArchive) {
    GameFolder game;
    writeQla(game, "arc1.qla", {storedEntry("a.txt", "arc1")});
    // Number 0 is missing here, so the set is empty even though arc1.qla exists. This has to run
    // before arc.qla is written below.
    inBothQlaStates([](const ArchiveState& archives) { EXPECT_FALSE(findInQla(archives, "a.txt")); });

    writeQla(game, "arc.qla", {storedEntry("z.txt", "arc")});
    writeQla(game, "arc3.qla", {storedEntry("three.txt", "arc3")});  // after the gap at 2
    // Each call makes fresh states, so the new files are seen. Numbers 0 and 1 are read, 2 is
    // missing, and arc3.qla is not reached.
    inBothQlaStates([](const ArchiveState& archives) {
        EXPECT_EQ(contentOf(archives, "a.txt"), "arc1");
        EXPECT_FALSE(findInQla(archives, "three.txt"));
    });
}

TEST(ArchiveLookup, LeadingBytesAreSkippedInTablesAndAddedWhenSeeking) {
    struct Case {
        bool skip1, skip2;
        int leading;
    };
    // The first flag stands for one leading byte and the second for two, so both together give
    // three.
    for (Case c : {Case{false, false, 0}, Case{true, false, 1}, Case{false, true, 2}, Case{true, true, 3}}) {
        SCOPED_TRACE(c.leading);
        GameFolder game;
        writeQla(game, "arc.qla", {storedEntry("a.txt", "first"), lzssEntry("b.txt", "packed packed packed")},
                 c.leading);
        // Takes the state by value because the flags and the index are changed below.
        inBothQlaStates([&](ArchiveState archives) {
            archives.headerSkip1 = c.skip1;
            archives.headerSkip2 = c.skip2;
            // In the indexed state resetPerGame already ran before the flags were set, so that
            // index was made without them. Clearing the flag and the entries first keeps results
            // of that build out of the new one.
            if (archives.qlaIndexBuilt) {  // build again with these flags
                archives.qlaIndexBuilt = false;
                archives.qlaIndex.clear();
                buildQlaIndex(archives);
            }
            EXPECT_EQ(contentOf(archives, "a.txt"), "first");
            EXPECT_EQ(contentOf(archives, "b.txt"), "packed packed packed");
            auto location = openResource(archives, "a.txt");
            ASSERT_TRUE(location);
            // Reads the archive file directly at the reported offset, which must therefore already
            // include the leading bytes. With three of them, an offset that left them out would
            // start three bytes before "first".
            auto raw = platform::readFile(location->path);
            EXPECT_EQ(std::string(raw->begin() + static_cast<long>(location->offset),
                                  raw->begin() + static_cast<long>(location->offset + 5)),
                      "first");
        });
    }
}

TEST(ArchiveLookup, QlaNameFolding) {
    GameFolder game;
    writeQla(game, "arc.qla", {storedEntry("bg\\a.bmp", "lower"), storedEntry("BG\\UPPER.BMP", "upper")});
    inBothQlaStates([](const ArchiveState& archives) {
        // The stored name is already lower case with a backslash, so these requests match only if
        // the request itself is folded, in both states.
        for (const char* request : {"bg\\a.bmp", "BG/A.BMP", "Bg\\A.bmp", "bg/a.bmp"})
            EXPECT_EQ(contentOf(archives, request), "lower") << request;
    });
    // Stored names are folded into the index; a scan compares them as stored.
    ArchiveState scanning = qlaMode();
    EXPECT_FALSE(findInQla(scanning, "BG\\UPPER.BMP"));
    ArchiveState indexed = qlaMode();
    indexed.resetPerGame();
    EXPECT_EQ(contentOf(indexed, "bg/upper.bmp"), "upper");
}

TEST(ArchiveLookup, ShiftJisSecondBytesAreNotFolded) {
    // "ア" is 83 41 and "ャ" 83 61: folding the 41 would make them one name.
    // "ソ" is 83 5C: its second byte is not a separator.
    GameFolder game;
    // The third name holds 5C twice in a row: first as the second half of a character, then as a
    // real separator.
    writeQla(game, "arc.qla", {storedEntry("\x83\x41.txt", "a"), storedEntry("\x83\x61.txt", "ya"),
                               storedEntry("\x83\x5C\\x.txt", "so")});
    inBothQlaStates([](const ArchiveState& archives) {
        // The capitals of the extension are folded while the 41 inside the character stays. If it
        // became 61, this request would give "ya".
        EXPECT_EQ(contentOf(archives, "\x83\x41.TXT"), "a");
        EXPECT_EQ(contentOf(archives, "\x83\x61.txt"), "ya");
        // Only the slash after the two-byte character turns into a separator, and the X after it
        // is folded as usual.
        EXPECT_EQ(contentOf(archives, "\x83\x5C/X.txt"), "so");
    });
}

// The opposite of the QLA rule: "same.txt" is in 00 and 03, and the higher number wins. "a.txt" is
// only in 00 and stays reachable, so a later archive hides single names, not whole archives. The
// jump from 03 to 99 shows that missing numbers do not end the set.
TEST(ArchiveLookup, Ql2LaterArchivesWinAndGapsAreAllowed) {
    GameFolder game;
    writeQl2(game, "00.ql2", {storedEntry("same.txt", "zero"), storedEntry("a.txt", "zero a")});
    writeQl2(game, "03.ql2", {storedEntry("same.txt", "three")});
    writeQl2(game, "99.ql2", {storedEntry("last.txt", "ninety-nine")});
    ArchiveState archives;
    archives.resetPerGame();
    ASSERT_TRUE(archives.ql2Mode);
    EXPECT_EQ(contentOf(archives, "same.txt"), "three");
    EXPECT_EQ(contentOf(archives, "a.txt"), "zero a");
    EXPECT_EQ(contentOf(archives, "last.txt"), "ninety-nine");
    EXPECT_EQ(findInQl2(archives, "same.txt")->archiveName, "03.ql2");
}

// Gaps are allowed, but not at the start: without 00.ql2 the mode stays off and 01.ql2 is not
// consulted.
TEST(ArchiveLookup, Ql2NeedsArchiveZero) {
    GameFolder game;
    writeQl2(game, "01.ql2", {storedEntry("a.txt", "one")});
    ArchiveState archives;
    archives.resetPerGame();
    EXPECT_FALSE(archives.ql2Mode);
    EXPECT_FALSE(openResource(archives, "a.txt"));
}

TEST(ArchiveLookup, Ql2FoldsCaseButNotSeparators) {
    GameFolder game;
    writeQl2(game, "00.ql2", {storedEntry("BG\\A.BMP", "a")});
    ArchiveState archives;
    archives.resetPerGame();
    EXPECT_EQ(contentOf(archives, "bg\\a.bmp"), "a");
    // A forward slash stays as it is here, whereas a QLA request would have it turned into a
    // backslash.
    EXPECT_FALSE(findInQl2(archives, "bg/a.bmp"));
    // Only the first 255 bytes of a request count.
    EXPECT_FALSE(findInQl2(archives, "bg\\a.bmp" + std::string(300, 'x')));
}

TEST(ArchiveLookup, Ql2IsIndexedAgainAtEveryReset) {
    GameFolder game;
    writeQl2(game, "00.ql2", {storedEntry("a.txt", "a")});
    ArchiveState archives;
    archives.resetPerGame();
    // Makes sure the name is unknown first, so that the later hit can only come from the second
    // reset.
    EXPECT_FALSE(findInQl2(archives, "new.txt"));
    writeQl2(game, "01.ql2", {storedEntry("new.txt", "new")});
    archives.resetPerGame();
    EXPECT_EQ(contentOf(archives, "new.txt"), "new");
    // Building again must keep the entries of the older archive as well as add the new ones.
    EXPECT_EQ(contentOf(archives, "a.txt"), "a");
}

TEST(ArchiveLookup, QlaIndexIsBuiltOnce) {
    GameFolder game;
    writeQla(game, "arc.qla", {storedEntry("a.txt", "a")});
    ArchiveState archives = qlaMode();
    archives.resetPerGame();
    writeQla(game, "arc.qla", {storedEntry("a.txt", "a"), storedEntry("late.txt", "late")});
    // The index from the first reset is still marked as built, so this reset leaves it alone. The
    // rewritten arc.qla is on disk, but its new entry stays unknown to this state.
    archives.resetPerGame();
    EXPECT_FALSE(findInQla(archives, "late.txt"));
}

TEST(ArchiveLookup, PrimaryFolderWithAndWithoutTrailingSeparator) {
    GameFolder game;
    writeQla(game, "data/arc.qla", {storedEntry("a.txt", "in data")});
    ArchiveState archives = qlaMode();
    archives.primaryFolder = "data";
    // Number 0 gets no digit, and a separator is put in after "data". The name is worked out from
    // the number alone: arc4.qla does not exist in this test.
    EXPECT_EQ(qlaArchiveName(archives, 0), "data\\arc.qla");
    EXPECT_EQ(qlaArchiveName(archives, 4), "data\\arc4.qla");
    // No reset has run yet, so this is the scan; the same line after the reset goes through the
    // index.
    EXPECT_EQ(contentOf(archives, "a.txt"), "in data");
    archives.resetPerGame();
    EXPECT_EQ(contentOf(archives, "a.txt"), "in data");
}

TEST(ArchiveLookup, AddedFolder) {
    GameFolder game;
    writeQla(game, "arc.qla", {storedEntry("both.txt", "primary")});
    writeQla(game, "extra/arc.qla", {storedEntry("both.txt", "added"), storedEntry("added.txt", "added 0")});
    writeQla(game, "extra/arc1.qla", {storedEntry("one.txt", "added 1")});
    inBothQlaStates([](ArchiveState archives) {
        archives.addedFolder = "extra";
        // As the reset ran before addedFolder was set, the index must be built again to take in
        // that folder.
        if (archives.qlaIndexBuilt) {
            archives.qlaIndexBuilt = false;
            archives.qlaIndex.clear();
            buildQlaIndex(archives);
        }
        // The primary folder is searched first, so the added folder only supplies names that are
        // missing there.
        EXPECT_EQ(contentOf(archives, "both.txt"), "primary");
        EXPECT_EQ(contentOf(archives, "added.txt"), "added 0");
        // Never indexed, but found by the scan of the added folder.
        EXPECT_EQ(contentOf(archives, "one.txt"), "added 1");
    });
    // Here the folder is set before the reset, so the index built by the reset itself covers it,
    // without a rebuild by hand.
    ArchiveState archives = qlaMode();
    archives.addedFolder = "extra";
    archives.resetPerGame();
    EXPECT_EQ(archives.qlaIndex.count("one.txt"), 0u);
    // Entries from the added folder carry a number of their own in the index, which tells its
    // arc.qla from number 0 of the primary folder.
    EXPECT_EQ(archives.qlaIndex.at("added.txt").archive, kQlaAddedArchiveNumber);
}

TEST(ArchiveLookup, DamagedQlaTableEndsTheSearch) {
    GameFolder game;
    auto arc = archive_writer::writeQla({storedEntry("a.txt", "a"), storedEntry("b.txt", "b")}, 0);
    // 6 bytes come before the first entry, which takes 6 for its name (five letters and one more)
    // and 13 for the rest. The second entry starts at 25, and the file ends 3 bytes into it, at
    // 28.
    arc.resize(6 + 6 + 13 + 3);  // cut inside the second entry
    game.write("arc.qla", arc);
    writeQla(game, "arc1.qla", {storedEntry("c.txt", "c")});
    // The cut table has no data left for "a.txt" either: its data lay past the cut.
    inBothQlaStates([](const ArchiveState& archives) {
        EXPECT_FALSE(findInQla(archives, "b.txt"));
        // The damage ends the whole search, not just this archive: arc1.qla is intact and still
        // not reached.
        EXPECT_FALSE(findInQla(archives, "c.txt"));
    });
}

TEST(ArchiveLookup, DamagedQlaTableKeepsWhatWasIndexed) {
    GameFolder game;
    auto arc = archive_writer::writeQla({storedEntry("a.txt", "a"), storedEntry("b.txt", "b")}, 0);
    // The second entry starts at 6 + 19 = 25, and its kind follows the 6 bytes of its name, at 31.
    // The file keeps its full length, so the data of "a.txt" is still there to read.
    arc[6 + 19 + 6] = 9;  // the second entry's compression kind: unknown
    game.write("arc.qla", arc);
    writeQla(game, "arc1.qla", {storedEntry("c.txt", "c")});
    inBothQlaStates([](const ArchiveState& archives) {
        EXPECT_EQ(contentOf(archives, "a.txt"), "a");
        EXPECT_FALSE(findInQla(archives, "b.txt"));
        EXPECT_FALSE(findInQla(archives, "c.txt"));
    });
}

TEST(ArchiveLookup, DamagedQl2TableIsAnError) {
    GameFolder game;
    writeQl2(game, "00.ql2", {storedEntry("a.txt", "a")});
    // Unlike a damaged QLA table, which quietly ends the search, this one makes the reset raise an
    // error. 00.ql2 is intact, so the message has to name the archive that failed, not the first
    // one.
    auto bad = archive_writer::writeQl2({storedEntry("b.txt", "b")});
    bad[4] = 'x';
    game.write("03.ql2", bad);
    ArchiveState archives;
    try {
        archives.resetPerGame();
        // Reached only when the reset returns normally, which would mean the damage went
        // unnoticed.
        FAIL() << "no error";
    } catch (const ScriptErrorRaised& e) {
        EXPECT_EQ(e.caption, "エラー");
        EXPECT_EQ(e.message, "アーカイブ\"03.ql2\"が壊れています！");
    }
}

TEST(ArchiveLookup, ArchiveFileNamesMatchWithoutRegardToCase) {
    GameFolder game;
    writeQla(game, "ARC.QLA", {storedEntry("a.txt", "a")});
    writeQl2(game, "00.QL2", {storedEntry("b.txt", "b")});
    ArchiveState archives = qlaMode();
    archives.resetPerGame();
    EXPECT_EQ(contentOf(archives, "a.txt"), "a");
    EXPECT_EQ(contentOf(archives, "b.txt"), "b");
}

TEST(ArchiveRead, CompressionKinds) {
    GameFolder game;
    const std::string picture(3000, 'p');
    // The bytes are no real SPB picture. readResource must hand them back packed, with the claimed
    // size untouched, and leave the decoding to its caller.
    PackedEntry spb{"pic.bmp", Compression::Spb, bytesOf("SPBSTREAM"), 1234};
    PackedEntry shortClaim = storedEntry("claim.txt", "ABCDEFGH");
    // A stored entry gives the smaller of its two sizes: 3 of the 8 bytes here, and 4 rather than
    // 1000 for the entry below.
    shortClaim.unpackedSize = 3;
    PackedEntry longClaim = storedEntry("long.txt", "ABCD");
    longClaim.unpackedSize = 1000;  // would run into the next entry's data
    writeQla(game, "arc.qla", {lzssEntry("lz.bmp", picture), spb, shortClaim, longClaim, storedEntry("next", "NEXT")});
    inBothQlaStates([&](const ArchiveState& archives) {
        EXPECT_EQ(contentOf(archives, "lz.bmp"), picture);
        auto raw = readResource(archives, "pic.bmp");
        ASSERT_TRUE(raw);
        EXPECT_EQ(raw->location.compression, Compression::Spb);
        EXPECT_EQ(raw->location.unpackedSize, 1234u);
        EXPECT_EQ(std::string(raw->bytes.begin(), raw->bytes.end()), "SPBSTREAM");
        EXPECT_EQ(contentOf(archives, "claim.txt"), "ABC");
        EXPECT_EQ(contentOf(archives, "long.txt"), "ABCD");
    });
}

TEST(ArchiveRead, LzssEntryClaimingAHugeSizeGivesWhatItHolds) {
    GameFolder game;
    PackedEntry entry = lzssEntry("x.bmp", "small");
    // The claimed size must not decide how much is produced: unpacking ends with the packed data,
    // after 5 bytes.
    entry.unpackedSize = 0xFFFFFFFFu;
    writeQla(game, "arc.qla", {entry});
    ArchiveState archives = qlaMode();
    EXPECT_EQ(contentOf(archives, "x.bmp"), "small");
}

}  // namespace

namespace {

// The first insertion of a name wins; names that share a long head, or
// differ only past it, stay apart however far the table grows.
TEST(ArchiveLookup, NameIndexKeepsTheFirstOfEachName) {
    FlatNameIndex<int> index;
    auto nameOf = [](int i) {
        // Every third name gets a head of 70 characters and the others one of 5. Name 3 is 70 x's
        // and "\3.bmp", name 4 is "xxxxx\4.bmp", so many names differ only in the number near
        // their end.
        std::string head(i % 3 == 0 ? 70 : 5, 'x');
        return head + "\\" + std::to_string(i) + ".bmp";
    };
    for (int i = 0; i < 5000; ++i) EXPECT_TRUE(index.tryInsert(nameOf(i), i));
    // Offers every seventh name again with the value -1. The insertion must be refused, and the
    // loop below shows that the old value was not overwritten.
    for (int i = 0; i < 5000; i += 7) EXPECT_FALSE(index.tryInsert(nameOf(i), -1));
    EXPECT_EQ(index.size(), 5000u);
    for (int i = 0; i < 5000; ++i) {
        ASSERT_NE(index.find(nameOf(i)), nullptr) << i;
        EXPECT_EQ(*index.find(nameOf(i)), i);
    }
    EXPECT_EQ(index.find(nameOf(5000)), nullptr);
    // The first 40 characters of name 3 are all x, the beginning of many stored names but not a
    // name of its own.
    EXPECT_EQ(index.find(nameOf(3).substr(0, 40)), nullptr);
    EXPECT_EQ(index.find(""), nullptr);
    index.clear();
    EXPECT_EQ(index.find(nameOf(1)), nullptr);
}

}  // namespace
