// The program's own mixer: voices, each holding a whole sound as 44100 Hz
// 16-bit frames, mono or stereo (mono plays at its full level on both sides),
// summed in float and saturated into the device's stereo output.
//
// Two threads meet here.  The interpreter thread makes voices, asks them to
// play, changes their gain and releases them; the audio thread (inside
// render) mixes.  They share only a lock-free command queue towards the audio
// thread, a queue of released voices back from it, and a few atomics in each
// voice, so that the audio thread never allocates, frees or waits.  A voice
// is freed on the interpreter thread once the audio thread has handed it back.
#pragma once

#include <array>
#include <atomic>
#include <cstddef>
#include <cstdint>
#include <vector>

#include "platform/audio_device.h"

// Gain of an attenuation in hundredths of a decibel (0: full, -10000 or less: silent).
float gainOfMillibels(int millibels);

// A single-producer single-consumer ring of N - 1 entries.
template <typename T, size_t N>
class SpscRing {
public:
    bool push(const T& value) {
        const size_t head = head_.load(std::memory_order_relaxed);
        const size_t next = (head + 1) % N;
        if (next == tail_.load(std::memory_order_acquire)) return false;
        items_[head] = value;
        head_.store(next, std::memory_order_release);
        return true;
    }
    bool pop(T& value) {
        const size_t tail = tail_.load(std::memory_order_relaxed);
        if (tail == head_.load(std::memory_order_acquire)) return false;
        value = items_[tail];
        tail_.store((tail + 1) % N, std::memory_order_release);
        return true;
    }

private:
    std::array<T, N> items_{};
    std::atomic<size_t> head_{0};
    std::atomic<size_t> tail_{0};
};

// A whole sound at the mixer's rate: CHANNELS 1 or 2, interleaved.
struct MixSound {
    int channels = 2;
    std::vector<std::int16_t> samples;
};

class MixVoice {
public:
    explicit MixVoice(MixSound sound)
        : channels_(sound.channels == 1 ? 1 : 2), samples_(std::move(sound.samples)) {}
    std::uint64_t frameCount() const { return samples_.size() / static_cast<size_t>(channels_); }

private:
    friend class Mixer;
    const int channels_;
    const std::vector<std::int16_t> samples_;  // mono, or interleaved left, right
    // Written by the interpreter thread, read by the audio thread.
    std::atomic<float> targetGain_{1.0f};
    // The serial of the latest play request, and of the play that reached
    // its end: equal when the voice has finished.
    std::uint32_t requestedSerial_ = 0;  // interpreter thread only
    std::atomic<std::uint32_t> endedSerial_{0};
    // Audio thread only.
    std::uint64_t position_ = 0;
    std::uint64_t loopStart_ = 0;
    bool looping_ = false;
    bool active_ = false;
    std::uint32_t playingSerial_ = 0;
    float gain_ = 1.0f;
    // A fade in decibels: millibels from..to over fadeTotal_ frames.
    int fadeFrom_ = 0, fadeTo_ = 0;
    std::uint64_t fadeTotal_ = 0, fadeDone_ = 0;
};

class Mixer final : public platform::AudioSource {
public:
    static constexpr size_t kMaxActive = 1024;

    Mixer() = default;
    Mixer(const Mixer&) = delete;
    Mixer& operator=(const Mixer&) = delete;
    ~Mixer() override;

    // The device that pulls this mixer; needed to know whether commands may
    // be applied at once when the queue is full.
    void attach(platform::AudioDevice* device) { device_ = device; }

    // Interpreter thread.  A voice belongs to the caller until release().
    MixVoice* createVoice(MixSound sound);
    // Starts (or keeps going, from where it is) with LOOP; a loop goes back
    // to LOOPSTART frames.  The gain set before play() is used from the start.
    void play(MixVoice* voice, bool loop, std::uint64_t loopStart = 0);
    // Changes the gain, ramped over at most one period.
    void setGain(MixVoice* voice, float gain);
    // A fade from FROM to TO hundredths of a decibel over MS milliseconds.
    void fade(MixVoice* voice, int fromMillibels, int toMillibels, std::uint32_t ms);
    // True when the latest play request has reached its end (a one-shot).
    bool finished(const MixVoice* voice) const;
    // Stops the voice and gives it up; it is freed when the audio thread is done.
    void release(MixVoice* voice);
    // Frees the voices handed back; called on the interpreter thread.
    void collect();
    // A stream mixed over the voices at its own level (a movie's sound), or
    // none.  Once this returns, the audio thread no longer reads the old one.
    void setStream(platform::AudioSource* stream);

    // Audio thread (or the caller of a null device's catchUp).
    void render(std::int16_t* out, int frames) override;
    void skip(std::uint64_t frames) override;

private:
    struct Command {
        enum class Kind : std::uint8_t { Play, Release, Fade } kind = Kind::Play;
        MixVoice* voice = nullptr;
        bool loop = false;
        std::uint64_t loopStart = 0;
        std::uint32_t serial = 0;
        int fadeFrom = 0, fadeTo = 0;
        std::uint64_t fadeFrames = 0;
    };

    void send(const Command& command);
    void applyCommands();
    void apply(const Command& command);
    void deactivate(size_t index);
    void finishOneShot(MixVoice& voice);
    float blockGain(MixVoice& voice, int frames);
    void mixVoice(MixVoice& voice, float* accumulator, int frames, size_t index, bool& removed);

    platform::AudioDevice* device_ = nullptr;
    SpscRing<Command, 4096> commands_;
    SpscRing<MixVoice*, 4096> returned_;
    // Audio thread only.
    std::array<MixVoice*, kMaxActive> active_{};
    size_t activeCount_ = 0;
    std::array<float, platform::kAudioPeriodFrames * 2> accumulator_{};
    std::atomic<platform::AudioSource*> stream_{nullptr};
    std::atomic<bool> streamInUse_{false};
    std::array<std::int16_t, platform::kAudioPeriodFrames * 2> streamBlock_{};
};
