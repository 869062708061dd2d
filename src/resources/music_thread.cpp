/*
 * Lowers the music in small steps while a voice sounds and brings it back afterwards, through a
 * pass function that returns the pause before its next run. A device with its own thread has
 * musicPass called from a loop that sleeps that pause; a caller-pulled device has it called from
 * the beforeCatchUp hook, which adds the pause to nextPass instead. The fading and attenuation
 * values are atomics because fades change them on the interpreter thread.
 */
#include "resources/music_thread.h"

#include <chrono>
#include <thread>

#include "engine/engine_state.h"
#include "platform/event_log.h"
#include "platform/platform.h"
#include "resources/music_volume.h"
#include "resources/sound_bank.h"
#include "resources/two_part_music.h"

namespace {

constexpr std::uint32_t kDuckStep = 2;
constexpr std::uint32_t kDuckEveryMs = 8;
constexpr std::uint32_t kBusyPauseMs = 5, kIdlePauseMs = 50;

// The signed difference survives the clock's wrap: now 3 against deadline 0xFFFFFFFE gives 5, so
// it is reached. Both times must lie less than 2^31 ms apart.
bool reached(std::uint32_t now, std::uint32_t deadline) { return static_cast<std::int32_t>(now - deadline) >= 0; }

// Volumes in the script's sense (100 = full); integer halves and quarters.
void duck(EngineState& s, std::uint32_t now) {
    MusicState& m = s.music;
    if (m.fading.load()) return;
    const int a = m.attenuation.load();
    const int base = m.baseAttenuation.load();
    const int volume = 100 - a, baseVolume = 100 - base;
    if (!reached(now, m.lastDuckChange + kDuckEveryMs)) return;
    const bool voice = s.sound.mixer->voicesSounding() > 0;
    int next = a;
    // With base attenuation 0, the volume goes 100, 98 and so on to 50, and stops there because 50
    // is not above half the base.
    if (voice && volume > baseVolume / 2) {
        next = a + static_cast<int>(kDuckStep);
        if (100 - next < baseVolume / 4) next = 100 - baseVolume / 2;
    } else if (!voice && a != base) {
        next = a > base ? std::max(base, a - static_cast<int>(kDuckStep)) : base;
    }
    if (next == a) return;
    setMusicAttenuation(s, next, true);
    m.lastDuckChange = now;
}

// Headless: every pass due by now, each at its own moment of the mix.
void runDuePasses(EngineState& s) {
    MusicState& m = s.music;
    static thread_local bool running = false;
    if (running || !m.passesStarted || !s.platform) return;
    running = true;
    const std::uint32_t now = s.platform->now();
    // Each pass moves nextPass on by 5 or 50 ms, so the loop ends, and a late catch-up still runs
    // the missed passes one by one.
    while (reached(now, m.nextPass)) {
        s.sound.device->catchUpTo(m.nextPass);
        platform::setEventTimeOverride(m.nextPass);
        m.nextPass += musicPass(s, m.nextPass);
        platform::setEventTimeOverride(std::nullopt);
    }
    running = false;
}

}  // namespace

std::uint32_t musicPass(EngineState& s, std::uint32_t now) {
    MusicState& m = s.music;
    if (!s.sound.mixer) return kIdlePauseMs;
    if (m.ducking.load() && !m.closing.load()) {
        duck(s, now);
        // The switch is recorded with ducking on too.
        recordTwoPartSwitch(s);
        return kBusyPauseMs;
    }
    if (m.twoPartState == 1) {
        recordTwoPartSwitch(s);
        return kBusyPauseMs;
    }
    return kIdlePauseMs;
}

void startMusicPasses(EngineState& s) {
    MusicState& m = s.music;
    if (m.passesStarted) return;
    ensureSoundDevice(s);
    m.passesStarted = true;
    if (s.sound.device->pullsOnCaller()) {
        m.nextPass = s.platform->now();
        s.sound.beforeCatchUp = runDuePasses;
        return;
    }
    EngineState* state = &s;
    m.thread = std::thread([state] {
        MusicState& music = state->music;
        while (!music.threadEnd.load()) {
            const std::uint32_t pause = musicPass(*state, state->platform->now());
            std::this_thread::sleep_for(std::chrono::milliseconds(pause));
        }
    });
}

void stopMusicPasses(EngineState& s) {
    s.music.stopThread();
    s.sound.beforeCatchUp = nullptr;
}
