/*
 * Plays channels on the program's mixer in place of a backend DLL, whose presence sets the
 * version. backendOpen decodes a sound into a voice, and play, volume and fade then act on that
 * voice until backendClose releases it. The onBackend flag tells the channel bank which side holds
 * a channel.
 */
#include "resources/sound_backend.h"

#include <cmath>

#include "engine/engine_state.h"
#include "platform/files.h"
#include "resources/sound_bank.h"

namespace {

bool validChannel(int channel) { return channel >= 0 && channel < kSoundChannels; }

// Turns a volume back into attenuation steps for the event log: -500 gives 20, and -510 also gives
// 20 because the division truncates. The mixer receives the exact millibels, so this rounding is
// not heard.
int attenuationOfMillibels(int millibels) {
    if (millibels <= -10000) return kSilentAttenuation;
    if (millibels >= 0) return 0;
    return -millibels / 25;
}

// Null for a channel out of range or without a voice, which makes the calls below do nothing on a
// closed channel.
SoundChannel* openChannel(EngineState& s, int channel) {
    if (!validChannel(channel) || !s.sound.backend.channels[channel].voice) return nullptr;
    return &s.sound.backend.channels[channel];
}

}  // namespace

void detectSoundBackend(EngineState& s) {
    int& version = s.sound.backend.version;
    // Version 2 is tested first, so it wins when both files are present.
    if (platform::fileExists("dll\\qlogg2.dll") || platform::fileExists("qlogg2.dll")) version = 2;
    else if (platform::fileExists("qlogg.dll")) version = 1;
    else version = 0;
}

bool soundBackendPresent(const EngineState& s) { return s.sound.backend.version != 0; }

bool backendOpen(EngineState& s, int channel, std::span<const std::uint8_t> bytes, SoundFileKind kind,
                 const std::string& file) {
    if (!validChannel(channel)) return false;
    // Closed before decoding, so a sound that cannot be decoded leaves the channel empty.
    backendClose(s, channel);
    // Also creates the mixer on first use, which createVoice below needs.
    catchUpSound(s);
    auto frames = decodeSound(bytes, kind);
    if (!frames) return false;
    SoundChannel& c = s.sound.backend.channels[channel];
    // Starts from default values, so the attenuation of the previous sound is not carried over,
    // unlike in the channel bank.
    c = SoundChannel{};
    c.voice = s.sound.mixer->createVoice(std::move(*frames));
    if (channel == 0) s.sound.mixer->setGroup(c.voice, MixGroup::Voice);  // music ducks under it
    c.file = file;
    s.sound.backend.onBackend[channel] = true;
    logSoundEvent("load", channel, c.file, false, c.attenuation);
    return true;
}

void backendPlay(EngineState& s, int channel, bool loop, std::optional<double> play2) {
    SoundChannel* c = openChannel(s, channel);
    if (!c) return;
    catchUpSound(s);
    std::uint64_t loopStart = 0;
    // A loop start of 2.5 seconds becomes 2.5 times kAudioRate. NaN, infinity, zero and negative
    // values leave it at 0, and the cap of 1e7 seconds keeps the product within 64 bits.
    if (loop && play2 && *play2 > 0 && std::isfinite(*play2))
        loopStart = static_cast<std::uint64_t>(std::min(*play2, 1e7) * platform::kAudioRate);
    c->loop = loop;
    c->playing = true;
    c->endLogged = false;
    s.sound.mixer->play(c->voice, loop, loopStart);
    logSoundEvent("play", channel, c->file, loop, c->attenuation);
}

bool backendIsPlaying(EngineState& s, int channel) {
    SoundChannel* c = openChannel(s, channel);
    if (!c || !c->playing) return false;
    return c->loop || !s.sound.mixer->finished(c->voice);
}

void backendVolume(EngineState& s, int channel, int millibels) {
    SoundChannel* c = openChannel(s, channel);
    if (!c) return;
    catchUpSound(s);
    c->attenuation = attenuationOfMillibels(millibels);
    s.sound.mixer->setGain(c->voice, gainOfMillibels(millibels));
}

void backendClose(EngineState& s, int channel) {
    if (!validChannel(channel)) return;
    // Cleared before the voice is looked up, so the flag goes even when nothing is open.
    s.sound.backend.onBackend[channel] = false;
    SoundChannel* c = openChannel(s, channel);
    if (!c) return;
    catchUpSound(s);
    logSoundEvent("stop", channel, c->file, c->loop, c->attenuation);
    s.sound.mixer->release(c->voice);
    *c = SoundChannel{};
}

bool backendFade(EngineState& s, int channel, int fromMillibels, int toMillibels, std::uint32_t ms) {
    if (s.sound.backend.version < 2) return false;
    SoundChannel* c = openChannel(s, channel);
    if (!c) return false;
    catchUpSound(s);
    // Holds the target from the start of the fade, so events logged during the ramp already show
    // the final value.
    c->attenuation = attenuationOfMillibels(toMillibels);
    s.sound.mixer->fade(c->voice, fromMillibels, toMillibels, ms);
    return true;
}

void backendHousekeeping(EngineState& s) {
    for (int channel = 0; channel < kSoundChannels; ++channel) {
        SoundChannel& c = s.sound.backend.channels[channel];
        // endLogged makes the end appear once. The voice itself is kept until backendClose.
        if (!c.voice || !c.playing || c.loop || c.endLogged || !s.sound.mixer->finished(c.voice)) continue;
        c.endLogged = true;
        logSoundEvent("end", channel, c.file, false, c.attenuation);
    }
}
