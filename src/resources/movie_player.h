// The movie player: one for every movie command.  libavformat demuxes and
// libavcodec decodes on a thread of the player, which fills a bounded queue
// of pictures (already converted by libswscale to 24-bit blue-green-red at
// the size they are shown at) and a bounded ring of sound at the mixer's
// format (libswresample).  The interpreter thread takes the picture that is
// due at a movie time; the audio thread reads the sound through the mixer.
//
// The bytes come from a byte range of one file (a plain file, or an entry
// stored in an archive), read in place through our own AVIOContext.
// Stopping never waits on the thread for long: a full queue is woken and a
// blocked read is interrupted.
#pragma once

#include <cstdint>
#include <filesystem>
#include <memory>
#include <optional>
#include <string>
#include <vector>

#include "platform/audio_device.h"

// The largest picture the player decodes; a bigger one is a failure.
constexpr int kMaxMovieSide = 8192;

struct MovieSource {
    std::filesystem::path path;
    std::uint64_t offset = 0;
    std::uint64_t size = 0;  // bytes from OFFSET; 0: to the end of the file
};

// One picture: top-down rows of WIDTH * 3 bytes, blue, green, red.
struct MovieFrame {
    std::int64_t timeMs = 0;
    int width = 0, height = 0;
    std::vector<std::uint8_t> pixels;
};

enum class MovieOpenFailure { None, CannotOpen, NoVideo, TooLarge };

// The movie time at which pictures are shown: the sound leads while it plays
// (what the device took, less the one period still to be heard); a sound
// that lags the clock by more than half a second (a stream that ended early
// or stalled) hands over to the clock.  BYCLOCK: ms since the start.
std::int64_t pictureClock(std::int64_t byClock, std::optional<std::int64_t> bySound);

class MoviePlayer final : public platform::AudioSource {
public:
    struct Opened;
    // Opens SOURCE; pictures are scaled to WIDTH x HEIGHT.  Nothing (with the
    // failure and FFmpeg's text of it) when it is not a movie we can show.
    static std::unique_ptr<MoviePlayer> open(const MovieSource& source, int width, int height,
                                             MovieOpenFailure& failure, std::string& errorText);
    ~MoviePlayer() override;
    MoviePlayer(const MoviePlayer&) = delete;
    MoviePlayer& operator=(const MoviePlayer&) = delete;

    bool hasAudio() const;
    // Starts the decoding thread.
    void start();
    // The newest picture due at movie time T, when it is newer than the last
    // one taken; the pictures before it are dropped.  With WAIT (a run on the
    // virtual clock), waits until the thread has decoded up to T or the end.
    bool takeFrameDue(std::int64_t t, bool wait, MovieFrame& out);
    // True at movie time T when the thread reached the end of the file, every
    // picture has been taken and the last one has had its time (with WAIT,
    // waits until that can be told).
    bool finished(std::int64_t t, bool wait);
    // Back to the start: a seek to 0 and the decoders flushed.
    void rewind();
    // Ends the thread; idempotent.
    void stop();
    // The gain of the sound (1: full).
    void setGain(float gain);
    // Frames of sound the mixer has taken.
    std::uint64_t audioFramesPlayed() const;
    // The movie time the sound has reached since the start or the last
    // rewind; nothing for a movie without sound.
    std::optional<std::int64_t> soundClockMs() const;
    // On the virtual clock: waits until a little sound lies ready for the mix
    // (or the end, or the picture queue is full).
    void waitForSound();

    // The sound, pulled by the mixer (audio thread).
    void render(std::int16_t* out, int frames) override;
    void skip(std::uint64_t frames) override;

private:
    struct Impl;
    explicit MoviePlayer(std::unique_ptr<Impl> impl);
    std::unique_ptr<Impl> impl_;
};
