/*
 * Moves the game between its live state and numbered slot files. takeSnapshot serialises the state
 * at a save point into memory; writeSlot later completes that snapshot with the logs and position
 * and writes it out, so a slot holds the last save point, not the moment of saving. loadSlot goes
 * the other way: it parses the whole slot into a LoadedGame before rebuildGame touches the running
 * state. installSaveHooks connects these functions to the engine through s.hooks.
 */
#include "resources/save_game.h"

#include <cstdio>

#include "engine/engine_state.h"
#include "engine/labels.h"
#include "engine/script_error.h"
#include "engine/statement_loop.h"
#include "graphics/bmp.h"
#include "graphics/compose_scene.h"
#include "graphics/effects.h"
#include "platform/durable_files.h"
#include "platform/event_log.h"
#include "platform/files.h"
#include "platform/platform.h"
#include "resources/save_description.h"
#include "resources/save_files.h"
#include "resources/save_stream.h"

namespace {

constexpr const char* kDamagedCaption = "エラー";
constexpr const char* kDamagedText = "セーブデータが壊れています。";

// A save point inside an outside command line resumes at the line that ran it.
int resumeOffset(const EngineState& s) {
    const ScriptState& script = s.script;
    // A saved cursor of 0 means that no outside line is running. With externalCommandOffset 5000
    // and a saved cursor of 1200, cursor 5010 lies inside the outside line and gives 1200, while
    // cursor 900 gives 900.
    if (script.externalCommandSavedCursor != 0 && script.cursor >= script.externalCommandOffset)
        return script.externalCommandSavedCursor;
    return script.cursor;
}

// The logs and the position go onto a snapshot once, before its first slot,
// so that saving twice without a new save point writes the same bytes.
void completeSnapshot(EngineState& s) {
    SaveState& saving = s.saving;
    // Without an earlier save point, the present state serves as one.
    if (!saving.hasSnapshot) takeSnapshot(s);
    if (saving.snapshotCompleted) return;
    // The writer appends after the state description already in the buffer, so a second run would
    // add a second tail; snapshotCompleted prevents that.
    SaveWriter w(saving.snapshot);
    writeSnapshotTail(w, s, saving.snapshotOffset);
    saving.snapshotCompleted = true;
}

// True when a registered callback could not run or reported failure. A callback that was not
// registered is no failure.
bool callbackFails(EngineState& s, const char* key, const std::string& argument) {
    if (!s.dispatch.callbacks.count(key)) return false;
    return !s.hooks.luaCallback || !s.hooks.luaCallback(s, key, argument);
}

void writeScreenshot(EngineState& s, int slot) {
    const std::string name = screenshotFileName(slot);
    // The image is kept for a screen copy alone; savedScreenCopy tests the same name when it reads
    // the file back.
    if (s.scene.backgroundName == kScreenCopyBackground && s.surfaces.background.hasImage()) {
        writeSaveFile(s, name, encodeBmp(s.surfaces.background.image));
        return;
    }
    // An image left by an earlier save in this slot does not belong to the new slot file, so it is
    // removed.
    if (auto old = savePathForReading(s, name)) platform::removeFile(*old);
}

void logSlotEvent(const char* event, int slot, int result) {
    platform::logEvent(event, {{"slot", slot}, {"result", result}});
}

void refuseDamaged(EngineState& s, int slot, const std::string& fault) {
    std::fprintf(stderr, "quillorn: save slot %d is damaged: %s\n", slot, fault.c_str());
    s.platform->messageBox(kDamagedCaption, kDamagedText, platform::MessageBoxButtons::Ok);
    s.data.resultCode = 1;
    logSlotEvent("load", slot, 1);
}

// Gives nothing when the scene used no screen copy, and also when its BMP is missing or
// unreadable. The load still goes on then, with a null image passed to applySceneItems.
std::optional<DibImage> savedScreenCopy(EngineState& s, int slot, const LoadedGame& game) {
    if (game.scene.backgroundName != kScreenCopyBackground) return std::nullopt;
    auto bytes = readSaveFile(s, screenshotFileName(slot));
    DibImage image;
    if (!bytes || !readBmpMemory(image, bytes->data(), bytes->size())) return std::nullopt;
    return image;
}

// Puts the parsed items into the engine. The log is moved out of GAME, so the caller must not use
// it afterwards.
void rebuildGame(EngineState& s, int slot, LoadedGame& game, int offset) {
    // Sound stops first, so that stopping cannot cut off the wave and music restored below.
    if (s.hooks.stopAllSound) s.hooks.stopAllSound(s);
    clearTextForLoad(s);
    applyVariableItems(s, game.variables);
    applyTextItems(s, game.text, std::move(game.log));
    const auto screenCopy = savedScreenCopy(s, slot, game);
    applySceneItems(s, game.scene, screenCopy ? &*screenCopy : nullptr);
    applySpriteItems(s, game.sprites);
    restoreButtonImage(s, game.buttonImage);
    restoreWave(s, game.wave);
    restoreMusic(s, game.music);
    s.script.cursor = offset;
    // OFFSET is already a resume position. Clearing the saved cursor makes the next resumeOffset
    // return the restored cursor and not a line of the game just left.
    s.script.externalCommandSavedCursor = 0;
    // Composed last, when the scene, sprites and button image are all in place.
    composeScene(s, std::nullopt);
    runEffect(s, EffectSpec{1, 0, {}}, std::nullopt);
}

}  // namespace

