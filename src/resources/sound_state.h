// The sound record: the bank of 200 channels, the wave player, the built-in
// channel backend, the volume settings and the sound-press registrations.
// Each channel holds one whole decoded sound as a voice of the mixer.
#pragma once

#include <array>
#include <functional>
#include <memory>
#include <string>
#include <vector>

#include "platform/audio_device.h"
#include "resources/mixer.h"

struct EngineState;

constexpr int kSoundChannels = 200;
constexpr int kLastEffectChannel = 197;    // 1..197: `dwave` effects; 0: voice
constexpr int kLastReleasedByTick = 196;   // the timer releases finished one-shots up to here
constexpr int kSystemVoiceChannel = 10;
constexpr int kMaxSoundPressPlugins = 50;
constexpr int kSilentAttenuation = 100;

struct SoundChannel {
    MixVoice* voice = nullptr;  // the loaded sound; nullptr: nothing loaded
    bool loop = false;          // the last play request looped
    bool playing = false;       // a play was asked for and not yet found finished
    bool endLogged = false;
    int attenuation = 0;
    std::string file;  // the name as the script gave it, for the event log
};

// The built-in stand-in for an external channel backend: its own 200
// channels on the same mixer.
struct SoundBackend {
    int version = 0;  // 0: none; 1: only the channels it opened; 2: all channels
    std::array<SoundChannel, kSoundChannels> channels;
    std::array<bool, kSoundChannels> onBackend{};  // the bank's channel is played by the backend
};

struct WavePlayer {
    MixVoice* voice = nullptr;
    bool loop = false;
    bool stopsOnClick = false;  // started by the `v` shorthand
    bool endLogged = false;
    std::string file;
};

struct SoundState {
    SoundState() = default;
    SoundState(const SoundState&) = delete;
    SoundState& operator=(const SoundState&) = delete;
    ~SoundState();

    // Attenuations 0 (full) .. 100 (silent).
    int voiceAttenuation = 0;  // channel 0
    int seAttenuation = 0;     // channels 1..197 (the music volume is the music record's)
    bool soundOn = true;  // the window menu's switch

    // Definition-block settings.
    bool playDuringSkip = false;  // `mode_wave_demo`
    bool noVoiceError = false;    // `nodv`
    std::vector<std::string> soundPressPlugins;  // "ext|path", lower-cased

    std::array<SoundChannel, kSoundChannels> channels;
    WavePlayer wave;
    SoundBackend backend;
    bool skipWasOn = false;  // for the voice that stops when skipping starts

    // Created on first use (start-up, `dsound`, or the first sound).
    std::unique_ptr<Mixer> mixer;
    std::unique_ptr<platform::AudioDevice> device;
    // Runs before every catch-up of the device: what is timed on the
    // virtual clock (the music passes) brings the mix up to its own moments.
    std::function<void(EngineState&)> beforeCatchUp;

    void resetPerRun() {
        playDuringSkip = false;
        noVoiceError = false;
        soundPressPlugins.clear();
    }
    // Ends the output: the device stops pulling; the voices go.
    void closeDevice();
};
