/*
 * Turns the script's sound commands into loads, plays, stops and volume changes on the channel
 * bank, the channel backend and the wave player. The `dwave` family meets in playDwave, which
 * empties the channel, then tries the backend, and falls back to openSoundFile, loadChannel and
 * playChannel. Volumes live in s.sound as attenuations (100 minus the script's number), and a
 * sound opened on the backend takes its level from there. soundCommands hands out the command
 * table, while installSoundHooks ties the same functions to start-up, resets, the timer, clicks
 * and the menu.
 */
#include "resources/sound_commands.h"

#include <charconv>
#include <optional>

#include "engine/engine_state.h"
#include "engine/readers.h"
#include "engine/script_error.h"
#include "engine/variables.h"
#include "resources/sound_backend.h"
#include "resources/sound_bank.h"
#include "resources/sound_files.h"
#include "resources/wave_player.h"

namespace {

constexpr int kMenuSoundOn = 40017;
constexpr int kMenuSoundOff = 40018;

struct Play2Name {
    std::optional<double> number;
    std::string_view file;
};

// "(1.5)a.wav": the number for Play2 and the file; nothing without ')'.
std::optional<Play2Name> splitPlay2Number(std::string_view name) {
    // A name without '(' passes through whole and has no number, which is different from the
    // number 0.
    if (name.empty() || name[0] != '(') return Play2Name{std::nullopt, name};
    const size_t close = name.find(')');
    if (close == std::string_view::npos) return std::nullopt;
    double number = 0;
    // The result code is not looked at: when no number can be read, as in "()a.wav", NUMBER keeps
    // its 0 and the file is still "a.wav".
    std::from_chars(name.data() + 1, name.data() + close, number);
    return Play2Name{number, name.substr(close + 1)};
}

// False means that the backend did not take the sound, and playDwave then loads it into the bank
// itself. The "(n)" number has an effect only on this path; the bank's playChannel is not given
// it.
bool playThroughBackend(EngineState& s, int channel, const Play2Name& name, DwaveMode mode) {
    if (!soundBackendPresent(s)) return false;
    auto bytes = readSoundResource(s, name.file);
    if (!bytes || !backendOpen(s, channel, *bytes, soundFileKindOfName(name.file), std::string(name.file))) return false;
    // Channel 0 follows the voice volume and every other channel follows the effect volume, the
    // same split that `voicevol` and `sevol` make.
    const int attenuation = channel == 0 ? s.sound.voiceAttenuation : s.sound.seAttenuation;
    // Set between opening and playing, so that the sound already has its level when it starts.
    backendVolume(s, channel, millibelsOfAttenuation(attenuation));
    if (mode != DwaveMode::LoadOnly) backendPlay(s, channel, mode == DwaveMode::Loop, name.number);
    return true;
}

struct ChannelAndFile {
    int channel;
    std::string file;
};

// Reads in script order: channel, comma, file name. The reads are separate statements because each
// one moves the script position.
ChannelAndFile readChannelAndFile(EngineState& s) {
    const int channel = readIntegerExpression(s);
    readComma(s);
    return {channel, readStringExpression(s)};
}

void cmdDwave(EngineState& s) {
    auto [channel, file] = readChannelAndFile(s);
    playDwave(s, channel, file, DwaveMode::Once);
}

void cmdDwaveloop(EngineState& s) {
    auto [channel, file] = readChannelAndFile(s);
    playDwave(s, channel, file, DwaveMode::Loop);
}

void cmdDwaveload(EngineState& s) {
    auto [channel, file] = readChannelAndFile(s);
    playDwave(s, channel, file, DwaveMode::LoadOnly);
}

// Starts what `dwaveload` or an earlier play left on the channel. The onBackend flag decides which
// side holds the sound, and the channel is checked first because it indexes that array.
void playLoaded(EngineState& s, bool loop, std::string_view command) {
    const int channel = readIntegerExpression(s);
    if (!isSoundChannel(channel, command)) return;
    if (s.sound.backend.onBackend[channel]) backendPlay(s, channel, loop);
    else playChannel(s, channel, loop);
}

void cmdDwaveplay(EngineState& s) { playLoaded(s, false, "dwaveplay"); }
void cmdDwaveplayloop(EngineState& s) { playLoaded(s, true, "dwaveplayloop"); }

void cmdDwavestop(EngineState& s) {
    const int channel = readIntegerExpression(s);
    if (isSoundChannel(channel, "dwavestop")) releaseChannel(s, channel);
}

// The two flags of playWave are looping and stopping at a click; the `v` shorthand is the caller
// that passes true for the second.
void cmdWave(EngineState& s) { playWave(s, readStringExpression(s), false, false); }
void cmdWaveloop(EngineState& s) { playWave(s, readStringExpression(s), true, false); }
void cmdWavestop(EngineState& s) { stopWave(s); }

// Turns a script volume into an attenuation: 100 gives 0 (full), 70 gives 30, 0 gives 100
// (silent).
int readVolumeAttenuation(EngineState& s) {
    const int volume = readIntegerExpression(s);
    if (volume < 0 || volume > 100) scriptError("エラー", "ボリュームは０～１００です。");
    return 100 - volume;
}

// The new attenuation takes effect at once on the loaded channels FIRST..LAST
// (and on their backend channels), and at every later play.
void applyAttenuation(EngineState& s, int first, int last, int attenuation) {
    for (int channel = first; channel <= last; ++channel) {
        setChannelAttenuation(s, channel, attenuation);
        if (s.sound.backend.onBackend[channel]) backendVolume(s, channel, millibelsOfAttenuation(attenuation));
    }
}

void cmdVoicevol(EngineState& s) {
    s.sound.voiceAttenuation = readVolumeAttenuation(s);
    // Comes before applyAttenuation, so that whatever is brought up to date here still finds the
    // old attenuation on the channel.
    catchUpSound(s);
    applyAttenuation(s, 0, 0, s.sound.voiceAttenuation);
    logVolumeEvent("voice", s.sound.voiceAttenuation);
}

void cmdSevol(EngineState& s) {
    s.sound.seAttenuation = readVolumeAttenuation(s);
    catchUpSound(s);
    // Covers channels 1 to 197, so it also replaces a level that `chvol` gave one of them earlier.
    applyAttenuation(s, 1, kLastEffectChannel, s.sound.seAttenuation);
    logVolumeEvent("se", s.sound.seAttenuation);
}

// A volume the device would refuse (above 100, below -1) changes nothing.
void cmdChvol(EngineState& s) {
    // Both arguments are read before the channel is judged, so that the script position is past
    // the whole command even when it is then ignored.
    const int channel = readIntegerExpression(s);
    readComma(s);
    const int volume = readIntegerExpression(s);
    if (!isSoundChannel(channel, "chvol")) return;
    // -1 is not a volume but a request to empty the channel, so it has to be handled before the
    // range test below.
    if (volume == -1) return releaseChannel(s, channel);
    if (volume < -1 || volume > 100) return;
    catchUpSound(s);
    // Changes this one channel and leaves voiceAttenuation and seAttenuation alone, so
    // `getvoicevol` and `getsevol` do not report it.
    applyAttenuation(s, channel, channel, 100 - volume);
    logVolumeEvent("channel", 100 - volume, channel);
}

// Gives the script back its own scale: `voicevol 70` is kept as 30 and read back as 100 - 30 = 70.
// The '%' is tested before the destination is read, so that another kind of variable gets the
// command's own message.
void storeVolume(EngineState& s, int attenuation, const char* notVariable) {
    skipBlanks(s);
    if (s.script.current() != '%') scriptError("構文エラー", notVariable);
    const Destination d = readDestination(s, "構文エラー", notVariable);
    storeNumber(s, d, 100 - attenuation);
}

void cmdGetvoicevol(EngineState& s) {
    storeVolume(s, s.sound.voiceAttenuation, "getvoicevolの第一引数は数字変数です。");
}
void cmdGetsevol(EngineState& s) { storeVolume(s, s.sound.seAttenuation, "getsevolの第一引数は数字変数です。"); }

void cmdDsound(EngineState& s) { ensureSoundDevice(s); }
// This flag and the one of `mode_wave_demo` last until the resetPerRun hook clears them.
void cmdNodv(EngineState& s) { s.sound.noVoiceError = true; }
void cmdModeWaveDemo(EngineState& s) { s.sound.playDuringSkip = true; }
// Accepted without any effect; no argument is read.
void cmdVoltest(EngineState&) {}
void cmdSoundpressplgin(EngineState& s) { registerSoundPress(s, readStringExpression(s)); }

// `defvoicevol` and `defsevol` share the functions of `voicevol` and `sevol`, so they too act on
// loaded channels at once.
const CommandSpec kSoundCommands[] = {
    {"dwave", cmdDwave},
    {"dwaveloop", cmdDwaveloop},
    {"dwaveload", cmdDwaveload},
    {"dwaveplay", cmdDwaveplay},
    {"dwaveplayloop", cmdDwaveplayloop},
    {"dwavestop", cmdDwavestop},
    {"wave", cmdWave},
    {"waveloop", cmdWaveloop},
    {"wavestop", cmdWavestop},
    {"voicevol", cmdVoicevol},
    {"defvoicevol", cmdVoicevol},
    {"sevol", cmdSevol},
    {"defsevol", cmdSevol},
    {"chvol", cmdChvol},
    {"getvoicevol", cmdGetvoicevol},
    {"getsevol", cmdGetsevol},
    {"dsound", cmdDsound},
    {"nodv", cmdNodv},
    {"mode_wave_demo", cmdModeWaveDemo},
    {"voltest", cmdVoltest},
    {"soundpressplgin", cmdSoundpressplgin},
};

// `v` plays on the wave player and stops at a click; `dv` is `dwave` on
// channel 0; `mv` belongs to the music player.
void playVoiceShorthand(EngineState& s, VoiceShorthand kind, const std::string& file) {
    switch (kind) {
        case VoiceShorthand::Wave: return playWave(s, file, false, true);
        case VoiceShorthand::DirectSound: return playDwave(s, 0, file, DwaveMode::Once);
        // The cut counts on 6 characters in front and 4 behind: "voice\ab.mp3" has 12, so
        // substr(6, 2) leaves "ab" and the message names "mvab".
        case VoiceShorthand::Mp3: {
            // "voice\NAME.mp3" back to the command's own name for the message.
            const std::string name = "mv" + file.substr(6, file.size() - 10);
            scriptError("命令エラー", "unimplemented command: " + name);
        }
    }
}

// Adds FN behind what HOOK already does. The earlier hook is moved into the new closure and runs
// first, so hooks run in the order they were installed; an empty one is skipped.
template <typename Hook, typename Fn>
void chain(Hook& hook, Fn fn) {
    hook = [previous = std::move(hook), fn](EngineState& state) {
        if (previous) previous(state);
        fn(state);
    };
}

}  // namespace

