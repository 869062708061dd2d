// The sound output: a stream of 44100 Hz stereo 16-bit frames pulled from one
// source, the program's mixer.  Two devices: SDL's (the source is pulled on
// SDL's audio thread) and the null device (the source is pulled on the
// caller's thread, as far as a clock says, when catchUp is called).  The null
// device runs headless on the virtual clock, and stands in for SDL's when
// there is no audio device or it goes away, so that sounds still end.
#pragma once

#include <cstdint>
#include <functional>
#include <memory>
#include <string>

namespace platform {

constexpr int kAudioRate = 44100;
constexpr int kAudioChannels = 2;
constexpr int kAudioPeriodFrames = 1024;

class AudioSource {
public:
    virtual ~AudioSource() = default;
    // Fills FRAMES (at most kAudioPeriodFrames) interleaved stereo frames.
    // On SDL's device this runs on the audio thread: it must not allocate,
    // free, open files or wait.
    virtual void render(std::int16_t* out, int frames) = 0;
    // Moves time on by FRAMES without producing output (nobody listens).
    virtual void skip(std::uint64_t frames) = 0;
};

class AudioDevice {
public:
    virtual ~AudioDevice() = default;
    // Begins pulling from SOURCE, which must outlive the device or close().
    virtual void start(AudioSource& source) = 0;
    // Brings the output up to the present: the null device pulls the frames
    // due since the last call; SDL's checks that its device is still there.
    virtual void catchUp() = 0;
    // The same, but no further than the clock time NOW (a device on a real
    // clock just catches up).
    virtual void catchUpTo(std::uint32_t now) { catchUp(); }
    // True when the source is pulled only inside catchUp on the caller's
    // thread, so that the caller may touch the source's state directly.
    virtual bool pullsOnCaller() const = 0;
    // Stops pulling (the output file is completed, up to the last catchUp);
    // idempotent.
    virtual void close() = 0;
};

using AudioClock = std::function<std::uint32_t()>;

// OUT_FILE, when not empty, receives everything pulled as a WAV file (PCM,
// 16-bit, 44100 Hz, stereo); without it time is only skipped.
std::unique_ptr<AudioDevice> makeNullAudioDevice(AudioClock clock, const std::string& outFile = {});
// SDL's default device (SDL_AUDIODRIVER honoured); without one, a null device
// on CLOCK, with one warning on stderr.
std::unique_ptr<AudioDevice> makeSdlAudioDevice(AudioClock clock);

}  // namespace platform
