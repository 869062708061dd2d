// Arbitrary bytes as a save slot of a small fixed game and as each of the
// persistent files.  The first byte picks the target.  A refused slot is a
// normal outcome; a crash, a sanitizer report or unbounded memory is not.
// A slot that loads is played on for a few statements, so that a restored
// position and call stack are used, not only read.
//
// Slots whose pictures name a file outside the empty game folder (an
// absolute path, a climb with "..") are skipped, so that no device or
// system file is ever opened.
#include <unistd.h>

#include <cstdint>
#include <filesystem>
#include <memory>
#include <string_view>

#include "engine/engine_state.h"
#include "engine/game_reset.h"
#include "engine/hook_registry.h"
#include "engine/labels.h"
#include "engine/run_state.h"
#include "engine/script_error.h"
#include "engine/statement_loop.h"
#include "platform/files.h"
#include "platform/platform.h"
#include "resources/save_description.h"
#include "resources/save_files.h"
#include "resources/save_game.h"
#include "resources/save_stream.h"
#include "text/text_part.h"

namespace {

constexpr const char* kGame =
    "*define\n"
    "dim ?0[10]\n"
    "dim ?1[2][3]\n"
    "loadgosub *onload\n"
    "kidokuskip\n"
    "filelog\n"
    "labellog\n"
    "globalon\n"
    "noloaderror\n"
    "game\n"
    "*start\n"
    "mov %0,1:mov $1,\"text\"\n"
    "gosub *sub\n"
    "for %2=1 to 3\n"
    "savepoint\n"
    "next\n"
    "end\n"
    "*sub\n"
    "savepoint:return\n"
    "return\n"
    "*onload\n"
    "return\n";

struct Stalled {};

bool namesOnlyTheEmptyFolder(std::string_view tag) {
    if (tag.find("..") != std::string_view::npos) return false;
    for (size_t i = 0; i < tag.size(); ++i)
        if ((tag[i] == '/' || tag[i] == '\\') &&
            (i == 0 || tag[i - 1] == ';' || tag[i - 1] == '>' || tag[i - 1] == 'm' || tag[i - 1] == ':'))
            return false;
    return true;
}

bool picturesStayInside(const LoadedGame& game) {
    std::vector<std::string_view> tags = {game.scene.backgroundName, game.text.windowBackground,
                                          game.text.cursors[0].tag, game.text.cursors[1].tag, game.buttonImage,
                                          game.wave.file};
    for (const auto& picture : game.scene.standing) tags.push_back(picture.tag);
    for (const auto& sprite : game.sprites.sprites) tags.push_back(sprite.tag);
    for (const auto& sprite : game.sprites.transformed) tags.push_back(sprite.tag);
    for (std::string_view tag : tags)
        if (!namesOnlyTheEmptyFolder(tag)) return false;
    return true;
}

struct FixedGame {
    std::unique_ptr<EngineState> s = std::make_unique<EngineState>();
    std::unique_ptr<platform::Platform> platform;

    FixedGame() {
        platform::HeadlessOptions options;
        options.onStall = [](std::string_view) { throw Stalled{}; };
        platform = platform::makeHeadlessPlatform(options);
        s->platform = platform.get();
        installAllHooks(*s);
        loadScriptFromText(s->script, kGame);
        s->surfaces.createAtScreenSize(s->script.screenWidth, s->script.screenHeight);
        resetTextPerRun(*s);
        buildLabelTable(*s);
        s->dispatch.inDefineBlock = true;
        executeLines(*s, true);
        gameReset(*s);
        s->dispatch.inDefineBlock = false;
    }
};

void playOn(EngineState& s) {
    s.run.statementBudget = 50;
    executeLines(s, false);
}

void loadAsSlot(const std::uint8_t* data, size_t size) {
    FixedGame game;
    SaveReader reader(data, size);
    LoadedGame loaded;
    if (!readSlot(reader, *game.s, loaded) && !picturesStayInside(loaded)) return;
    platform::writeFile("save1.dat", data, size);
    if (loadSlot(*game.s, 1)) playOn(*game.s);
}

void readAsPersistentFile(int which, const std::uint8_t* data, size_t size) {
    static const char* const kFiles[] = {kGlobalsFile, kReadMarksFile, kEnvironmentFile, kFileLogFile,
                                         kLabelLogFile};
    FixedGame game;
    EngineState& s = *game.s;
    platform::writeFile(kFiles[which], data, size);
    switch (which) {
        case 0: readGlobals(s); break;
        case 1: readReadMarks(s); break;
        case 2:
            readEnvironment(s);
            applyEnvironment(s);
            break;
        default:
            readNameLog(s, which == 3);
            encodeNameLog((which == 3 ? s.saving.fileLog : s.saving.labelLog).entries);
            break;
    }
    playOn(s);
}

void enterEmptyFolder() {
    static const std::filesystem::path folder =
        std::filesystem::temp_directory_path() / ("quillorn-fuzz-saves-" + std::to_string(getpid()));
    std::error_code ec;
    std::filesystem::remove_all(folder, ec);
    std::filesystem::create_directories(folder, ec);
    std::filesystem::current_path(folder, ec);
}

}  // namespace

extern "C" int LLVMFuzzerTestOneInput(const std::uint8_t* data, size_t size) {
    if (size == 0) return 0;
    const std::filesystem::path previous = std::filesystem::current_path();
    enterEmptyFolder();
    try {
        const int which = data[0] % 6;
        if (which == 5) loadAsSlot(data + 1, size - 1);
        else readAsPersistentFile(which, data + 1, size - 1);
    } catch (const ScriptErrorRaised&) {
    } catch (const ProgramEnd&) {
    } catch (const Stalled&) {
    }
    std::error_code ec;
    std::filesystem::current_path(previous, ec);
    return 0;
}
