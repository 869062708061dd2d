/*
 * Mixes the active voices and one optional stream into 16-bit stereo blocks. Play, fade and
 * release requests travel as commands, which render() and skip() apply before they advance the
 * voices; a plain gain change goes through an atomic instead. A voice that runs out leaves the
 * active list and publishes the serial of its play, which finished() compares with the latest
 * request. A released voice comes back through returned_ and is deleted by collect(), so no voice
 * is freed while it is being mixed.
 */
#include "resources/mixer.h"

#include <algorithm>
#include <chrono>
#include <cmath>
#include <thread>

float gainOfMillibels(int millibels) {
    if (millibels <= -10000) return 0.0f;
    if (millibels >= 0) return 1.0f;
    // A ratio in hundredths of a decibel: -2000 is -20 dB, so the exponent is -1 and the gain 0.1.
    return static_cast<float>(std::pow(10.0, millibels / 2000.0));
}

Mixer::~Mixer() {
    // Pending releases must be applied first, as only then do their voices reach returned_ for
    // collect(). This does the audio thread's part of the work, so nothing may pull the mixer any
    // longer.
    applyCommands();
    collect();
}

MixVoice* Mixer::createVoice(MixSound sound) {
    collect();
    // Drops a half frame at the end of stereo data: 7 samples become 6, or 3 whole frames.
    if (sound.channels != 1) sound.samples.resize(sound.samples.size() & ~size_t{1});
    return new MixVoice(std::move(sound));
}

void Mixer::play(MixVoice* voice, bool loop, std::uint64_t loopStart) {
    Command c;
    c.kind = Command::Kind::Play;
    c.voice = voice;
    c.loop = loop;
    c.loopStart = loopStart;
    // The new serial differs from the ended one at once, so finished() turns false even before the
    // audio thread has seen the command.
    c.serial = ++voice->requestedSerial_;
    if (c.serial == 0) c.serial = voice->requestedSerial_ = 1;  // 0 means "never played"
    send(c);
}

void Mixer::setGain(MixVoice* voice, float gain) { voice->targetGain_.store(gain, std::memory_order_relaxed); }

void Mixer::fade(MixVoice* voice, int fromMillibels, int toMillibels, std::uint32_t ms) {
    // The target is set to the end of the fade as well, since blockGain() goes back to it when the
    // fade is over.
    voice->targetGain_.store(gainOfMillibels(toMillibels), std::memory_order_relaxed);
    Command c;
    c.kind = Command::Kind::Fade;
    c.voice = voice;
    c.fadeFrom = fromMillibels;
    c.fadeTo = toMillibels;
    c.fadeFrames = static_cast<std::uint64_t>(ms) * platform::kAudioRate / 1000;
    send(c);
}

bool Mixer::finished(const MixVoice* voice) const {
    return voice->requestedSerial_ != 0 &&
           voice->endedSerial_.load(std::memory_order_acquire) == voice->requestedSerial_;
}

void Mixer::release(MixVoice* voice) {
    if (!voice) return;
    Command c;
    c.kind = Command::Kind::Release;
    c.voice = voice;
    send(c);
}

void Mixer::collect() {
    MixVoice* voice = nullptr;
    while (returned_.pop(voice)) delete voice;
}

// A full queue means the audio thread is behind: wait a little for it, or,
// when nothing else pulls the mixer, apply the queue here.
void Mixer::send(const Command& command) {
    while (!commands_.push(command)) {
        if (!device_ || device_->pullsOnCaller()) applyCommands();
        else std::this_thread::sleep_for(std::chrono::milliseconds(1));
        collect();
    }
    // With no device attached nobody else may ever call render(), so the command takes effect
    // here.
    if (!device_) applyCommands();
}

void Mixer::applyCommands() {
    Command command;
    while (commands_.pop(command)) apply(command);
}

