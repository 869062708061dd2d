/*
 * Runs the bank of sound channels on one mixer and its output device. A sound is decoded, becomes
 * a voice in loadDecodedChannel, is started by playChannel and ends in releaseChannel or in the
 * timer's housekeeping. Changes to voices follow catchUpSound, which creates the device if needed
 * and mixes up to the present first. A channel may instead be held by the backend, and the
 * onBackend flag sends release and playing queries there.
 */
#include "resources/sound_bank.h"

#include <cstdio>

#include "engine/engine_state.h"
#include "platform/event_log.h"
#include "platform/platform.h"
#include "platform/text_encoding.h"
#include "resources/sound_backend.h"
#include "resources/wave_player.h"

void ensureSoundDevice(EngineState& s) {
    SoundState& sound = s.sound;
    // The mixer doubles as the mark that setup is done.
    if (sound.mixer) return;
    sound.mixer = std::make_unique<Mixer>();
    // The clock keeps this pointer, so the engine state must outlive the device. Time reads as 0
    // while no platform is set.
    EngineState* state = &s;
    platform::AudioClock clock = [state] { return state->platform ? state->platform->now() : 0; };
    if (s.platform->isHeadless() || !s.options.audioOut.empty())
        sound.device = platform::makeNullAudioDevice(clock, s.options.audioOut);
    else
        sound.device = platform::makeSdlAudioDevice(clock);
    // Attached before start, so the two are connected when output begins.
    sound.mixer->attach(sound.device.get());
    sound.device->start(*sound.mixer);
}

void catchUpSound(EngineState& s) {
    ensureSoundDevice(s);
    if (s.sound.beforeCatchUp) s.sound.beforeCatchUp(s);
    s.sound.device->catchUp();
    s.sound.mixer->collect();
}

void closeSoundDevice(EngineState& s) {
    if (!s.sound.device) return;
    // Mixes what is due up to now before the device goes away.
    s.sound.device->catchUp();
    s.sound.closeDevice();
}

bool isSoundChannel(int channel, std::string_view command) {
    if (channel >= 0 && channel < kSoundChannels) return true;
    // The length is passed along because a string_view need not end in a NUL.
    std::fprintf(stderr, "quillorn: %.*s: channel %d is outside 0..199; nothing happens\n",
                 static_cast<int>(command.size()), command.data(), channel);
    return false;
}

int millibelsOfAttenuation(int attenuation) {
    if (attenuation >= kSilentAttenuation) return -10000;
    // Attenuation 20 gives -500, and negative values count as 0.
    return -25 * (attenuation < 0 ? 0 : attenuation);
}

void logSoundEvent(std::string_view action, int channel, const std::string& file, bool loop, int attenuation) {
    // Skips the conversion to UTF-8 when no log is open.
    if (!platform::eventLogOpen()) return;
    const std::string name = platform::sjisToUtf8(file);
    const platform::EventField where = channel < 0 ? platform::EventField("channel", "wave") : platform::EventField("channel", channel);
    platform::logEvent("sound", {where, {"action", action}, {"file", name}, {"loop", loop ? 1 : 0}, {"attenuation", attenuation}});
}

void logVolumeEvent(std::string_view kind, int value, int channel) {
    if (channel < 0) platform::logEvent("volume", {{"kind", kind}, {"value", value}});
    else platform::logEvent("volume", {{"kind", kind}, {"channel", channel}, {"value", value}});
}

void setChannelAttenuation(EngineState& s, int channel, int attenuation) {
    SoundChannel& c = s.sound.channels[channel];
    c.attenuation = attenuation;
    // Without a voice the value is just stored, and loadDecodedChannel applies it to the next one.
    if (c.voice) s.sound.mixer->setGain(c.voice, gainOfMillibels(millibelsOfAttenuation(attenuation)));
}

bool loadChannel(EngineState& s, int channel, std::span<const std::uint8_t> bytes, SoundFileKind kind,
                 const std::string& file) {
    catchUpSound(s);
    releaseChannel(s, channel);
    auto frames = decodeSound(bytes, kind);
    if (!frames) return false;
    loadDecodedChannel(s, channel, std::move(*frames), file);
    return true;
}