void playDwave(EngineState& s, int channel, std::string_view given, DwaveMode mode) {
    if (!isSoundChannel(channel, "dwave")) return;
    // Done before the name is looked at, which is why an empty name works as a stop, and why a
    // sound held back by skip mode still ends the old one.
    releaseChannel(s, channel);
    if (given.empty() || !newSoundsAllowed(s)) return;
    auto name = splitPlay2Number(given);
    // A '(' that is never closed ends the command without a message; the channel is already empty
    // by then.
    if (!name) return;
    if (playThroughBackend(s, channel, *name, mode)) return;
    auto file = openSoundFile(s, name->file, SoundUse::Channel);
    // Returns to here only when load errors are suppressed; the script then goes on with the
    // channel empty.
    if (!file) return reportSoundNotOpened(s, name->file);
    if (!loadChannel(s, channel, file->bytes, file->kind, std::string(name->file)))
        return reportSoundNotOpened(s, name->file);
    // After LoadOnly the sound stays on the channel until `dwaveplay` or `dwaveplayloop` starts
    // it.
    if (mode != DwaveMode::LoadOnly) playChannel(s, channel, mode == DwaveMode::Loop);
}

// Channel 10 is an ordinary effect channel: system voices follow `sevol`, and a `dwave` on 10 cuts
// them off, as they do to it.
void playSystemVoice(EngineState& s, const std::string& file, bool loop) {
    playDwave(s, kSystemVoiceChannel, file, loop ? DwaveMode::Loop : DwaveMode::Once);
}