void Mixer::apply(const Command& c) {
    MixVoice& v = *c.voice;
    switch (c.kind) {
        case Command::Kind::Play:
            // A voice already playing keeps its position and gain; only its looping, loop start
            // and serial change.
            if (!v.active_) {
                if (activeCount_ == kMaxActive) {
                    // With the active table full the request counts as ended at once, so that
                    // finished() does not stay false for a voice that will never sound.
                    v.endedSerial_.store(c.serial, std::memory_order_release);
                    return;
                }
                v.active_ = true;
                v.gain_ = v.targetGain_.load(std::memory_order_relaxed);
                active_[activeCount_++] = &v;
            }
            v.looping_ = c.loop;
            // A loop start at or past the end becomes 0. This keeps loopStart_ below the length,
            // which the modulo in skip() needs to have a divisor above zero.
            v.loopStart_ = c.loopStart < v.frameCount() ? c.loopStart : 0;
            v.playingSerial_ = c.serial;
            break;
        case Command::Kind::Fade:
            v.fadeFrom_ = c.fadeFrom;
            v.fadeTo_ = c.fadeTo;
            v.fadeTotal_ = c.fadeFrames;
            v.fadeDone_ = 0;
            if (c.fadeFrames == 0) v.gain_ = gainOfMillibels(c.fadeTo);
            break;
        case Command::Kind::Release:
            if (v.active_) {
                for (size_t i = 0; i < activeCount_; ++i)
                    if (active_[i] == &v) {
                        // The voice must leave the active list before it is handed back, as the
                        // interpreter thread may delete it as soon as it is queued.
                        deactivate(i);
                        break;
                    }
            }
            // The return queue is as large as the command queue, and every
            // voice goes back once, so there is always room.
            returned_.push(&v);
            break;
    }
}

void Mixer::deactivate(size_t index) {
    active_[index]->active_ = false;
    // The last voice moves into the gap, so a loop over the list must look at the same index again
    // after a removal.
    active_[index] = active_[--activeCount_];
}

void Mixer::finishOneShot(MixVoice& voice) {
    // The position goes back to 0 so that a later play starts from the beginning.
    voice.position_ = 0;
    voice.endedSerial_.store(voice.playingSerial_, std::memory_order_release);
}

// The gain at the end of this block: the fade's point, or the target; the
// block ramps to it from where the last block ended.
float Mixer::blockGain(MixVoice& v, int frames) {
    if (v.fadeTotal_ == 0) return v.targetGain_.load(std::memory_order_relaxed);
    v.fadeDone_ = std::min(v.fadeTotal_, v.fadeDone_ + static_cast<std::uint64_t>(frames));
    const double t = static_cast<double>(v.fadeDone_) / static_cast<double>(v.fadeTotal_);
    // The fade is linear in decibels, not in gain: halfway from 0 to -2000 the level is -1000, a
    // gain of about 0.32.
    const int mb = static_cast<int>(std::lround(v.fadeFrom_ + (v.fadeTo_ - v.fadeFrom_) * t));
    if (v.fadeDone_ == v.fadeTotal_) v.fadeTotal_ = 0;
    return gainOfMillibels(mb);
}

namespace {

void addConstant(float* acc, const std::int16_t* src, size_t samples, float gain) {
    for (size_t k = 0; k < samples; ++k) acc[k] += static_cast<float>(src[k]) * gain;
}

void addMonoConstant(float* acc, const std::int16_t* src, size_t frames, float gain) {
    for (size_t k = 0; k < frames; ++k) {
        const float v = static_cast<float>(src[k]) * gain;
        acc[2 * k] += v;
        acc[2 * k + 1] += v;
    }
}

void addMonoRamp(float* acc, const std::int16_t* src, size_t frames, float gain, float step) {
    for (size_t k = 0; k < frames; ++k) {
        const float v = static_cast<float>(src[k]) * (gain + step * static_cast<float>(k));
        acc[2 * k] += v;
        acc[2 * k + 1] += v;
    }
}

void addRamp(float* acc, const std::int16_t* src, size_t frames, float gain, float step) {
    for (size_t k = 0; k < frames; ++k) {
        const float g = gain + step * static_cast<float>(k);
        acc[2 * k] += static_cast<float>(src[2 * k]) * g;
        acc[2 * k + 1] += static_cast<float>(src[2 * k + 1]) * g;
    }
}

}  // namespace

