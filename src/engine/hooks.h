// Seams through which the engine reaches parts that hook into it: the label
// and file logs, the save-point snapshot, the text output, the traps.  Each
// part that owns a hook installs it at start-up; an empty hook does nothing.
#pragma once

#include <functional>
#include <optional>
#include <string>
#include <string_view>
#include <vector>

struct EngineState;
struct ClipRect;
class Surface;
namespace platform {
struct FrameView;
}

enum class VoiceShorthand { Wave, DirectSound, Mp3 };
enum class DebugWindowChange { Opened, Closed, Trace, Box };

struct EngineHooks {
    // A label was jumped to or passed (the label log).
    std::function<void(EngineState&, std::string_view label)> labelVisited;
    // Is the file / label in the log of files shown / labels visited?
    std::function<bool(EngineState&, std::string_view file)> fileInLog;
    std::function<bool(EngineState&, std::string_view label)> labelInLog;
    // An image file was loaded (the file log).
    std::function<void(EngineState&, std::string_view file)> fileLoaded;
    // The resume state is recorded at a save point.
    std::function<void(EngineState&)> takeSnapshot;
    // A text segment is handed to the text output.
    std::function<void(EngineState&, const std::string& segment)> textOutput;
    // The statement loop's trap test at the top of every pass.
    std::function<void(EngineState&)> checkTraps;
    // A voice shorthand command (vNAME, dvNAME, mvNAME) plays FILE.
    std::function<void(EngineState&, VoiceShorthand, const std::string& file)> playVoice;
    // A command implemented in Lua: true when it ran.
    std::function<bool(EngineState&, const std::string& name)> luaCommand;
    // The text window starts a new page (the deferred page of `texec2`).
    std::function<void(EngineState&)> newPage;
    // The text window starts a new line (`texec` after a '@' at a line end).
    std::function<void(EngineState&)> newLine;
    // A tag line was met (its text is the log's current tag).
    std::function<void(EngineState&, const std::string& tag)> tagSeen;
    // The label of the pretextgosub routine.
    std::function<std::string(EngineState&)> pretextLabel;
    // Calls a Lua callback registered under KEY with one string; false on failure.
    std::function<bool(EngineState&, const std::string& key, const std::string& argument)> luaCallback;
    // Skip mode ended at unread text.
    std::function<void(EngineState&)> skipEnded;
    // The definition pass starts: the label of `trap` is emptied.
    std::function<void(EngineState&)> clearTrapLabel;
    // "system.lua", once per process, when the Lua bridge is loaded.
    std::function<void(EngineState&)> runSystemScript;
    // Start-up and run-cycle steps of other parts.
    std::function<void(EngineState&)> startDevices;
    std::function<void(EngineState&)> resetPerRun;
    std::function<void(EngineState&)> createScreen;
    std::function<void(EngineState&)> readGlobals;
    std::function<void(EngineState&)> readReadMarks;
    std::function<void(EngineState&)> afterDefinitionBlock;
    std::function<void(EngineState&)> stopAllSound;
    // The way out, after everything else: the audio output is completed.
    std::function<void(EngineState&)> closeDevices;
    // A click, selection, menu or lookback voice (one file, played once).
    std::function<void(EngineState&, const std::string& file)> playSystemVoice;
    // `errorsave`: the game is saved into slot 999 before an error report.
    std::function<void(EngineState&)> errorSave;
    // `game`: the definition block ends (menus, fonts, layer plug-ins).
    std::function<void(EngineState&)> gameEntered;
    std::function<void(EngineState&)> writeGlobals;
    std::function<void(EngineState&)> finalizeLayers;
    // Runs between messages while a command waits (sprite animation).
    std::function<void(EngineState&)> idleStep;
    // The save and load of slot SLOT (1-based) for the right-click menu and
    // `systemcall`; the load answers whether the game was loaded.
    std::function<void(EngineState&, int slot)> writeSaveSlot;
    std::function<bool(EngineState&, int slot)> loadSaveSlot;
    // A load of a saved game was asked for while waiting.
    std::function<bool(const EngineState&)> loadRequested;
    // Every part's per-game reset, called by GameReset in order.
    std::function<void(EngineState&)> resetPerGame;
    // The destruction path: persistent files are written, sound stops.
    std::function<void(EngineState&)> writePersistent;
    // The text window's layer (background and glyphs) drawn over TARGET
    // within RECT: the last layer of the composition (the text window).
    std::function<void(EngineState&, Surface& target, const ClipRect& rect)> composeTextWindow;
    // The `windowchip` sprites appear or disappear with the text window.
    std::function<void(EngineState&, bool visible)> windowChipsVisible;
    // A right click or Escape during a click wait of KIND ('@' or '\\', or
    // 's' in a selection):
    // the right-click action; true when the wait is to end.
    std::function<bool(EngineState&, char kind)> rightClickAction;
    // The voice channel is playing (auto mode waits for its end).
    std::function<bool(EngineState&)> voicePlaying;
    // The window's 30 ms timer: sound, music, CD and movie housekeeping.
    std::function<void(EngineState&)> windowTimer;
    // Menu commands owned by other parts (text speed, page mode, sound,
    // fonts, dialogs): each part adds one handler; true when it took ID.
    std::vector<std::function<bool(EngineState&, int id)>> menuCommands;
    // The script's ":close" callback decides whether the window closes;
    // nothing when the callback failed.
    std::function<std::optional<bool>(EngineState&)> closeDecision;
    // Inside a text gosub: true when it was called for a '\' wait (`ispage`).
    std::function<bool(const EngineState&)> textGosubForPage;
    // `winexec` is about to run a program: CD audio, MIDI and the wave player stop.
    std::function<void(EngineState&)> beforeProgramRuns;
    // A click stops a voice of the short voice form that ends at a click.
    std::function<void(EngineState&)> clickStopsVoice;
    // While a movie plays its picture lies over every frame shown: FRAME is
    // replaced by a view of the screen with the picture drawn over it.
    std::function<void(EngineState&, platform::FrameView& frame)> overlayMovie;
    // The music attenuation changed (the music setter calls it): a playing
    // movie's sound follows it.
    std::function<void(EngineState&)> musicAttenuationChanged;
    // A movie is playing (music ducking pauses meanwhile).
    std::function<bool(const EngineState&)> moviePlaying;
    // The persistent files (global variables, read marks) are written now,
    // as a long button wait does once after a second.
    std::function<void(EngineState&)> flushPersistentState;
    // The "d" key (a script from numbered text files): the debug window opens.
    std::function<void(EngineState&)> openDebugFacility;
    // A sprite string's S operation: FILE played once on wave CHANNEL; an
    // empty FILE stops the channel.
    std::function<void(EngineState&, int channel, const std::string& file)> playSpriteStringSound;
    // A line for the debugger's trace output, when tracing is on.
    std::function<void(EngineState&, std::string_view line)> debugTrace;
    // The debug window shows what changed in its record (DebugState).
    std::function<void(EngineState&, DebugWindowChange)> debugWindow;
    // The step prompt, shown until it is confirmed.
    std::function<void(EngineState&)> debugStepPrompt;
};
