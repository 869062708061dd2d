// Save slots in-process: the byte layout of a snapshot, saving twice, the
// damaged slots that a load refuses without touching the game, and a save
// that fails part-way.
#include <gtest/gtest.h>
#include <sys/resource.h>
#include <sys/wait.h>
#include <unistd.h>

#include <cstring>

#include "engine/call_stack.h"
#include "graphics/bmp.h"
#include "graphics/surface_blit.h"
#include "platform/durable_files.h"
#include "resources/save_description.h"
#include "resources/save_files.h"
#include "resources/save_game.h"
#include "resources/save_stream.h"
#include "sound_test_support.h"
#include "test_folder.h"
#include "text_test_support.h"

namespace {

// A game that takes a save point inside a subroutine and saves slot 1 there:
// the state at the end is the state of the save point.
constexpr const char* kSavingGame =
    "*define\n"
    "dim ?3[9]\n"
    "game\n"
    "*start\n"
    "saveoff\n"
    "mov %1,5:mov $2,\"abc\":mov ?3[4],-7\n"
    "gosub *sub\n"
    "end\n"
    "*sub\n"
    "savepoint\n"
    "savegame 1\n"
    "end\n";

platform::Bytes slotBytes(int slot) {
    // When the file cannot be read the result is an empty vector, so a test that needs a real slot
    // checks empty() first.
    auto bytes = platform::readFile("save" + std::to_string(slot) + ".dat");
    return bytes ? *bytes : platform::Bytes{};
}

void writeSlotBytes(int slot, const platform::Bytes& bytes) {
    platform::writeFile("save" + std::to_string(slot) + ".dat", bytes.data(), bytes.size());
}

// Overwrites four bytes in place, lowest byte first, without changing the size: 100000
// (0x000186A0) becomes A0 86 01 00. The cast to unsigned keeps the shifts well defined for
// negative values, so -1 becomes four FF bytes. A failed ASSERT_LE leaves only this function, and
// the calling test runs on.
void putNumber(platform::Bytes& bytes, size_t at, std::int32_t value) {
    ASSERT_LE(at + 4, bytes.size());
    const auto u = static_cast<std::uint32_t>(value);
    for (int i = 0; i < 4; ++i) bytes[at + static_cast<size_t>(i)] = static_cast<std::uint8_t>(u >> (8 * i));
}

// `at` must not lie past the end, because the size left over is an unsigned subtraction and would
// wrap round to a huge length.
std::int32_t numberAt(const platform::Bytes& bytes, size_t at) {
    SaveReader r(bytes.data() + at, bytes.size() - at);
    return r.number();
}

// Where item 49 (the call stack) starts in a snapshot of S.
size_t callStackOffset(const EngineState& s) {
    // The offset is measured, not fixed: the writers for what precedes item 49 run in file order
    // into a scratch buffer, and its size is the answer. Strings vary in length, so `s` must still
    // hold what the snapshot held, or the offset points elsewhere.
    SaveWriter w;
    w.number(1);
    writeTextWindowItems(w, s);
    writeStandingItems(w, s);
    writeSpriteItems(w, s);
    writeVariableItems(w, s);
    return w.bytes().size();
}

// Measured the same way as callStackOffset, but over the whole description. The result is also the
// offset of the log count that follows it.
size_t descriptionSize(const EngineState& s) {
    SaveWriter w;
    writeStateDescription(w, s);
    return w.bytes().size();
}

// The folder is declared before the run, so it exists when the script starts and outlives it. Once
// constructed, slot 1 is on disk, and because the script ends inside *sub without a return, one
// frame is still on the call stack.
struct SavedGameRun {
    TestFolder folder;
    TextRun run{kSavingGame};
    SavedGameRun() { run.play(); }
};

TEST(SaveSlots, TheSnapshotHoldsTheItemsInTheirOrderThenTheLogsAndThePosition) {
    SavedGameRun game;
    const EngineState& s = game.run.s;
    ASSERT_FALSE(game.run.error) << game.run.error->message;
    const platform::Bytes bytes = slotBytes(1);
    ASSERT_FALSE(bytes.empty());
    EXPECT_EQ(numberAt(bytes, 0), 1);  // the format flag: bars and numbers are present

    // Item 48: 200 pairs of number and string; %1 and $2 as the script set them.
    const size_t variables = callStackOffset(s) - 200 * 5 - 3;  // "abc" adds three bytes
    // A pair with an empty string takes 5 bytes, four for the number and one for the NUL, so %1
    // starts 5 bytes in, right after pair 0.
    EXPECT_EQ(numberAt(bytes, variables + 5), 5);
    // Skips pair 0 (5), %1 (4), the empty $1 (1) and %2 (4), which puts $2 at 14 bytes in. The NUL
    // stored in the file ends the string here.
    EXPECT_EQ(std::string(reinterpret_cast<const char*>(&bytes[variables + 5 + 4 + 1 + 4])), "abc");

    // Item 49: one return frame, the offset after the gosub.
    const size_t stack = callStackOffset(s);
    EXPECT_EQ(numberAt(bytes, stack), 1);
    const std::string script(s.script.buffer.data(), static_cast<size_t>(s.script.length));
    // The first "\nend" is the line end right after `gosub *sub`, so the saved return offset
    // points at that newline and not at the `end` behind it.
    EXPECT_EQ(numberAt(bytes, stack + 4), static_cast<std::int32_t>(script.find("\nend") ));

    // The tail: no log pages, no tags, then the position of `savepoint`
    // (line 10 counted from 0, no separator before it).
    const size_t tail = descriptionSize(s);
    // Two empty counts of 4 bytes and a position of two numbers, 8 bytes, are all that may follow
    // the description.
    ASSERT_EQ(bytes.size(), tail + 4 + 4 + 8);
    EXPECT_EQ(numberAt(bytes, tail), 0);
    EXPECT_EQ(numberAt(bytes, tail + 4), 0);
    // Nine line ends come before `savepoint` in kSavingGame: *define, dim, game, *start, saveoff,
    // mov, gosub, end and *sub.
    EXPECT_EQ(numberAt(bytes, tail + 8), 9);
    EXPECT_EQ(numberAt(bytes, tail + 12), 0);

    // The array's nine elements sit right before item 70 in the order of
    // declaration; here they are found by value.
    const std::uint8_t minusSeven[4] = {0xF9, 0xFF, 0xFF, 0xFF};
    // -7 is 0xFFFFFFF9, stored lowest byte first. The search begins at the call stack, so the
    // variables and sprites before it cannot give a match.
    EXPECT_NE(std::search(bytes.begin() + static_cast<std::ptrdiff_t>(stack), bytes.end(), minusSeven, minusSeven + 4),
              bytes.end());
}

TEST(SaveSlots, SavingTwiceWithoutASavePointDiffersOnlyInTheDescription) {
    SavedGameRun game;
    EngineState& s = game.run.s;
    // No statement runs between these saves, so both write the snapshot that `savepoint` took
    // during the run.
    writeSlot(s, 2, std::string("first chapter"));
    writeSlot(s, 3);
    const platform::Bytes one = slotBytes(1), two = slotBytes(2), three = slotBytes(3);
    EXPECT_EQ(one, three);
    // The description goes after the position as quoted text closed by an asterisk, so the bytes
    // in front of it can match a slot without one.
    const std::string suffix = "\"first chapter\"*";
    ASSERT_EQ(two.size(), one.size() + suffix.size());
    EXPECT_TRUE(std::equal(one.begin(), one.end(), two.begin()));
    EXPECT_EQ(std::string(two.end() - static_cast<std::ptrdiff_t>(suffix.size()), two.end()), suffix);
    // The description is ignored by a load.
    EXPECT_TRUE(loadSlot(s, 2));
}

TEST(SaveSlots, ALoadRestoresTheSavePointsStateAndPosition) {
    SavedGameRun game;
    EngineState& s = game.run.s;
    // The live state is moved away from the saved one first; otherwise a load that restored
    // nothing would pass too.
    s.variables.numbers[1] = 42;
    s.variables.strings[2] = "later";
    s.callStack.clear();
    ASSERT_TRUE(loadSlot(s, 1));
    EXPECT_EQ(s.variables.numbers[1], 5);
    EXPECT_EQ(s.variables.strings[2], "abc");
    EXPECT_EQ(s.variables.findArray(3)->elements[4], -7);
    EXPECT_EQ(s.callStack.depth, 1);
    const std::string script(s.script.buffer.data(), static_cast<size_t>(s.script.length));
    // The cursor lands on the `savepoint` statement itself, not behind it, so a game that ran on
    // from here would execute it again.
    EXPECT_EQ(s.script.cursor, static_cast<int>(script.find("savepoint\n")));
    EXPECT_EQ(s.data.resultCode, 0);
}

TEST(SaveSlots, ADamagedSlotIsRefusedAndTheGameGoesOnUnchanged) {
    struct Case {
        const char* name;
        std::function<void(platform::Bytes&, const EngineState&)> damage;
        const char* fault;  // a part of what stderr names
    };
    // Offsets near the end count back from the file size: the last 8 bytes are the line ends, then
    // the separators. Cutting 6 bytes therefore leaves 2 of the position, 100000 line ends exceed
    // a script of twelve lines, and 3 separators exceed the savepoint line, which has none. The
    // other edits find their place through callStackOffset and descriptionSize.
    const Case cases[] = {
        {"truncated", [](platform::Bytes& b, const EngineState&) { b.resize(b.size() / 2); }, "ends"},
        {"cut before the position", [](platform::Bytes& b, const EngineState&) { b.resize(b.size() - 6); },
         "before its script position"},
        {"position past the end", [](platform::Bytes& b, const EngineState&) { putNumber(b, b.size() - 8, 100000); },
         "outside the script"},
        {"separator past its line",
         [](platform::Bytes& b, const EngineState&) { putNumber(b, b.size() - 4, 3); }, "outside the script"},
        {"deep stack", [](platform::Bytes& b, const EngineState& s) { putNumber(b, callStackOffset(s), 1001); },
         "gosub文のせいでスタックが溢れました。"},
        {"negative depth", [](platform::Bytes& b, const EngineState& s) { putNumber(b, callStackOffset(s), -1); },
         "depth"},
        {"return offset outside",
         [](platform::Bytes& b, const EngineState& s) { putNumber(b, callStackOffset(s) + 4, 10000000); },
         "outside the script"},
        {"loop frame cut short",
         [](platform::Bytes& b, const EngineState& s) { putNumber(b, callStackOffset(s) + 4, -3); }, "cut short"},
        {"huge log count",
         [](platform::Bytes& b, const EngineState& s) { putNumber(b, descriptionSize(s), 0x7fffffff); },
         "log count"},
    };
    for (const Case& c : cases) {
        SCOPED_TRACE(c.name);
        SavedGameRun game;
        EngineState& s = game.run.s;
        platform::Bytes bytes = slotBytes(1);
        // Damage comes before the live state is altered below, while the measured offsets still
        // fit the slot's bytes.
        c.damage(bytes, s);
        writeSlotBytes(1, bytes);
        // The slot holds 5 for %1, so a load that had applied part of the file before refusing it
        // would show up as 5 instead of 42.
        s.variables.numbers[1] = 42;
        // Cleared so that the 1 expected below can only come from the refused load.
        s.data.resultCode = 0;
        const int cursor = s.script.cursor;
        const int depth = s.callStack.depth;
        // The player's message is expected on stdout and the exact fault on stderr, so the two are
        // captured separately.
        testing::internal::CaptureStdout();
        testing::internal::CaptureStderr();
        EXPECT_FALSE(loadSlot(s, 1));
        const std::string out = testing::internal::GetCapturedStdout();
        const std::string err = testing::internal::GetCapturedStderr();
        EXPECT_NE(out.find("セーブデータが壊れています。"), std::string::npos) << out;
        EXPECT_NE(err.find(c.fault), std::string::npos) << err;
        EXPECT_EQ(s.data.resultCode, 1);
        EXPECT_EQ(s.variables.numbers[1], 42);
        EXPECT_EQ(s.script.cursor, cursor);
        EXPECT_EQ(s.callStack.depth, depth);
    }
}

TEST(SaveSlots, LegalStatesBeyondTheOldFixedBufferAreSaved) {
    SavedGameRun game;
    EngineState& s = game.run.s;
    for (int i = 0; i < 200; ++i) s.variables.strings[static_cast<size_t>(i)] = std::string(8190, 'x');
    // writeSlot stores the last snapshot, not the live variables, so the long strings need a new
    // one to reach the file.
    takeSnapshot(s);
    writeSlot(s, 4);
    EXPECT_EQ(s.data.resultCode, 0);
    // 200 strings of 8190 bytes, each with its NUL, already make 1,638,200 bytes before anything
    // else is counted.
    EXPECT_GT(slotBytes(4).size(), 200u * 8191);
    ASSERT_TRUE(loadSlot(s, 4));
    EXPECT_EQ(s.variables.strings[199].size(), 8190u);
}

// A save that cannot be written completely (the file size limit stands in
// for a full disk) leaves the old slot, no temporary file and ResultCode 1.
TEST(SaveSlots, AnInterruptedSaveKeepsTheOldSlot) {
    SavedGameRun game;
    EngineState& s = game.run.s;
    const platform::Bytes before = slotBytes(1);
    ASSERT_FALSE(before.empty());
    // The file size limit lasts for the rest of a process, so it is set in a child and the test
    // runner can still write its own files.
    const pid_t child = fork();
    if (child == 0) {
        // Passing RLIMIT_FSIZE raises SIGXFSZ, which ends a process by default; the child has to
        // survive it to report its ResultCode.
        platform::keepRunningPastFileSizeLimit();
        const rlimit limit{before.size() + 1000, before.size() + 1000};
        setrlimit(RLIMIT_FSIZE, &limit);
        // The strings add nearly 200,000 bytes while the limit allows 1000 more than the old slot,
        // so the write cannot complete.
        for (int i = 0; i < 200; ++i) s.variables.strings[static_cast<size_t>(i)] = std::string(1000, 'y');
        takeSnapshot(s);
        writeSlot(s, 1);
        // _exit skips the destructors of the child's copies, among them the TestFolder it shares
        // with the parent, and hands the result over as the exit status.
        _exit(s.data.resultCode == 1 ? 0 : 1);
    }
    int status = 0;
    waitpid(child, &status, 0);
    ASSERT_TRUE(WIFEXITED(status));
    EXPECT_EQ(WEXITSTATUS(status), 0) << "ResultCode was not 1";
    EXPECT_EQ(slotBytes(1), before);
    for (const auto& entry : std::filesystem::directory_iterator(game.folder.path()))
        EXPECT_EQ(entry.path().filename().string().find(".tmp-"), std::string::npos) << entry.path();
}

TEST(SaveSlots, TheSlotTimeIsThePlatformClock) {
    TestFolder folder;
    TextRun run(kSavingGame);
    // Set before play(), because the slot is written during the run.
    run.s.options.fakeNow = "2024-03-05 06:07:08";
    run.play();
    auto time = platform::modificationLocalTime("save1.dat");
    ASSERT_TRUE(time);
    EXPECT_EQ(time->year, 2024);
    EXPECT_EQ(time->month, 3);
    EXPECT_EQ(time->day, 5);
    EXPECT_EQ(time->hour, 6);
    EXPECT_EQ(time->minute, 7);
}

// The screen and the text settings come back from their tags and values,
// and the `loadgosub` routine runs before the game goes on.
TEST(SaveSlots, ALoadRebuildsTheScreenAndCallsTheLoadRoutine) {
    TestFolder folder;
    DibImage picture;
    picture.create(20, 30, 24);
    writeBmpFile(picture, folder.path() / "man.bmp");
    // The script passes `savepoint` twice. First %300 is 0, so it saves, changes the screen and
    // loads. The load goes back to `savepoint`, but a slot holds only the first 200 variables, so
    // %300 stays 1 and the second pass ends. Without that the script would load forever.
    TextRun run(
        "*define\nloadgosub *onload\ngame\n*start\nsaveoff\n"
        "bg \"#ff0000\",1\nld c,\"man.bmp\",1\ntextcolor #123456\nmonocro #808080\nhumanpos 10,20,30\nbtndef \"man.bmp\"\n"
        "savepoint\nif %300==1 end\nmov %300,1\nsavegame 1\n"
        "bg black,1\ncl a,1\ntextcolor #ffffff\nmonocro off\nhumanpos 1,2,3\nbtndef clear\n"
        "loadgame 1\nend\n"
        "*onload\ninc %5\nreturn\n");
    run.play(2000);
    ASSERT_FALSE(run.error) << run.error->message;
    const EngineState& s = run.s;
    EXPECT_EQ(run.number(5), 1);  // the load routine ran once and returned
    EXPECT_EQ(s.scene.backgroundName, "#ff0000");
    // Bgr lists blue first, so the red of #ff0000 reads as 0, 0, 255.
    EXPECT_EQ(readPixel(s.surfaces.background.image, 5, 5), (Bgr{0, 0, 255}));
    EXPECT_EQ(s.scene.standing[kStandingCentre].tag, "man.bmp");
    EXPECT_TRUE(s.scene.standing[kStandingCentre].surface.hasImage());
    // Half of the picture's 20 pixels left of 320, which is 310. `humanpos` comes after `ld` in
    // the script, so its new centres must not move the picture that already stands there.
    EXPECT_EQ(s.scene.standing[kStandingCentre].x, 320 - 10);
    EXPECT_EQ(s.textWindow.textColour, 0x123456u);
    EXPECT_TRUE(s.scene.monochrome);
    EXPECT_EQ(s.scene.centres[2], 30);
    EXPECT_TRUE(s.buttons.settings.hasImage);
    EXPECT_EQ(s.buttons.buttonImage.name, "man.bmp");
}

TEST(SaveSlots, SpritesComeBackFromTheirTagsAndATextSpriteIsSavedEmpty) {
    TestFolder folder;
    DibImage picture;
    picture.create(8, 8, 24);
    writeBmpFile(picture, folder.path() / "dot.bmp");
    TextRun run("*define\ngame\n*start\nsaveoff\nlsp 5,\"dot.bmp\",10,20,128\n"
                "lsp2 7,\"dot.bmp\",100,90,50,60,45\nend\n");
    run.play();
    ASSERT_FALSE(run.error) << run.error->message;
    EngineState& s = run.s;
    // The tag is set by hand, with no image behind it, and the snapshot below has to come after
    // it.
    s.sprites.sprites[3].tag = kTextSpriteTag;
    s.sprites.sprites[3].visible = 1;
    takeSnapshot(s);
    writeSlot(s, 1);
    const platform::Bytes bytes = slotBytes(1);
    // Measures where the sprite items begin, as callStackOffset does for the call stack, but stops
    // one group earlier.
    SaveWriter before;
    before.number(1);
    writeTextWindowItems(before, s);
    writeStandingItems(before, s);
    SaveReader r(bytes.data() + before.size(), bytes.size() - before.size());
    // Tags vary in length, so sprite 5 can only be reached by reading the records before it in
    // full, including the number that is not checked.
    for (int i = 0; i < 6; ++i) {
        SCOPED_TRACE(i);
        const std::string tag = r.string(255);
        const std::int32_t x = r.number(), y = r.number(), visible = r.number();
        r.number();
        const std::int32_t alpha = r.number();
        EXPECT_EQ(tag, i == 5 ? "dot.bmp" : "");  // sprite 3, a text sprite, is saved without its tag
        // Only the tag of the text sprite is dropped; its visible flag is still written.
        if (i == 3) EXPECT_EQ(visible, 1);
        if (i == 5) EXPECT_EQ(std::vector<std::int32_t>({x, y, visible, alpha}), std::vector<std::int32_t>({10, 20, 1, 128}));
    }

    // Clears the live sprites, so the images found afterwards must have been loaded again from the
    // saved tags.
    s.sprites.resetPerGame();
    ASSERT_TRUE(loadSlot(s, 1));
    const SpriteSlot& lsp = s.sprites.sprites[5];
    EXPECT_EQ(lsp.tag, "dot.bmp");
    EXPECT_TRUE(lsp.surface.hasImage());
    EXPECT_EQ(lsp.x, 10);
    EXPECT_EQ(lsp.surface.alpha, 128);
    EXPECT_TRUE(s.sprites.sprites[3].tag.empty());
    const Lsp2Slot& lsp2 = s.sprites.transformed[7];
    EXPECT_EQ(lsp2.tag, "dot.bmp");
    EXPECT_TRUE(lsp2.surface.hasImage());
    EXPECT_EQ(std::vector<std::int32_t>({lsp2.x, lsp2.y, lsp2.scaleX, lsp2.scaleY, lsp2.rotation, lsp2.visible}),
              std::vector<std::int32_t>({100, 90, 50, 60, 45, 1}));
}

TEST(SaveSlots, APlayingLoopedWaveIsStartedAgainByALoad) {
    TestFolder folder;
    folder.write("loop.wav", sound_test::toneWav(200));
    TextRun run("*define\ngame\n*start\nsaveoff\nwaveloop \"loop.wav\"\nsavepoint\nsavegame 1\nwavestop\nend\n");
    run.play();
    ASSERT_FALSE(run.error) << run.error->message;
    EngineState& s = run.s;
    // `wavestop` ran after the save, so nothing plays now and the voice found below must have been
    // started by the load.
    ASSERT_EQ(s.sound.wave.voice, nullptr);
    ASSERT_TRUE(loadSlot(s, 1));
    EXPECT_NE(s.sound.wave.voice, nullptr);
    EXPECT_EQ(s.sound.wave.file, "loop.wav");
    EXPECT_TRUE(s.sound.wave.loop);
}

}  // namespace
