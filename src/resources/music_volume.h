// The music volume and its fades, shared by the music players: the setter
// that every BGM follows, the fade loops of the interpreter thread, and the
// "music" lines of the event log.
#pragma once

#include <cstdint>
#include <functional>
#include <optional>
#include <string>
#include <string_view>

#include "platform/files.h"
#include "resources/music_stream.h"

struct EngineState;
class MixVoice;
enum class MixGroup : std::uint8_t;

// Stores the music attenuation and applies it to every BGM (the BGM
// player, the two-part channels, a backend BGM); a voice playing as music
// keeps the voice volume; a playing movie follows.  Logged as a "volume"
// line of kind "music".  BYMUSICPASS: from the music thread's ducking.
void setMusicAttenuation(EngineState& s, int attenuation, bool byMusicPass = false);

// The player confirmed quitting: fades end early.
bool musicClosing(const EngineState& s);

// Skip mode or the skip key: fade times are divided by 8.
int fadeTimeNow(const EngineState& s, int ms);

// The steps of a fade loop: one attenuation step per interval, towards the
// target; a step that overran its interval doubles both.
class FadeSteps {
public:
    // FROM..TO are attenuations; the interval is MS / (100 - a), a being the
    // louder end, and 10 ms when that end is silent or MS is 0.
    FadeSteps(int from, int to, int ms);
    bool done() const { return value_ == to_; }
    int value() const { return value_; }
    std::uint32_t interval() const { return interval_; }
    // The next value, clamped to the target.
    int step();
    // After a step: its work (setting the volume, handling messages) took
    // ELAPSED ms; more than the interval is an overrun.
    void afterStep(std::uint32_t elapsed);

private:
    int value_, to_;
    int size_ = 1;
    std::uint32_t interval_;
};

// Runs a fade on the interpreter thread: APPLY with each value, messages
// handled while waiting for the next step; ends early when closing or when a
// request (quit, reset, load) ends waits.  MS is used as given.
void runFade(EngineState& s, int from, int to, int ms, const std::function<void(int)>& apply);

// The "music" line: PLAYER, ACTION, the file (or the CD track when TRACK).
void logMusicEvent(std::string_view player, std::string_view action, const std::string& file,
                   std::optional<int> track = std::nullopt);
void logMusicFade(std::string_view player, const std::string& file, int from, int to, int ms,
                  std::optional<int> track = std::nullopt);

// The bytes of a music file the script names, or the load error: nothing
// when not found and `noloaderror` is on.
std::optional<platform::Bytes> readMusicFile(EngineState& s, std::string_view name);
// "ファイル%sを開けません。" (caption "ロードエラー") unless `noloaderror`.
void reportMusicNotOpened(EngineState& s, std::string_view name);

struct MusicVoice;

// Plays the bytes on a streaming voice of the mixer, into PLAYER (which
// must be stopped); false when they are not music it can decode.  GAIN is
// the voice's own; music voices also follow the music volume.
bool startMusicVoice(EngineState& s, MusicVoice& player, const std::string& file, platform::Bytes bytes, bool loop,
                     MixGroup group, float gain);
// Stops and lets go of the player's voice (nothing when idle).
void stopMusicVoice(EngineState& s, MusicVoice& player);
// The timer: true once, when a one-shot has played to its end (it is let
// go); PLAYER's restarted loops are logged as "loop".
bool musicVoiceEnded(EngineState& s, MusicVoice& player, std::string_view name, std::optional<int> track = std::nullopt);
