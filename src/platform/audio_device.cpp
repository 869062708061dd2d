/*
 * Provides two audio devices that pull samples from an AudioSource. The null device is driven by a
 * clock: each catchUp() works out how many frames are due since start() and either skips them or
 * renders them into a WAV file. The SDL device lets SDL's audio thread pull through a callback. If
 * SDL can't open a device or the device stops, it creates a null device on the same clock and
 * passes later calls on to it. Closing is safe to repeat, and both destructors do it.
 */
#include "platform/audio_device.h"

#include <SDL.h>

#include <array>
#include <cstdio>
#include <cstring>

#include "platform/files.h"

namespace platform {
namespace {

// A WAV file written as it grows; the sizes in its header are filled in at
// the end.
class WavFileWriter {
public:
    bool open(const std::string& path) {
        if (!file_.open(path, "wb")) return false;
        // Reserves the 44 bytes of the header with zeros, so samples can follow at once; finish()
        // comes back to fill them in.
        std::array<std::uint8_t, 44> header{};
        return file_.write(header.data(), header.size());
    }
    bool isOpen() const { return file_.isOpen(); }
    void write(const std::int16_t* samples, size_t count) {
        if (!file_.isOpen() || failed_) return;
        if (!file_.write(samples, count * sizeof(std::int16_t))) {
            // Stops further writes, so the message appears once and not for every block.
            failed_ = true;
            std::fprintf(stderr, "quillorn: cannot write the audio output file\n");
        }
        dataBytes_ += count * sizeof(std::int16_t);
    }
    void finish() {
        if (!file_.isOpen()) return;
        // The size fields have 32 bits, and the RIFF size is 36 more than the data size. The limit
        // leaves room for that: 0xFFFFFFD3 + 36 is 0xFFFFFFF7.
        const std::uint32_t data = dataBytes_ > 0xFFFFFFD3u ? 0xFFFFFFD3u : static_cast<std::uint32_t>(dataBytes_);
        std::array<std::uint8_t, 44> h{};
        // WAV numbers are little-endian whatever the machine: 0x12345678 is stored as 78 56 34 12.
        auto put32 = [&](size_t at, std::uint32_t v) {
            for (int i = 0; i < 4; ++i) h[at + i] = static_cast<std::uint8_t>(v >> (8 * i));
        };
        auto put16 = [&](size_t at, std::uint16_t v) {
            h[at] = static_cast<std::uint8_t>(v);
            h[at + 1] = static_cast<std::uint8_t>(v >> 8);
        };
        std::memcpy(&h[0], "RIFF", 4);
        put32(4, 36 + data);
        std::memcpy(&h[8], "WAVEfmt ", 8);
        // A format block of 16 bytes, uncompressed PCM, with 16-bit samples; hence the factor 2 in
        // the byte counts.
        put32(16, 16);
        put16(20, 1);
        put16(22, kAudioChannels);
        put32(24, kAudioRate);
        put32(28, kAudioRate * kAudioChannels * 2);
        put16(32, kAudioChannels * 2);
        put16(34, 16);
        std::memcpy(&h[36], "data", 4);
        put32(40, data);
        if (!file_.seek(0) || !file_.write(h.data(), h.size()) || !file_.close())
            std::fprintf(stderr, "quillorn: cannot write the audio output file\n");
    }

private:
    File file_;
    std::uint64_t dataBytes_ = 0;
    bool failed_ = false;
};

class NullAudioDevice final : public AudioDevice {
public:
    NullAudioDevice(AudioClock clock, const std::string& outFile) : clock_(std::move(clock)) {
        // A file that can't be opened costs a message, not the device.
        if (!outFile.empty() && !out_.open(outFile))
            std::fprintf(stderr, "quillorn: cannot write the audio output file %s\n", outFile.c_str());
    }
    ~NullAudioDevice() override { close(); }

    void start(AudioSource& source) override {
        source_ = &source;
        // Time counts from here, so the clock's value before the start adds no frames.
        last_ = clock_();
    }

    void catchUp() override { catchUpTo(clock_()); }

    // Time only moves forward: a clock read that went back adds nothing.
    void catchUpTo(std::uint32_t now) override {
        if (!source_) return;
        // The unsigned difference read as signed survives the clock wrapping round: from
        // 0xFFFFFFFB to 5 is 10 ms. A step back comes out negative and is ignored.
        const std::int32_t delta = static_cast<std::int32_t>(now - last_);
        if (delta > 0) {
            elapsedMs_ += static_cast<std::uint64_t>(delta);
            last_ = now;
        }
        // Worked out from the total time, so rounding doesn't add up over many calls. At 44100
        // frames a second, ten calls 1 ms apart give 441 frames, not ten times 44.
        const std::uint64_t due = elapsedMs_ * kAudioRate / 1000;
        if (due <= pulled_) return;
        std::uint64_t frames = due - pulled_;
        pulled_ = due;
        // Without a file nobody needs the samples, but the source still has to move on by the same
        // number of frames.
        if (!out_.isOpen()) {
            source_->skip(frames);
            return;
        }
        while (frames > 0) {
            // The buffer holds one period, so longer gaps are rendered in pieces.
            const int n = frames > kAudioPeriodFrames ? kAudioPeriodFrames : static_cast<int>(frames);
            source_->render(buffer_.data(), n);
            out_.write(buffer_.data(), static_cast<size_t>(n) * kAudioChannels);
            frames -= n;
        }
    }

