// Start-up in its fixed order, the endless run cycles, and the shutdown path.
//
// Order of the per-run defaults: variables (limits, aliases, arrays), the
// dispatcher (user commands, read marks), then every other part through the
// per-run hook.  Order of a game reset: see game_reset.cpp.
#include "engine/startup.h"

#include <unistd.h>

#include <cstdio>
#include <filesystem>
#include <memory>

#include "engine/engine_state.h"
#include "engine/error_report.h"
#include "engine/game_reset.h"
#include "engine/hook_registry.h"
#include "engine/labels.h"
#include "engine/script_error.h"
#include "engine/statement_loop.h"
#include "platform/event_log.h"
#include "platform/files.h"
#include "platform/instance_guard.h"
#include "platform/platform.h"
#include "platform/shared_library.h"
#include "platform/temp_folder.h"
#include "text/text_flow_state.h"
#include "text/text_part.h"
#include "graphics/png_writer.h"

namespace {

constexpr const char* kWindowTitle = "Quillorn";

// The stall handler receives only a kind string, so it reaches the engine through this pointer,
// which runProgram() sets first and clears before returning.
EngineState* gState = nullptr;

bool writeFramePng(const platform::FrameView& frame, const std::string& path) {
    return writeBgrBottomUpPng(frame.pixels, frame.width, frame.height, frame.stride, path);
}

void logExit(int status) {
    platform::logEvent("exit", {{"status", status}});
    platform::closeEventLog();
}

// The destruction path: the end callback, the persistent files, the sound.
void shutDown(EngineState& s) {
    // The callback runs ahead of writePersistent, so what it changes is already in place when the
    // files are written.
    if (s.dispatch.callbacks.count(":end") && s.hooks.luaCallback) s.hooks.luaCallback(s, ":end", std::string());
    if (s.hooks.writePersistent) s.hooks.writePersistent(s);
    if (s.hooks.stopAllSound) s.hooks.stopAllSound(s);
    platform::releaseInstanceGuard();
}

// Takes the place of shutDown() after a script error: neither the ":end" callback nor
// writePersistent is called from here.
void reportScriptError(EngineState& s, const ScriptErrorRaised& error) {
    platform::releaseInstanceGuard();
    if (s.hooks.errorSave) s.hooks.errorSave(s);
    std::string text = composeErrorReport(s, error);
    if (s.platform) s.platform->errorBox(error.caption, text);
    if (s.hooks.stopAllSound) s.hooks.stopAllSound(s);
}

// Writes the persistent files itself, because runProgram() skips shutDown() when the status is
// kExitStalled.
[[noreturn]] void stalled(std::string_view kind) {
    EngineState& s = *gState;
    if (s.hooks.writePersistent) s.hooks.writePersistent(s);
    auto position = positionToFileLine(s.script, s.script.cursor);
    std::string where = position.fileName.empty() ? "script" : position.fileName;
    std::fprintf(stderr, "stalled: waiting for %.*s at %s line %d\n", static_cast<int>(kind.size()), kind.data(),
                 where.c_str(), position.line);
    throw ProgramEnd{kExitStalled};
}

void readConfig(EngineState& s) {
    auto data = platform::readNamedFile("config.txt");
    if (!data) return;
    // Lines are read in pieces of at most 255 bytes; only a piece's start counts.
    std::string text(data->begin(), data->end());
    size_t start = 0;
    while (start < text.size()) {
        size_t end = text.find('\n', start);
        if (end == std::string::npos) end = text.size();
        // A 300-byte line is tested at its offsets 0 and 255; an empty line gives no piece at all.
        // The test is a prefix match, so text after the word does not matter.
        for (size_t piece = start; piece < end; piece += 255)
            if (text.compare(piece, 9, "cdfadeoff") == 0) s.run.cdFadeOff = true;
        start = end + 1;
    }
}

void resetPerRun(EngineState& s) {
    s.variables.resetPerRun();
    s.dispatch.resetPerRun();
    s.statements.resetPerRun();
    s.images.resetPerRun();
    s.archives.resetPerRun();
    s.debug.resetPerRun();
    // A headless run takes the same seed again in each cycle, so its random sequence starts over
    // after a restart.
    s.random.seed(s.options.headless ? s.options.seed : s.platform->now());
    if (s.hooks.resetPerRun) s.hooks.resetPerRun(s);
    resetTextPerRun(s);
}

// Points into the caller's options, which must outlive the run. An empty optional means that the
// script comes from the game folder.
const std::optional<std::string>* gScriptText = nullptr;

void loadOrRefuse(EngineState& s) {
    if (gScriptText && *gScriptText) {
        loadScriptFromText(s.script, **gScriptText);
        return;
    }
    // A first line of ";value4094" loads, while ";value4095" ends the program here.
    if (loadScript(s.script) == ScriptLoadResult::GlobalBorderTooLarge) {
        s.platform->errorBox("エラー", "グローバル変数設定に与える数字が大きすぎます。");
        throw ProgramEnd{kExitScriptError};
    }
}

// Returns only after a restart request; quitting, errors and stalls leave by exception.
void runCycle(EngineState& s, bool restart) {
    resetPerRun(s);
    loadOrRefuse(s);
    // The size is known only once the first line has been read: ";mode800" gives 800 by 600.
    // Without a mode line the previous size stays.
    s.platform->resizeScreen(s.script.screenWidth, s.script.screenHeight);
    if (!restart)
        platform::logEvent("start", {{"width", s.script.screenWidth}, {"height", s.script.screenHeight}});
    if (s.hooks.createScreen) s.hooks.createScreen(s);
    // Needs the border that loading has just set, and comes before readGlobals so that the
    // clearing cannot touch values read from the file.
    s.variables.clearGameVariables(s.script.globalBorder);
    if (s.hooks.readGlobals) s.hooks.readGlobals(s);
    // Must be cleared before any line runs: left over from the last cycle, it would skip the game
    // loop below and restart without end. A `definereset` during the definition pass sets it anew
    // and does skip that loop.
    s.run.restartRequested = false;
    buildLabelTable(s);
    s.textFlow.readBits.clear();  // `kidokuskip` makes the read-text record
    if (s.hooks.readReadMarks) s.hooks.readReadMarks(s);
    s.dispatch.inDefineBlock = true;
    executeLines(s, true);
    if (s.hooks.afterDefinitionBlock) s.hooks.afterDefinitionBlock(s);
    if (!restart) s.platform->sleep(500);
    // When executeLines() returns with no restart, quit or end flagged, the game starts over from
    // gameReset() with the same loaded script and definitions.
    while (!s.run.restartRequested) {
        gameReset(s);
        s.platform->sleep(5);
        // From here the dispatcher's group check turns away definition commands; gameReset() above
        // still runs with the flag set on the first pass.
        s.dispatch.inDefineBlock = false;
        executeLines(s, false);
        if (s.dispatch.quitRequested || s.run.ended) throw ProgramEnd{kExitOk};
    }
    s.script.release();
}

// Leaves the instance guard alone: a caller that already holds it must release it first.
int refuse(platform::Platform& p, const char* text) {
    p.errorBox("起動エラー", text);
    return kExitRefused;
}

}  // namespace

