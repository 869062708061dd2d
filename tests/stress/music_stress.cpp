// Music streams and the two-part switch under load: this thread starts and
// stops looping streams (each with its decoder thread) and chained one-shots
// while SDL's audio thread (the dummy driver) mixes them and a third thread,
// standing for the music thread, reads the mixer's counts and sets the music
// gain.  Run under ThreadSanitizer by scripts/test.sh.
#include <atomic>
#include <chrono>
#include <cmath>
#include <cstdio>
#include <cstdlib>
#include <random>
#include <thread>
#include <vector>

#include "platform/audio_device.h"
#include "resources/mixer.h"
#include "resources/music_stream.h"

namespace {

// Builds a mono 16-bit WAV at 22050 Hz in memory. The 3000 frames that main asks for give a data
// chunk of 6000 bytes, a RIFF size of 6036 and about 136 ms of sound.
platform::Bytes toneWav(int frames) {
    platform::Bytes out;
    // WAV numbers are little-endian, so the low byte goes first whatever the host's byte order.
    auto put = [&](std::uint32_t v, int bytes) {
        for (int i = 0; i < bytes; ++i) out.push_back(static_cast<std::uint8_t>(v >> (8 * i)));
    };
    out.insert(out.end(), {'R', 'I', 'F', 'F'});
    put(36 + static_cast<std::uint32_t>(frames) * 2, 4);
    out.insert(out.end(), {'W', 'A', 'V', 'E', 'f', 'm', 't', ' '});
    put(16, 4), put(1, 2), put(1, 2), put(22050, 4), put(44100, 4), put(2, 2), put(16, 2);
    out.insert(out.end(), {'d', 'a', 't', 'a'});
    put(static_cast<std::uint32_t>(frames) * 2, 4);
    for (int i = 0; i < frames; ++i) put(static_cast<std::uint16_t>(8000 * std::sin(i * 0.1)), 2);
    return out;
}

// One channel of samples that the mixer plays directly, with no decoder thread behind them.
MixSound toneSound(int frames) {
    MixSound sound{1, {}};
    for (int i = 0; i < frames; ++i) sound.samples.push_back(static_cast<std::int16_t>(6000 * std::sin(i * 0.05)));
    return sound;
}

}  // namespace

int main() {
    setenv("SDL_AUDIODRIVER", "dummy", 0);
    const auto begin = std::chrono::steady_clock::now();
    auto device = platform::makeSdlAudioDevice([begin] {
        return static_cast<std::uint32_t>(
            std::chrono::duration_cast<std::chrono::milliseconds>(std::chrono::steady_clock::now() - begin).count());
    });
    // A device that pulls on the caller would mix on this thread, and the run would then prove
    // nothing about the audio thread.
    if (device->pullsOnCaller()) {
        std::fprintf(stderr, "music_stress: SDL's dummy audio driver did not open\n");
        return 1;
    }
    Mixer mixer;
    mixer.attach(device.get());
    device->start(mixer);

    std::atomic<bool> done{false};
    std::atomic<long> passes{0};
    // Captures the locals by reference, so it must be joined before mixer, done or passes go out
    // of scope.
    std::thread musicThread([&] {
        int a = 0;
        while (!done.load()) {
            const int sounding = mixer.voicesSounding();
            // The ducking moves two steps a pass between 0 and 50. From silence it takes 25 passes
            // to reach 50, which is -1250 millibels, and as many to come back.
            a = sounding > 0 ? std::min(a + 2, 50) : std::max(a - 2, 0);
            mixer.setMusicGain(gainOfMillibels(-25 * a));
            (void)mixer.handOvers();
            passes.fetch_add(1);
            std::this_thread::sleep_for(std::chrono::milliseconds(1));
        }
    });

    const platform::Bytes wav = toneWav(3000);
    // The fixed seed gives the same sequence of operations in each run; only how far it gets
    // depends on the machine.
    std::mt19937 random(777);
    std::vector<MixVoice*> streams, parts, voices;
    long operations = 0;
    const auto until = begin + std::chrono::milliseconds(1500);
    // The clock is checked between batches of 50 operations, so a batch that has begun is finished
    // even past the deadline.
    while (std::chrono::steady_clock::now() < until) {
        for (int step = 0; step < 50; ++step, ++operations) {
            switch (random() % 4) {
                case 0: {  // a looping BGM stream with its decoder thread
                    // At most four streams exist at once. The oldest goes first, often while it
                    // still sounds, which also ends a decoder in the middle of its work.
                    if (streams.size() >= 4) {
                        mixer.release(streams.front());
                        streams.erase(streams.begin());
                    }
                    MixVoice* v = mixer.createVoice(makeMusicStream(openMusic(wav, MusicFormat::Wav, true), true));
                    mixer.setGroup(v, MixGroup::Music);
                    mixer.play(v, false);
                    streams.push_back(v);
                    break;
                }
                case 1: {  // a two-part pair: the second takes over at the first's end
                    // The previous pair goes whether or not it has ended, so a release can fall
                    // before, during or after the switch. On the first pass the list is empty.
                    for (MixVoice* v : parts) mixer.release(v);
                    parts = {mixer.createVoice(toneSound(500 + static_cast<int>(random() % 2000))),
                             mixer.createVoice(toneSound(800))};
                    mixer.play(parts[0], false);
                    // The first part is already playing when the second is chained to it, so the
                    // audio thread may be mixing it at this moment.
                    mixer.playAfter(parts[0], parts[1]);
                    break;
                }
                case 2: {  // a voice the music ducks under
                    if (voices.size() >= 3) {
                        mixer.release(voices.front());
                        voices.erase(voices.begin());
                    }
                    MixVoice* v = mixer.createVoice(toneSound(200 + static_cast<int>(random() % 3000)));
                    mixer.setGroup(v, MixGroup::Voice);
                    mixer.play(v, false);
                    voices.push_back(v);
                    break;
                }
                default:
                    // The answers do not matter here; the reads are made to run against the audio
                    // thread's writes.
                    for (MixVoice* v : voices) (void)mixer.finished(v);
                    mixer.collect();
            }
        }
        std::this_thread::sleep_for(std::chrono::milliseconds(2));
    }
    // The flag must be set before the join, or the music thread would never leave its loop.
    done.store(true);
    musicThread.join();
    // The device still runs here, so these last releases also meet the mixing thread.
    for (auto* list : {&streams, &parts, &voices})
        for (MixVoice* v : *list) mixer.release(v);
    device->close();
    // Collects once more after the device has closed, for voices released since the last collect
    // in the loop.
    mixer.collect();
    std::printf("music_stress: %ld operations, %ld music passes\n", operations, passes.load());
    return 0;
}