    bool pullsOnCaller() const override { return true; }

    void close() override {
        if (closed_) return;
        closed_ = true;
        // Makes a later catchUp() do nothing.
        source_ = nullptr;
        out_.finish();
    }

private:
    AudioClock clock_;
    AudioSource* source_ = nullptr;
    WavFileWriter out_;
    std::uint32_t last_ = 0;
    std::uint64_t elapsedMs_ = 0;
    std::uint64_t pulled_ = 0;
    bool closed_ = false;
    std::array<std::int16_t, kAudioPeriodFrames * kAudioChannels> buffer_{};
};

// SDL's device; when it cannot be opened, or stops (unplugged), a null
// device on the same clock takes over from that moment.
class SdlAudioDevice final : public AudioDevice {
public:
    explicit SdlAudioDevice(AudioClock clock) : clock_(std::move(clock)) {
        if (SDL_InitSubSystem(SDL_INIT_AUDIO) != 0) {
            // subsystem_ stays false here, so close() won't quit a subsystem that was never
            // started.
            fallBack(SDL_GetError());
            return;
        }
        subsystem_ = true;
        SDL_AudioSpec want{};
        want.freq = kAudioRate;
        want.format = AUDIO_S16SYS;
        want.channels = kAudioChannels;
        want.samples = kAudioPeriodFrames;
        want.callback = &SdlAudioDevice::callback;
        want.userdata = this;
        SDL_AudioSpec have{};
        // With no changes allowed, SDL converts to the wanted format itself, so the obtained
        // format needs no check.
        device_ = SDL_OpenAudioDevice(nullptr, 0, &want, &have, 0);
        if (!device_) fallBack(SDL_GetError());
    }
    ~SdlAudioDevice() override { close(); }

    void start(AudioSource& source) override {
        // SDL opens devices paused, so the source is in place before the callback first runs.
        source_ = &source;
        if (silent_) silent_->start(source);
        else SDL_PauseAudioDevice(device_, 0);
    }

    void catchUp() override {
        if (device_ && SDL_GetAudioDeviceStatus(device_) == SDL_AUDIO_STOPPED) {
            SDL_CloseAudioDevice(device_);  // joins the audio thread
            device_ = 0;
            fallBack("the audio device went away");
            // The null device counts from now, so time already played isn't pulled again. If
            // start() hasn't been called yet, it will start the null device later.
            if (source_) silent_->start(*source_);
        }
        if (silent_) silent_->catchUp();
    }

    // Can change from false to true during a run, when catchUp() falls back.
    bool pullsOnCaller() const override { return silent_ != nullptr; }

    void close() override {
        // Closing waits for the callback to end, so it has to come before source_ is cleared.
        if (device_) SDL_CloseAudioDevice(device_);
        device_ = 0;
        if (silent_) silent_->close();
        if (subsystem_) SDL_QuitSubSystem(SDL_INIT_AUDIO);
        subsystem_ = false;
        source_ = nullptr;
    }

private:
    static void callback(void* self, Uint8* stream, int bytes) {
        auto* device = static_cast<SdlAudioDevice*>(self);
        auto* out = reinterpret_cast<std::int16_t*>(stream);
        // SDL counts bytes, the source counts frames of one 2-byte sample per channel.
        int frames = bytes / (kAudioChannels * 2);
        while (frames > 0) {
            const int n = frames > kAudioPeriodFrames ? kAudioPeriodFrames : frames;
            // SDL plays whatever the buffer holds, so without a source it has to be filled with
            // silence.
            if (device->source_) device->source_->render(out, n);
            else std::memset(out, 0, static_cast<size_t>(n) * kAudioChannels * 2);
            out += n * kAudioChannels;
            frames -= n;
        }
    }

    // Creates the null device without starting it; that is left to start() or catchUp(). The clock
    // is copied, not moved.
    void fallBack(const char* why) {
        std::fprintf(stderr, "quillorn: no sound: %s\n", why);
        silent_ = makeNullAudioDevice(clock_);
    }

    AudioClock clock_;
    SDL_AudioDeviceID device_ = 0;
    bool subsystem_ = false;
    AudioSource* source_ = nullptr;
    std::unique_ptr<AudioDevice> silent_;
};

}  // namespace

std::unique_ptr<AudioDevice> makeNullAudioDevice(AudioClock clock, const std::string& outFile) {
    return std::make_unique<NullAudioDevice>(std::move(clock), outFile);
}

std::unique_ptr<AudioDevice> makeSdlAudioDevice(AudioClock clock) {
    return std::make_unique<SdlAudioDevice>(std::move(clock));
}

}  // namespace platform