void takeSnapshot(EngineState& s) {
    SaveState& saving = s.saving;
    saving.building.clear();
    SaveWriter w(saving.building);
    writeStateDescription(w, s);
    // The swap hands the old allocation to BUILDING, and clear keeps capacity, so the same two
    // buffers serve later snapshots.
    saving.snapshot.swap(saving.building);
    // Captured now, because the cursor may have moved on by the time writeSlot appends the tail.
    saving.snapshotOffset = resumeOffset(s);
    saving.hasSnapshot = true;
    saving.snapshotCompleted = false;
}

void writeSlot(EngineState& s, int slot, const std::optional<std::string>& description) {
    completeSnapshot(s);
    // The description goes onto a copy, so the snapshot can be written to another slot without it.
    platform::Bytes bytes = s.saving.snapshot.copy();
    if (description) {
        // The description Day 3 is appended as "Day 3"* after the position.
        bytes.push_back('"');
        bytes.insert(bytes.end(), description->begin(), description->end());
        bytes.push_back('"');
        bytes.push_back('*');
    }
    const bool written = writeSaveFile(s, slotFileName(slot), bytes, true, true);
    s.data.resultCode = written ? 0 : 1;
    logSlotEvent("save", slot, written ? 0 : 1);
    // After a failed write the screenshot, the callback and the persistent files are left alone.
    if (!written) return;
    writeScreenshot(s, slot);
    // The slot file is already written here, so a failing callback raises an error without undoing
    // the save.
    if (callbackFails(s, ":save", std::to_string(slot)))
        scriptError("エラー", "セーブのコールバック関数でエラーが出ました。");
    flushPersistentState(s);
}

