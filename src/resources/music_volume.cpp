/*
 * Sets the music volume, fades it on the interpreter thread, and starts, stops and polls the
 * streaming voices of the music players. runFade takes its values from FadeSteps and hands each to
 * the caller's function, pumping messages between steps. A voice goes from startMusicVoice through
 * repeated musicVoiceEnded polls to stopMusicVoice, and shares with its renderer a loop counter
 * that the polls turn into log lines. Starting and stopping first catch the sound up, so the
 * change lands at the present moment of the mix.
 */
#include "resources/music_volume.h"

#include <algorithm>

#include "engine/engine_state.h"
#include "engine/script_error.h"
#include "platform/event_log.h"
#include "platform/platform.h"
#include "platform/text_encoding.h"
#include "resources/resource_lookup.h"
#include "resources/sound_backend.h"
#include "resources/sound_bank.h"
#include "text/event_loop.h"
#include "text/text_waits.h"

namespace {

constexpr int kGuardIntervalMs = 10;

bool reached(std::uint32_t now, std::uint32_t deadline) { return static_cast<std::int32_t>(now - deadline) >= 0; }

}  // namespace

void setMusicAttenuation(EngineState& s, int attenuation, bool byMusicPass) {
    attenuation = std::clamp(attenuation, 0, kSilentAttenuation);
    MusicState& m = s.music;
    m.attenuation.store(attenuation);
    // Without a mixer the value is still stored and logged, just not applied.
    if (s.sound.mixer) s.sound.mixer->setMusicGain(gainOfMillibels(millibelsOfAttenuation(attenuation)));
    logVolumeEvent("music", attenuation);
    // A movie's sound follows on the interpreter thread only.
    if (!byMusicPass && s.hooks.musicAttenuationChanged) s.hooks.musicAttenuationChanged(s);
}

bool musicClosing(const EngineState& s) { return s.music.closing.load() || s.dispatch.quitRequested; }

int fadeTimeNow(const EngineState& s, int ms) {
    // Integer division: 1000 ms becomes 125, and anything under 8 ms becomes 0, which FadeSteps
    // turns into its 10 ms interval.
    return s.textFlow.skipMode || skipKeyHeld(s) ? ms / 8 : ms;
}

FadeSteps::FadeSteps(int from, int to, int ms) : value_(std::clamp(from, 0, 100)), to_(std::clamp(to, 0, 100)) {
    const int louder = std::min(value_, to_);
    // The interval is scaled to a fade from silence, so a partial one ends sooner than MS: 50 to
    // 20 in 800 ms gives 800 / 80 = 10 ms and 30 steps, 300 ms in all. MS below 100 - louder gives
    // interval 0, and the fade then does not wait between steps.
    interval_ = louder >= 100 || ms <= 0 ? kGuardIntervalMs : static_cast<std::uint32_t>(ms / (100 - louder));
}

int FadeSteps::step() {
    // The clamp must land exactly on the target, since done() tests for equality.
    value_ = to_ > value_ ? std::min(to_, value_ + size_) : std::max(to_, value_ - size_);
    return value_;
}

void FadeSteps::afterStep(std::uint32_t elapsed) {
    if (elapsed <= interval_) return;
    // Doubling size and interval together keeps the speed: 1 per 20 ms becomes 2 per 40 ms, with
    // half as many steps to pay for.
    size_ = std::min(size_ * 2, 100);
    interval_ = std::min<std::uint32_t>(interval_ * 2, 60000);
}

