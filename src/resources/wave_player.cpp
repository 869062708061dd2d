/*
 * Keeps one sound in the WavePlayer of the sound state, whose voice being set means that a wave is
 * held. playWave empties the player, then opens, decodes and starts the new sound; stopWave and
 * waveHousekeeping release the voice and reset the whole record.
 */
#include "resources/wave_player.h"

#include "engine/engine_state.h"
#include "resources/sound_bank.h"
#include "resources/sound_files.h"

namespace {

constexpr int kWaveLogChannel = -1;

}  // namespace

void stopWave(EngineState& s) {
    WavePlayer& wave = s.sound.wave;
    if (!wave.voice) return;
    catchUpSound(s);
    // Logged before the reset below, which clears the file name and the loop flag.
    logSoundEvent("stop", kWaveLogChannel, wave.file, wave.loop, 0);
    s.sound.mixer->release(wave.voice);
    wave = WavePlayer{};
}

void playWave(EngineState& s, std::string_view name, bool loop, bool stopsOnClick) {
    // Comes before any check, so an empty name or a file that fails to open still ends the
    // previous wave.
    stopWave(s);
    if (name.empty() || !newSoundsAllowed(s)) return;
    auto file = openSoundFile(s, name, SoundUse::WavePlayer);
    if (!file) return reportSoundNotOpened(s, name);
    catchUpSound(s);
    auto frames = decodeSound(file->bytes, file->kind);
    if (!frames) return reportSoundNotOpened(s, name);
    WavePlayer& wave = s.sound.wave;
    wave.voice = s.sound.mixer->createVoice(std::move(*frames));
    wave.file = std::string(name);
    wave.loop = loop;
    wave.stopsOnClick = stopsOnClick;
    logSoundEvent("load", kWaveLogChannel, wave.file, false, 0);
    s.sound.mixer->play(wave.voice, loop);
    logSoundEvent("play", kWaveLogChannel, wave.file, loop, 0);
}

bool isWavePlaying(EngineState& s) {
    const WavePlayer& wave = s.sound.wave;
    if (!wave.voice || wave.loop) return false;
    return !s.sound.mixer->finished(wave.voice);
}

void waveHousekeeping(EngineState& s) {
    SoundState& sound = s.sound;
    const bool skipStarted = s.textFlow.skipMode && !sound.skipWasOn;
    // Updated ahead of the early returns; otherwise skipping that began while no wave was held
    // would later count as just started and stop a new voice.
    sound.skipWasOn = s.textFlow.skipMode;
    if (!sound.wave.voice) return;
    if (skipStarted && sound.wave.stopsOnClick) return stopWave(s);
    if (sound.wave.loop || !sound.mixer->finished(sound.wave.voice)) return;
    logSoundEvent("end", kWaveLogChannel, sound.wave.file, false, 0);
    sound.mixer->release(sound.wave.voice);
    sound.wave = WavePlayer{};
}

void stopWaveOnClick(EngineState& s) {
    if (s.sound.wave.stopsOnClick) stopWave(s);
}
