/*
 * Shuts sound down in order: the device closes, the mixer is detached, both channel banks and the
 * wave player give up their voices, and the destructor then frees mixer before device.
 */
#include "resources/sound_state.h"

void SoundState::closeDevice() {
    if (device) device->close();
    if (!mixer) return;
    mixer->attach(nullptr);  // from now on commands are applied at once
    for (auto* bank : {&channels, &backend.channels})
        for (SoundChannel& c : *bank) {
            mixer->release(c.voice);
            c = SoundChannel{};
        }
    mixer->release(wave.voice);
    wave = WavePlayer{};
    mixer->collect();
}

SoundState::~SoundState() {
    closeDevice();
    mixer.reset();
    device.reset();
}