void runFade(EngineState& s, int from, int to, int ms, const std::function<void(int)>& apply) {
    FadeSteps fade(from, to, ms);
    // Ducking keeps off while a fade runs: its steps back to the base would
    // cut a fade-in short.
    s.music.fading.store(true);
    // With FROM equal to TO, APPLY is not called at all. An early end leaves the last applied
    // value in place, not the target, and both breaks still reach the line that clears fading.
    while (!fade.done() && !musicClosing(s)) {
        const std::uint32_t start = s.platform->now();
        catchUpSound(s);  // what the clock ran up to now comes first
        apply(fade.step());
        pumpMessages(s);
        // The step's own work, before the rest of its interval is slept.
        const std::uint32_t worked = s.platform->now() - start;
        if (!reached(s.platform->now(), start + fade.interval()) && !waitUntil(s, start + fade.interval())) break;
        // A step that overran its interval skips waitUntil, so requests are checked here as well.
        if (waitInterrupted(s)) break;
        fade.afterStep(worked);
    }
    s.music.fading.store(false);
}

void logMusicEvent(std::string_view player, std::string_view action, const std::string& file, std::optional<int> track) {
    if (!platform::eventLogOpen()) return;
    if (track) return platform::logEvent("music", {{"player", player}, {"action", action}, {"track", *track}});
    platform::logEvent("music", {{"player", player}, {"action", action}, {"file", platform::sjisToUtf8(file)}});
}

void logMusicFade(std::string_view player, const std::string& file, int from, int to, int ms, std::optional<int> track) {
    if (!platform::eventLogOpen()) return;
    if (track)
        return platform::logEvent("music", {{"player", player}, {"action", "fade"}, {"track", *track}, {"from", from}, {"to", to}, {"ms", ms}});
    platform::logEvent("music", {{"player", player}, {"action", "fade"}, {"file", platform::sjisToUtf8(file)},
                                 {"from", from}, {"to", to}, {"ms", ms}});
}

void reportMusicNotOpened(EngineState& s, std::string_view name) {
    if (s.images.noLoadError) return;
    scriptError("ロードエラー", formatMessage("ファイル%sを開けません。", fromScript(name).c_str()));
}

std::optional<platform::Bytes> readMusicFile(EngineState& s, std::string_view name) {
    auto resource = readResource(s, name);
    if (!resource) {
        reportMusicNotOpened(s, name);
        return std::nullopt;
    }
    return std::move(resource->bytes);
}

bool startMusicVoice(EngineState& s, MusicVoice& player, const std::string& file, platform::Bytes bytes, bool loop,
                     MixGroup group, float gain) {
    catchUpSound(s);
    auto loops = std::make_shared<std::atomic<std::uint32_t>>(0);
    auto renderer = openMusic(std::move(bytes), musicFormatOfName(file), loop, 0, loops);
    // A failed open leaves PLAYER untouched.
    if (!renderer) return false;
    Mixer& mixer = *s.sound.mixer;
    MixVoice* voice = mixer.createVoice(makeMusicStream(std::move(renderer), !s.sound.device->pullsOnCaller()));
    mixer.setGroup(voice, group);
    mixer.setGain(voice, gain);
    mixer.play(voice, false);
    player.voice = voice;
    player.file = file;
    player.loop = loop;
    player.loops = std::move(loops);
    // Restarts together with the fresh counter; an old value would hide the first loops from the
    // log.
    player.loopsLogged = 0;
    return true;
}

void stopMusicVoice(EngineState& s, MusicVoice& player) {
    if (!player.voice) return;
    catchUpSound(s);
    s.sound.mixer->release(player.voice);
    player.voice = nullptr;
    player.loops.reset();
}

bool musicVoiceEnded(EngineState& s, MusicVoice& player, std::string_view name, std::optional<int> track) {
    if (!player.voice) return false;
    if (player.loops) {
        const std::uint32_t loops = player.loops->load(std::memory_order_acquire);
        // One line for each loop since the last poll: a counter at 5 with 3 logged writes two.
        for (; player.loopsLogged < loops; ++player.loopsLogged) logMusicEvent(name, "loop", player.file, track);
    }
    if (!s.sound.mixer->finished(player.voice)) return false;
    logMusicEvent(name, "end", player.file, track);
    stopMusicVoice(s, player);
    return true;
}