bool loadSlot(EngineState& s, int slot) {
    auto bytes = readSaveFile(s, slotFileName(slot));
    // A slot that cannot be read is just logged: no message box appears and resultCode keeps its
    // value.
    if (!bytes) {
        logSlotEvent("load", slot, 1);
        return false;
    }
    LoadedGame game;
    SaveReader reader(*bytes);
    if (auto fault = readSlot(reader, s, game)) {
        refuseDamaged(s, slot, *fault);
        return false;
    }
    // Dereferenced without a test, so readSlot must have refused a position that does not decode.
    // It is decoded before rebuildGame starts to change the script state.
    const int offset = *decodePosition(s.script, game.position);
    rebuildGame(s, slot, game, offset);
    takeSavepoint(s);
    if (callbackFails(s, ":load", std::string()))
        scriptError("エラー", "ロードのコールバック関数でエラーが出ました。");
    // The load routine is called as a subroutine that returns to the
    // restored position.
    if (const std::string& label = s.controlFlow.loadGosubLabel; !label.empty()) {
        if (!s.callStack.canPush(1)) scriptError("スタックエラー", "gosub文のせいでスタックが溢れました。");
        // The return position must be pushed before jumpToLabel moves the cursor.
        s.callStack.push(s.script.cursor);
        jumpToLabel(s, label);
    }
    s.data.resultCode = 0;
    logSlotEvent("load", slot, 0);
    return true;
}

void saveBeforeError(EngineState& s) {
    SaveState& saving = s.saving;
    // Returns without a snapshot, since completeSnapshot would otherwise take one of the state at
    // the moment of the error.
    if (!saving.errorSaveOn || !saving.hasSnapshot) return;
    if (saving.inErrorSave) {
        std::fprintf(stderr, "quillorn: a second error while saving before an error; slot %d not written\n",
                     kErrorSaveSlot);
        return;
    }
    // writeSlot can itself raise a script error, for example from the save callback. The flag
    // stops such an error from starting another error save.
    saving.inErrorSave = true;
    try {
        writeSlot(s, kErrorSaveSlot);
    } catch (const ScriptErrorRaised& error) {
        std::fprintf(stderr, "quillorn: saving before an error failed: %s\n", error.message.c_str());
    }
    saving.inErrorSave = false;
}

void flushAtExit(EngineState& s) {
    if (!flushPersistentState(s)) std::fprintf(stderr, "quillorn: the persistent files could not all be written\n");
}

void installSaveHooks(EngineState& s) {
    s.hooks.takeSnapshot = takeSnapshot;
    // A lambda is needed because the default description argument is not part of the function's
    // type.
    s.hooks.writeSaveSlot = [](EngineState& state, int slot) { writeSlot(state, slot); };
    s.hooks.loadSaveSlot = loadSlot;
    s.hooks.readGlobals = readGlobals;
    s.hooks.readReadMarks = readReadMarks;
    s.hooks.writeGlobals = [](EngineState& state) { writeGlobals(state); };
    s.hooks.errorSave = saveBeforeError;
    s.hooks.labelVisited = [](EngineState& state, std::string_view label) {
        if (state.saving.labelLog.on) state.saving.labelLog.add(label);
    };
    s.hooks.fileLoaded = [](EngineState& state, std::string_view file) {
        if (state.saving.fileLog.on) state.saving.fileLog.add(file);
    };
    // The lookup does not test whether the log is on, so names recorded before it was switched off
    // are still found.
    s.hooks.fileInLog = [](EngineState& state, std::string_view file) { return state.saving.fileLog.contains(file); };
    s.hooks.labelInLog = [](EngineState& state, std::string_view label) {
        return state.saving.labelLog.contains(label);
    };
    // The hook set earlier is moved out and called from the new one, so both run. The persistent
    // files are flushed before it.
    auto writePersistent = std::move(s.hooks.writePersistent);
    s.hooks.writePersistent = [writePersistent](EngineState& state) {
        flushAtExit(state);
        if (writePersistent) writePersistent(state);
    };
    auto startDevices = std::move(s.hooks.startDevices);
    s.hooks.startDevices = [startDevices](EngineState& state) {
        if (startDevices) startDevices(state);
        platform::keepRunningPastFileSizeLimit();
        // The save location is settled before the environment settings are read; they are applied
        // later, in gameEntered.
        chooseSaveLocation(state);
        readEnvironment(state);
    };
    auto gameEntered = std::move(s.hooks.gameEntered);
    s.hooks.gameEntered = [gameEntered](EngineState& state) {
        applyEnvironment(state);
        if (gameEntered) gameEntered(state);
    };
}
