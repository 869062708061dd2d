/*
 * Turns the script's music commands into calls on the BGM, two-part, MIDI, CD and wave players.
 * The command table leads from a script word to a small handler, which reads its arguments and
 * then sets a field of the shared music record or calls a player. Fade times and volumes set this
 * way stay in the record for later commands, so code that changes them for one call has to put
 * them back. installMusicHooks ties the same players to the engine's life: reset, stopping, the
 * window timer, exit and the start of another program.
 */
#include "resources/music_commands.h"

#include <algorithm>
#include <string>

#include "engine/engine_state.h"
#include "engine/readers.h"
#include "engine/script_error.h"
#include "engine/variables.h"
#include "resources/cd_audio.h"
#include "resources/midi_player.h"
#include "resources/music_player.h"
#include "resources/music_thread.h"
#include "resources/music_volume.h"
#include "resources/sound_bank.h"
#include "resources/two_part_music.h"
#include "resources/wave_player.h"

namespace {

constexpr int kMenuCdDrive = 40020, kMenuCdOn = 40021, kMenuCdOff = 40022;

// ---- The BGM player.

void playBgmCommand(EngineState& s, bool loop, bool save) {
    // "(5)song.ogg" gives the number "5" and the file. With ')' missing the command does nothing,
    // and the music that plays goes on.
    auto name = splitMusicName(readStringExpression(s));
    if (!name) return;
    // startMusic leaves the save flag alone, so it is set here; restartSavedMusic reads it after a
    // load.
    s.music.saveFlag = save;
    startMusic(s, name->file, loop, name->number);
}

void cmdBgm(EngineState& s) { playBgmCommand(s, true, true); }
void cmdBgmsave(EngineState& s) { playBgmCommand(s, false, true); }
void cmdBgmonce(EngineState& s) { playBgmCommand(s, false, false); }
void cmdBgmstop(EngineState& s) { stopMusic(s); }

void cmdBgmvol(EngineState& s) {
    const int volume = readIntegerExpression(s);
    if (volume < 0 || volume > 100) scriptError("エラー", "ボリュームは０～１００です。");
    // The script counts volume, the record attenuation: `bgmvol 80` is stored as 20, and 100 as 0,
    // full volume.
    setMusicVolumeSetting(s, 100 - volume);
}

void storeInVariable(EngineState& s, int value, const char* notVariable) {
    skipBlanks(s);
    // Only a look at the next character; readDestination then reads the variable itself.
    if (s.script.current() != '%') scriptError("構文エラー", notVariable);
    storeNumber(s, readDestination(s, "構文エラー", notVariable), value);
}

void cmdGetbgmvol(EngineState& s) {
    // This is the attenuation that sounds now, not the base one, so ducking or a fade shows in the
    // result.
    storeInVariable(s, 100 - s.music.attenuation.load(), "getbgmvolの第一引数は数字変数です。");
}

// A negative time becomes 0, which the players take as no fade.
int readMilliseconds(EngineState& s) { return std::max(0, readIntegerExpression(s)); }

void cmdBgmfadein(EngineState& s) { s.music.fadeInMs = readMilliseconds(s); }
void cmdBgmfadeout(EngineState& s) { s.music.fadeOutMs = readMilliseconds(s); }
void cmdBgmdownmode(EngineState& s) { s.music.ducking.store(readIntegerExpression(s) != 0); }
void cmdDelbgmvol(EngineState& s) { s.music.noMusicSlider = true; }

void cmdLoopbgm(EngineState& s) {
    std::string first = readStringExpression(s);
    readComma(s);
    std::string loop = readStringExpression(s);
    playTwoPartMusic(s, first, loop);
}

void cmdLoopbgmstop(EngineState& s) { stopTwoPartMusic(s); }

// ---- MIDI and CD audio.

void playMidiOrCd(EngineState& s, bool loop) {
    const std::string name = readStringExpression(s);
    // "*3" is CD track 3; a '*' with no digits after it gives track 0.
    if (!name.empty() && name[0] == '*') return playCdTrack(s, std::atoi(name.c_str() + 1), loop);
    playMidi(s, name, loop);
}

void cmdPlay(EngineState& s) { playMidiOrCd(s, true); }
void cmdPlayonce(EngineState& s) { playMidiOrCd(s, false); }

void cmdPlaystop(EngineState& s) {
    stopCd(s);
    stopMidi(s);
}

// Not the two-part BGM.
void cmdStop(EngineState& s) {
    stopCd(s);
    stopMidi(s);
    stopWave(s);
    stopMusic(s);
}

void cmdCdfadeout(EngineState& s) { s.music.cdStopFadeMs = readMilliseconds(s); }
void cmdSetcdvol(EngineState& s) { setCdVolume(s, readIntegerExpression(s)); }
void cmdGetcdvol(EngineState& s) { storeInVariable(s, s.music.cdVolume, "getcdvolの第一引数は数字変数です。"); }
// The clamp also keeps a script from storing -1, the mark for "no volume to restore": -5 becomes
// 0.
void cmdSetcdrestorevol(EngineState& s) { s.music.cdRestoreVolume = std::clamp(readIntegerExpression(s), 0, 65535); }
void cmdResetcdrestorevol(EngineState& s) { s.music.cdRestoreVolume = -1; }

void restoreCdVolume(EngineState& s) {
    if (s.music.cdRestoreVolume >= 0) setCdVolume(s, s.music.cdRestoreVolume);
}

void cmdRestorecdvol(EngineState& s) { restoreCdVolume(s); }

// Several words share a handler, and the families differ: `bgm` and `mp3loop` loop and are saved,
// while `mp3` and `bgmonce` play once and are not.
const CommandSpec kMusicCommands[] = {
    {"bgm", cmdBgm},
    {"mp3loop", cmdBgm},
    {"mp3save", cmdBgmsave},
    {"bgmsave", cmdBgmsave},
    {"mp3", cmdBgmonce},
    {"bgmonce", cmdBgmonce},
    {"mp3stop", cmdBgmstop},
    {"bgmstop", cmdBgmstop},
    {"bgmvol", cmdBgmvol},
    {"mp3vol", cmdBgmvol},
    {"defbgmvol", cmdBgmvol},
    {"defmp3vol", cmdBgmvol},
    {"getbgmvol", cmdGetbgmvol},
    {"getmp3vol", cmdGetbgmvol},
    {"bgmfadein", cmdBgmfadein},
    {"mp3fadein", cmdBgmfadein},
    {"bgmfadeout", cmdBgmfadeout},
    {"mp3fadeout", cmdBgmfadeout},
    {"bgmdownmode", cmdBgmdownmode},
    {"delbgmvol", cmdDelbgmvol},
    {"loopbgm", cmdLoopbgm},
    {"loopbgmstop", cmdLoopbgmstop},
    {"play", cmdPlay},
    {"playonce", cmdPlayonce},
    {"playstop", cmdPlaystop},
    {"stop", cmdStop},
    {"cdfadeout", cmdCdfadeout},
    {"setcdvol", cmdSetcdvol},
    {"getcdvol", cmdGetcdvol},
    {"setcdrestorevol", cmdSetcdrestorevol},
    {"resetcdrestorevol", cmdResetcdrestorevol},
    {"restorecdvol", cmdRestorecdvol},
};

void musicHousekeeping(EngineState& s) {
    if (!s.sound.mixer) return;
    catchUpSound(s);
    bgmHousekeeping(s);
    twoPartHousekeeping(s);
    midiHousekeeping(s);
    cdHousekeeping(s);
}

void resetMusic(EngineState& s) {
    stopAllMusic(s);
    startMusicPasses(s);
}

bool cdMenuCommand(EngineState& s, int id) {
    if (id == kMenuCdOn) setCdOn(s, true);
    else if (id == kMenuCdOff) setCdOn(s, false);
    else if (id != kMenuCdDrive) return false;  // the drive: there is only the folder
    return true;
}

template <typename Hook, typename Fn>
void chain(Hook& hook, Fn fn) {
    // The earlier hook is moved into the new one and runs first, so each module can add its part
    // without knowing the others. It may be empty, hence the test.
    hook = [previous = std::move(hook), fn](EngineState& state) {
        if (previous) previous(state);
        fn(state);
    };
}

}  // namespace