void Mixer::mixVoice(MixVoice& v, float* acc, int frames, size_t index, bool& removed) {
    const std::uint64_t total = v.frameCount();
    const float from = v.gain_;
    const float to = blockGain(v, frames);
    const float step = (to - from) / static_cast<float>(frames);
    int done = 0;
    while (done < frames) {
        // An empty sound ends even when looping, as it could never fill the block.
        if (total == 0) {
            finishOneShot(v);
            deactivate(index);
            removed = true;
            return;
        }
        const std::uint64_t left = total - v.position_;
        const int n = static_cast<int>(std::min<std::uint64_t>(left, static_cast<std::uint64_t>(frames - done)));
        const std::int16_t* src = v.samples_.data() + v.position_ * static_cast<std::uint64_t>(v.channels_);
        float* into = acc + done * 2;
        const size_t count = static_cast<size_t>(n);
        // From 0 to 1 over 4 frames the step is 0.25 and the gains are 0.25, 0.5, 0.75 and 1.
        // Counting from done keeps the ramp unbroken when a loop splits the block.
        const float rampFrom = from + step * static_cast<float>(done + 1);  // the last frame reaches TO
        if (v.channels_ == 1) {
            if (from == to) addMonoConstant(into, src, count, to);
            else addMonoRamp(into, src, count, rampFrom, step);
        } else {
            if (from == to) addConstant(into, src, count * 2, to);
            else addRamp(into, src, count, rampFrom, step);
        }
        v.position_ += static_cast<std::uint64_t>(n);
        done += n;
        if (v.position_ < total) continue;
        if (v.looping_) {
            v.position_ = v.loopStart_;
            continue;
        }
        finishOneShot(v);
        deactivate(index);
        removed = true;
        return;
    }
    v.gain_ = to;
}

void Mixer::render(std::int16_t* out, int frames) {
    applyCommands();
    float* acc = accumulator_.data();
    std::fill(acc, acc + static_cast<size_t>(frames) * 2, 0.0f);
    for (size_t i = 0; i < activeCount_;) {
        bool removed = false;
        mixVoice(*active_[i], acc, frames, i, removed);
        if (!removed) ++i;
    }
    // The flag goes up before the pointer is read. setStream() swaps the pointer and then waits
    // for the flag, so either this block sees the new stream or setStream() waits until the block
    // is done with the old one.
    streamInUse_.store(true);
    if (platform::AudioSource* stream = stream_.load()) {
        stream->render(streamBlock_.data(), frames);
        for (size_t k = 0; k < static_cast<size_t>(frames) * 2; ++k) acc[k] += streamBlock_[k];
    }
    streamInUse_.store(false);
    for (size_t k = 0; k < static_cast<size_t>(frames) * 2; ++k) {
        const float v = std::clamp(acc[k], -32768.0f, 32767.0f);
        out[k] = static_cast<std::int16_t>(std::lrintf(v));
    }
}

void Mixer::setStream(platform::AudioSource* stream) {
    stream_.store(stream);
    while (streamInUse_.load()) std::this_thread::yield();
}

void Mixer::skip(std::uint64_t frames) {
    applyCommands();
    streamInUse_.store(true);
    if (platform::AudioSource* stream = stream_.load()) stream->skip(frames);
    streamInUse_.store(false);
    for (size_t i = 0; i < activeCount_;) {
        MixVoice& v = *active_[i];
        const std::uint64_t total = v.frameCount();
        v.fadeDone_ = v.fadeTotal_ ? std::min(v.fadeTotal_, v.fadeDone_ + frames) : 0;
        if (v.fadeTotal_ && v.fadeDone_ == v.fadeTotal_) v.fadeTotal_ = 0;
        v.gain_ = v.fadeTotal_ ? v.gain_ : v.targetGain_.load(std::memory_order_relaxed);
        const std::uint64_t end = v.position_ + frames;
        if (total > 0 && end < total) {
            v.position_ = end;
        } else if (total > 0 && v.looping_) {
            // The overshoot wraps within the looped part only: with 100 frames, loop start 20 and
            // position 90, skipping 95 gives 185, then 85 % 80 = 5, so position 25.
            v.position_ = v.loopStart_ + (end - total) % (total - v.loopStart_);
        } else {
            finishOneShot(v);
            deactivate(i);
            continue;
        }
        ++i;
    }
}