void playSpriteStringSound(EngineState& s, int channel, const std::string& file) {
    playDwave(s, channel, file, DwaveMode::Once);
}

void turnSoundOn(EngineState& s) { setSoundOn(s, true); }
void turnSoundOff(EngineState& s) { setSoundOn(s, false); }

CommandList soundCommands() { return kSoundCommands; }

void installSoundHooks(EngineState& s) {
    EngineHooks& h = s.hooks;
    chain(h.startDevices, [](EngineState& state) {
        ensureSoundDevice(state);
        detectSoundBackend(state);
    });
    // Clears the definition-block settings only; volumes, loaded channels and the menu's switch
    // stay as they are.
    chain(h.resetPerRun, [](EngineState& state) { state.sound.resetPerRun(); });
    chain(h.resetPerGame, [](EngineState& state) { stopAllSounds(state, true); });
    chain(h.stopAllSound, [](EngineState& state) { stopAllSounds(state, true); });
    chain(h.windowTimer, soundHousekeeping);
    chain(h.clickStopsVoice, stopWaveOnClick);
    chain(h.closeDevices, closeSoundDevice);
    // Written out because chain drops results, and here the answers must be joined with "or".
    // Voices are channel 0 and the wave player; a system voice on channel 10 does not count.
    h.voicePlaying = [previous = std::move(h.voicePlaying)](EngineState& state) {
        catchUpSound(state);
        return (previous && previous(state)) || isChannelPlaying(state, 0) || isWavePlaying(state);
    };
    // This hook and the next two are replaced, not chained, so that one request plays one sound.
    h.playVoice = playVoiceShorthand;
    // The wrapper is needed because the default value of LOOP is not part of the function's type.
    h.playSystemVoice = [](EngineState& state, const std::string& file) { playSystemVoice(state, file); };
    h.playSpriteStringSound = playSpriteStringSound;
    // Returns whether the id was one of its two, so a foreign id is reported as not handled.
    h.menuCommands.push_back([](EngineState& state, int id) {
        if (id == kMenuSoundOn) turnSoundOn(state);
        else if (id == kMenuSoundOff) turnSoundOff(state);
        else return false;
        return true;
    });
}