void stopAllMusic(EngineState& s) {
    MusicState& m = s.music;
    const int fadeOut = m.fadeOutMs;
    // The players read the fade-out from the record, so it is 0 just for these stops. The script's
    // own value is put back afterwards, since it still holds for later commands.
    m.fadeOutMs = 0;
    stopMusic(s);
    stopTwoPartMusic(s);
    m.fadeOutMs = fadeOut;
    stopMidi(s);
    stopCd(s, false);
    // This has to follow stopMusic, which on a version-2 backend switches to the other channel: a
    // stop on 199 leaves 198 here.
    m.backendChannel = kLoopPartChannel;
}

void restartSavedMusic(EngineState& s) {
    MusicState& m = s.music;
    if (m.cdTrack >= 1) {
        const int track = m.cdTrack;
        // The track is copied out and the record cleared, so playCdTrack begins with no track
        // recorded.
        m.cdTrack = -1;
        playCdTrack(s, track, m.cdLoop);
    }
    // Each player stops before it starts and so clears its record: the
    // names are copied out first.
    if (!m.midi.file.empty()) {
        const std::string midi = m.midi.file;
        playMidi(s, midi, m.midi.loop);
    }
    if (m.saveFlag && !m.bgm.file.empty()) {
        const std::string bgm = m.bgm.file;
        // A copy of its own, because startMusic rewrites numberText while it still needs the
        // number.
        const auto number = m.hasNumber ? std::optional<std::string>(m.numberText) : std::nullopt;
        startMusic(s, bgm, m.bgm.loop, number);
    }
    if (!m.firstPartFile.empty()) {
        const std::string first = m.firstPartFile, loopPart = m.loopPartFile;
        playTwoPartMusic(s, first, loopPart);
    }
}

void setMusicVolumeSetting(EngineState& s, int attenuation) {
    // Both values are set: the base is the script's or the slider's choice, the other what sounds
    // now.
    s.music.baseAttenuation.store(attenuation);
    catchUpSound(s);
    setMusicAttenuation(s, attenuation);
}

CommandList musicCommands() { return kMusicCommands; }

void installMusicHooks(EngineState& s) {
    EngineHooks& h = s.hooks;
    chain(h.resetPerGame, resetMusic);
    chain(h.stopAllSound, stopAllMusic);
    chain(h.windowTimer, musicHousekeeping);
    // At exit the music thread ends before the sound device closes; the CD
    // volume is given back.
    h.closeDevices = [previous = std::move(h.closeDevices)](EngineState& state) {
        restoreCdVolume(state);
        stopMusicPasses(state);
        if (previous) previous(state);
    };
    // An Mp3 voice is taken over completely; the other kinds go on to the hook that was there
    // before.
    h.playVoice = [previous = std::move(h.playVoice)](EngineState& state, VoiceShorthand kind, const std::string& file) {
        if (kind == VoiceShorthand::Mp3) return playVoiceAsMusic(state, file);
        if (previous) previous(state, kind, file);
    };
    h.menuCommands.push_back(cdMenuCommand);
    chain(h.beforeProgramRuns, [](EngineState& state) {
        stopCd(state);
        stopMidi(state);
        stopWave(state);
    });
}