void loadDecodedChannel(EngineState& s, int channel, MixSound sound, const std::string& file) {
    catchUpSound(s);
    // Does nothing after loadChannel, which has released already, but is needed by callers that
    // bring a decoded sound.
    releaseChannel(s, channel);
    SoundChannel& c = s.sound.channels[channel];
    c.voice = s.sound.mixer->createVoice(std::move(sound));
    if (channel == 0) s.sound.mixer->setGroup(c.voice, MixGroup::Voice);  // music ducks under it
    c.file = file;
    c.loop = false;
    c.playing = false;
    c.endLogged = false;
    // The attenuation outlives a release, so the new voice must be given it here.
    setChannelAttenuation(s, channel, c.attenuation);
    logSoundEvent("load", channel, c.file, false, c.attenuation);
}

void playChannel(EngineState& s, int channel, bool loop) {
    catchUpSound(s);
    SoundChannel& c = s.sound.channels[channel];
    if (!c.voice) return;
    c.loop = loop;
    c.playing = true;
    c.endLogged = false;
    // The shared voice or effect attenuation replaces the channel's own value at each start, so
    // one set beforehand on channels 0 to 197 does not last into playback.
    if (channel == 0) setChannelAttenuation(s, channel, s.sound.voiceAttenuation);
    else if (channel <= kLastEffectChannel) setChannelAttenuation(s, channel, s.sound.seAttenuation);
    s.sound.mixer->play(c.voice, loop);
    logSoundEvent("play", channel, c.file, loop, c.attenuation);
}

void releaseChannel(EngineState& s, int channel) {
    // Frees a backend sound first, so the channel falls silent whichever side holds it.
    if (s.sound.backend.onBackend[channel]) backendClose(s, channel);
    SoundChannel& c = s.sound.channels[channel];
    if (!c.voice) return;
    catchUpSound(s);
    logSoundEvent("stop", channel, c.file, c.loop, c.attenuation);
    s.sound.mixer->release(c.voice);
    c.voice = nullptr;
    c.playing = false;
    c.loop = false;
}

bool isChannelPlaying(EngineState& s, int channel) {
    if (channel < 0 || channel >= kSoundChannels) return false;
    if (s.sound.backend.onBackend[channel]) return backendIsPlaying(s, channel);
    SoundChannel& c = s.sound.channels[channel];
    // A looping sound in the bank counts as not playing, so a wait for the end does not hang on
    // it. On the backend a loop counts as playing.
    if (!c.voice || !c.playing || c.loop) return false;
    return !s.sound.mixer->finished(c.voice);
}

void stopAllSounds(EngineState& s, bool withEffects) {
    // Without a mixer nothing can sound, and returning here avoids creating a device just to stop
    // it.
    if (!s.sound.mixer) return;
    stopWave(s);
    for (int channel = 0; channel < kSoundChannels; ++channel) {
        const bool effect = channel >= 1 && channel <= kLastEffectChannel;
        if (effect && !withEffects) continue;
        releaseChannel(s, channel);
        // Does nothing when releaseChannel has already closed the backend sound.
        backendClose(s, channel);
    }
}

void soundHousekeeping(EngineState& s) {
    if (!s.sound.mixer) return;
    catchUpSound(s);
    SoundState& sound = s.sound;
    for (int channel = 0; channel < kSoundChannels; ++channel) {
        SoundChannel& c = sound.channels[channel];
        if (!c.voice || !c.playing || c.loop || !sound.mixer->finished(c.voice)) continue;
        if (!c.endLogged) logSoundEvent("end", channel, c.file, false, c.attenuation);
        c.endLogged = true;
        // Channels above this limit keep their finished voice and stay marked as playing, so
        // endLogged is what stops a second end event on the next tick.
        if (channel > kLastReleasedByTick) continue;
        sound.mixer->release(c.voice);
        c.voice = nullptr;
        c.playing = false;
    }
    backendHousekeeping(s);
    waveHousekeeping(s);
}

bool newSoundsAllowed(const EngineState& s) {
    // With sound on, skip mode blocks new sounds unless playDuringSkip is set; with sound off,
    // neither matters.
    return s.sound.soundOn && (!s.textFlow.skipMode || s.sound.playDuringSkip);
}

void setSoundOn(EngineState& s, bool on) {
    s.sound.soundOn = on;
    if (!on) stopAllSounds(s, true);
}
