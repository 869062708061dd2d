// Starts, changes and stops sounds on 200 channels from this thread while
// SDL's audio thread (the dummy driver) mixes them: the queue between the two
// threads, the voices' atomics and the hand-back of released voices.  Run
// under ThreadSanitizer by scripts/test.sh.
#include <chrono>
#include <cstdio>
#include <cstdlib>
#include <random>
#include <thread>
#include <vector>

#include "platform/audio_device.h"
#include "resources/mixer.h"

// Each step picks one of 200 channels and one of five operations at random. After 400 steps the
// main thread lets the device catch up, collects released voices and pauses, until 1.5 seconds
// have passed.
int main() {
    setenv("SDL_AUDIODRIVER", "dummy", 0);
    const auto begin = std::chrono::steady_clock::now();
    auto device = platform::makeSdlAudioDevice([begin] {
        return static_cast<std::uint32_t>(
            std::chrono::duration_cast<std::chrono::milliseconds>(std::chrono::steady_clock::now() - begin).count());
    });
    if (device->pullsOnCaller()) {
        std::fprintf(stderr, "sound_stress: SDL's dummy audio driver did not open\n");
        return 1;
    }
    Mixer mixer;
    mixer.attach(device.get());
    device->start(mixer);

    constexpr int kChannels = 200;
    // A null slot is a channel that has not had a sound yet.
    std::vector<MixVoice*> voices(kChannels, nullptr);
    std::mt19937 random(12345);
    long operations = 0, finished = 0;
    const auto until = begin + std::chrono::milliseconds(1500);
    while (std::chrono::steady_clock::now() < until) {
        for (int step = 0; step < 400; ++step, ++operations) {
            const int channel = static_cast<int>(random() % kChannels);
            // A reference, so that a new voice replaces the old pointer in the table and no
            // released voice is used again.
            MixVoice*& voice = voices[static_cast<size_t>(channel)];
            switch (random() % 5) {
                case 0: {
                    // Releases the old voice even while it sounds. Unlike the other cases this one
                    // has no null check, so a channel's first use passes null.
                    mixer.release(voice);
                    // At least one frame, so the remainder below never divides by zero and the
                    // start position always lies inside the sound.
                    const size_t frames = 1 + random() % 3000;
                    const int channels = 1 + static_cast<int>(random() % 2);
                    voice = mixer.createVoice(
                        {channels, std::vector<std::int16_t>(frames * static_cast<size_t>(channels), static_cast<std::int16_t>(random() % 2000))});
                    mixer.setGain(voice, static_cast<float>(random() % 100) / 100.0f);
                    mixer.play(voice, random() % 2 == 0, random() % frames);
                    break;
                }
                case 1:
                    if (voice) mixer.setGain(voice, static_cast<float>(random() % 100) / 100.0f);
                    break;
                case 2:
                    // Counts sightings, not sounds: a finished voice that is asked twice counts
                    // twice.
                    if (voice && mixer.finished(voice)) ++finished;
                    break;
                case 3:
                    if (voice) mixer.play(voice, false);
                    break;
                case 4:
                    // The last argument runs from 1 to 200 and is never zero.
                    if (voice) mixer.fade(voice, -2000, 0, 1 + random() % 200);
                    break;
            }
        }
        device->catchUp();
        mixer.collect();
        std::this_thread::sleep_for(std::chrono::milliseconds(1));
    }
    for (MixVoice*& voice : voices) {
        mixer.release(voice);
        voice = nullptr;
    }
    device->close();
    // The mixer lets go of the device only after it has closed; the last collect then follows with
    // no audio thread running.
    mixer.attach(nullptr);
    mixer.collect();
    std::printf("sound_stress: %ld operations, %ld one-shots seen finished\n", operations, finished);
    return 0;
}
