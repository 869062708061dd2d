#include "text/menu_commands.h"

#include "engine/engine_state.h"
#include "platform/event_log.h"
#include "text/event_loop.h"
#include "text/window_menu.h"

namespace {

using namespace menu_id;

// A command's action: false when it was refused (its check marks stay).
using MenuAction = bool (*)(EngineState&, int id);

void askReset(EngineState& s) {
    const WindowState& w = s.window;
    if (s.platform->askInWindow(w.resetCaption, w.resetQuestion) == platform::MessageBoxAnswer::Yes)
        s.dispatch.resetRequest = true;
}

bool quit(EngineState& s, int) {
    postMessage(s, {platform::InputEvent::Type::Close});
    return true;
}

bool fullScreen(EngineState& s, int) {
    enterFullScreen(s);
    return true;
}

bool windowMode(EngineState& s, int) {
    leaveFullScreen(s);
    return true;
}

bool toggleFullScreen(EngineState& s, int) {
    s.window.fullScreen ? leaveFullScreen(s) : enterFullScreen(s);
    return true;
}

bool reset(EngineState& s, int) {
    askReset(s);
    return true;
}

// The face takes over at the next page.
bool defaultFace(EngineState& s, int) {
    s.textWindow.nextFace = s.textWindow.defaultFace;
    return true;
}

bool installedFace(EngineState& s, int index) {
    const auto& faces = s.window.fontFaces;
    if (index < 0 || index >= static_cast<int>(faces.size())) return false;
    s.textWindow.nextFace = faces[index];
    return true;
}

// Skipping that would stop at once, because the text where the script goes
// on is unread, does not start.
bool startSkipping(EngineState& s, int) {
    auto& flow = s.textFlow;
    if (s.dispatch.readMarkMode && !flow.readBits.empty() && !flow.isRead(s.script.cursor)) return false;
    flow.skipMode = true;
    return true;
}

// While the waits end by themselves (`autoclick`) a page mode would pass
// every '@' unseen.
bool pageAtATime(EngineState& s, int) {
    if (s.textFlow.autoClick) return false;
    s.textFlow.pageAtATime = true;
    return true;
}

bool lineAtATime(EngineState& s, int) {
    s.textFlow.pageAtATime = false;
    return true;
}

bool menuSpeed(EngineState& s, int id) {
    s.textFlow.speedIndex = id - kSpeedSlow;
    return true;
}

bool autoMode(EngineState& s, int) {
    s.textFlow.autoMode = true;
    return true;
}

bool readMarkMode(EngineState& s, int id) {
    s.dispatch.readMarkMode = id == kReadMarkOn;
    return true;
}

// The sound, CD and dialog commands belong to the parts that add a handler
// to the engine hooks (menuCommands); while none takes a command it only
// moves its check marks.
bool handOver(EngineState& s, int id) {
    for (const auto& handler : s.hooks.menuCommands)
        if (handler && handler(s, id)) break;
    return true;
}

struct MenuCommand {
    int id;
    MenuAction run;
};

constexpr MenuCommand kMenuCommands[] = {
    {kQuit, quit},
    {kFullScreen, fullScreen},
    {kWindowMode, windowMode},
    {kDefaultFont, defaultFace},
    {kVersion, handOver},           // the version box
    {kSkip, startSkipping},
    {kPageMode, pageAtATime},
    {kLineMode, lineAtATime},
    {kSpeedSlow, menuSpeed},
    {kSpeedNormal, menuSpeed},
    {kSpeedFast, menuSpeed},
    {kSoundOn, handOver},           // sound
    {kSoundOff, handOver},
    {kAutoMode, autoMode},
    {kCdDrive, handOver},           // CD audio and its drive dialog
    {kCdOn, handOver},
    {kCdOff, handOver},
    {kVolume, handOver},            // the volume dialog
    {kReadMarkOn, readMarkMode},
    {kReadMarkOff, readMarkMode},
    {kReset, reset},
    {kToggleFullScreen, toggleFullScreen},
    {kTextSpeedDialog, handOver},   // the text-speed and auto-speed dialogs
    {kAutoSpeedDialog, handOver},
};

bool isFontItem(int id) { return id >= 0 && id < kMaxFontItems; }

MenuAction actionOf(int id) {
    if (isFontItem(id)) return installedFace;
    for (const MenuCommand& command : kMenuCommands)
        if (command.id == id) return command.run;
    return handOver;
}

}  // namespace

void runMenuCommand(EngineState& s, int id) {
    platform::logEvent("menu", {{"id", id}});
    if (!actionOf(id)(s, id)) return;
    if (isFontItem(id)) checkFontItem(s, id);
    else checkMenuItem(s, id);
}