int runProgram(const ProgramOptions& options) {
    // Declared before the platform, so it is destroyed after it, and the engine record outlives
    // the platform whose address it holds.
    auto state = std::make_unique<EngineState>();  // the program's one record
    EngineState& s = *state;
    gState = &s;
    gScriptText = &options.scriptText;
    s.options = options.session;
    s.run.statementBudget = options.statementLimit;
    installAllHooks(s);

    platform::HeadlessOptions headless;
    headless.inputFile = options.inputFile;
    headless.clockStart = options.clockStart;
    headless.onStall = stalled;
    headless.writePng = writeFramePng;
    std::string noWindow;
    std::unique_ptr<platform::Platform> platform =
        options.session.headless ? platform::makeHeadlessPlatform(headless) : platform::makeSdlPlatform(noWindow);
    if (!platform) {
        std::fprintf(stderr,
                     "quillorn: cannot open a window: %s; run with --headless, or name a video driver that works "
                     "here in SDL_VIDEODRIVER\n",
                     noWindow.c_str());
        return kExitRefused;
    }
    s.platform = platform.get();

    std::error_code ec;
    // The script, config.txt and the debug marker are looked up relative to the working directory,
    // so this precedes all of them. A relative event log path is therefore also taken from the
    // game folder.
    std::filesystem::current_path(options.gameDir, ec);
    if (ec) {
        std::fprintf(stderr, "quillorn: cannot enter the game folder %s\n", options.gameDir.c_str());
        return kExitRefused;
    }
    if (!options.eventsFile.empty() &&
        !platform::openEventLog(options.eventsFile, [p = platform.get()] { return p->now(); })) {
        std::fprintf(stderr, "quillorn: cannot write the event log %s\n", options.eventsFile.c_str());
        return kExitRefused;
    }

    if (!platform::acquireInstanceGuard()) return refuse(*platform, "同時に二つ実行しないでください");
    int bits = platform->displayBitsPerPixel();
    // Palette depths are refused; 16 bits and more pass. The guard is already held here, unlike in
    // the refusal above.
    if (bits == 1 || bits == 4 || bits == 8) {
        platform::releaseInstanceGuard();
        return refuse(*platform, "このプログラムの実行にはハイカラー以上の環境が必要です。");
    }
    s.random.seed(options.session.headless ? options.session.seed : platform->now());
    platform::removeStaleTempFolders();
    platform::privateTempFolder();
    // The script is not loaded yet, so the window opens at the default 640 by 480 and runCycle()
    // resizes it.
    platform->openWindow(s.script.screenWidth, s.script.screenHeight, kWindowTitle);
    if (s.hooks.startDevices) s.hooks.startDevices(s);
    readConfig(s);
    s.run.debugMode = platform::fileExists("vqzmw.867");

    int status = kExitOk;
    try {
        // Two levels are needed because a handler's own exceptions pass its sibling handlers by: a
        // ProgramEnd thrown while the error is being reported still reaches the outer catch.
        try {
            // Only an exception ends this loop. The flag is false for the first cycle alone, which
            // logs the start and makes the half-second pause.
            for (bool restart = false;; restart = true) {
                runCycle(s, restart);
                platform::logEvent("restart");
            }
        } catch (const ScriptErrorRaised& error) {
            reportScriptError(s, error);
            status = kExitScriptError;
        }
    } catch (const ProgramEnd& end) {
        if (end.status != kExitStalled) shutDown(s);
        status = end.status;
    }
    if (s.hooks.closeDevices) s.hooks.closeDevices(s);
    logExit(status);
    // After a stall this is the first release; shutDown() and reportScriptError() have already
    // made theirs on the other paths.
    platform::releaseInstanceGuard();
    platform::releaseSharedLibraries();
    platform::removePrivateTempFolder();
    // The platform and the engine record are locals that end with this function, so no pointer to
    // them may remain.
    s.platform = nullptr;
    gState = nullptr;
    gScriptText = nullptr;
    return status;
}
