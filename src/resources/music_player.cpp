/*
 * Plays one BGM at a time, on the channel backend or on the mixer's music stream, and can put a
 * voice in its place. startMusic stops what plays, tries the backend and falls back to the stream
 * when that refuses. stopMusic finds the way back from the record: onBackend marks the one path,
 * playing the other. Fades on the stream and on a version-1 backend move the shared music
 * attenuation itself, so its value is read before the fade and set again after it.
 */
#include "resources/music_player.h"

#include <cstdio>
#include <cstdlib>

#include "engine/engine_state.h"
#include "platform/platform.h"
#include "platform/text_encoding.h"
#include "resources/archive_names.h"
#include "resources/music_volume.h"
#include "resources/sound_backend.h"
#include "resources/sound_bank.h"
#include "resources/sound_files.h"

namespace {

constexpr int kBackendFadeInFrom = -2500;  // hundredths of a decibel

// Names the player in the event log; it has to be asked before voiceAsMusic is cleared.
std::string_view playerName(const MusicState& m) { return m.voiceAsMusic ? "voice" : "bgm"; }

bool isMp3(std::string_view file) {
    const std::string name = archive_names::foldCase(archive_names::fileNamePart(file));
    return name.size() >= 4 && name.compare(name.size() - 4, 4, ".mp3") == 0;
}

int otherMusicChannel(int channel) { return channel == kFirstPartChannel ? kLoopPartChannel : kFirstPartChannel; }

// The backend plays the BGM on its own channel; the mixer's music gain
// carries the music volume, the channel's own volume only the fades.
bool startOnBackend(EngineState& s, const std::string& file, bool loop, const std::optional<std::string>& number) {
    MusicState& m = s.music;
    const int version = s.sound.backend.version;
    // Version 0 is no backend at all, and version 2 is not given MP3 files. Each refusal up to the
    // open comes before the music record is touched, so startMusic can go on to the stream.
    if (version == 0 || (version == 2 && isMp3(file))) return false;
    // Version 2 uses the channel the last stop chose; any other version stays on 199.
    const int channel = version == 2 ? m.backendChannel : kLoopPartChannel;
    auto bytes = readSoundResource(s, file);
    if (!bytes || !backendOpen(s, channel, *bytes, soundFileKindOfName(file), file)) return false;
    s.sound.mixer->setGroup(s.sound.backend.channels[channel].voice, MixGroup::Music);
    std::optional<double> play2;
    // The "(N)" before the name as a number: "(12)" gives 12.0, and text that is no number gives
    // 0.
    if (number) play2 = std::strtod(number->c_str(), nullptr);
    m.backendChannel = channel;
    // From here onBackend alone marks the BGM as running: playing stays false and bgm.voice null,
    // so bgmHousekeeping passes it by.
    m.onBackend = true;
    m.bgm = MusicVoice{};
    m.bgm.file = file;
    m.bgm.loop = loop;
    logMusicEvent("bgm", "play", file);
    if (m.fadeInMs > 0 && version == 2) {
        const int ms = fadeTimeNow(s, m.fadeInMs);
        logMusicFade("bgm", file, kSilentAttenuation, m.attenuation.load(), ms);
        // The channel is made quiet before it plays, so that the fade does not begin with a burst
        // at full volume.
        backendVolume(s, channel, kBackendFadeInFrom);
        backendPlay(s, channel, loop, play2);
        backendFade(s, channel, kBackendFadeInFrom, 0, static_cast<std::uint32_t>(ms));
        return true;
    }
    backendVolume(s, channel, 0);
    backendPlay(s, channel, loop, play2);
    if (m.fadeInMs > 0) {
        // A version-1 backend has no fade of its own: the music volume steps.
        const int target = m.attenuation.load();
        const int ms = fadeTimeNow(s, m.fadeInMs);
        logMusicFade("bgm", file, kSilentAttenuation, target, ms);
        runFade(s, kSilentAttenuation, target, ms, [&](int a) { setMusicAttenuation(s, a); });
        // The fade stepped the attenuation itself; this leaves it exactly on the value it had
        // before.
        setMusicAttenuation(s, target);
    }
    return true;
}

void stopOnBackend(EngineState& s) {
    MusicState& m = s.music;
    const int channel = m.backendChannel;
    const int version = s.sound.backend.version;
    logMusicEvent("bgm", "stop", m.bgm.file);
    if (version == 2) {
        if (m.fadeOutMs > 0) {
            const int ms = fadeTimeNow(s, m.fadeOutMs);
            logMusicFade("bgm", m.bgm.file, m.attenuation.load(), kSilentAttenuation, ms);
            // The channel stays open while it fades, and this call does not wait for the end.
            backendFade(s, channel, 0, -10000, static_cast<std::uint32_t>(ms));
        } else {
            backendClose(s, channel);
        }
        // A new BGM starts on the other channel, so that it does not cut the fading one.
        m.backendChannel = otherMusicChannel(channel);
    } else {
        if (m.fadeOutMs > 0) {
            const int before = m.attenuation.load();
            const int ms = fadeTimeNow(s, m.fadeOutMs);
            logMusicFade("bgm", m.bgm.file, before, kSilentAttenuation, ms);
                        runFade(s, before, kSilentAttenuation, ms, [&](int a) { setMusicAttenuation(s, a); });
                        setMusicAttenuation(s, before);
        }
        backendClose(s, kLoopPartChannel);
    }
    m.onBackend = false;
}

// The music stream; what nothing decodes stays silent.
void startOnStream(EngineState& s, const std::string& file, bool loop) {
    MusicState& m = s.music;
    auto bytes = readMusicFile(s, file);
    if (!bytes) return;
    const bool voice = m.voiceAsMusic;
    // A voice stays out of the music group, so the music volume does not reach it; its gain is
    // worked out once, from the voice attenuation at the start.
    const float gain = voice ? gainOfMillibels(millibelsOfAttenuation(s.sound.voiceAttenuation)) : 1.0f;
    m.bgm = MusicVoice{};
    m.bgm.file = file;
    m.bgm.loop = loop;
    m.playing = true;
    if (!startMusicVoice(s, m.bgm, file, std::move(*bytes), loop, voice ? MixGroup::None : MixGroup::Music, gain)) {
        std::fprintf(stderr, "quillorn: %s: cannot be played as music; nothing sounds\n", platform::sjisToUtf8(file).c_str());
        return;
    }
    logMusicEvent(playerName(m), "play", file);
    if (m.fadeInMs > 0 && !voice) {
        // Read before the fade, which drives this same value: at `bgmvol 80` it runs from 100 down
        // to 20.
        const int target = m.attenuation.load();
        const int ms = fadeTimeNow(s, m.fadeInMs);
        logMusicFade("bgm", file, kSilentAttenuation, target, ms);
        runFade(s, kSilentAttenuation, target, ms, [&](int a) { setMusicAttenuation(s, a); });
        setMusicAttenuation(s, target);
    }
}

void stopOnStream(EngineState& s) {
    MusicState& m = s.music;
    if (m.bgm.voice && m.fadeOutMs > 0 && !m.voiceAsMusic) {
        const int before = m.attenuation.load();
        const int ms = fadeTimeNow(s, m.fadeOutMs);
        logMusicFade("bgm", m.bgm.file, before, kSilentAttenuation, ms);
                runFade(s, before, kSilentAttenuation, ms, [&](int a) { setMusicAttenuation(s, a); });
                // The voice stops before the attenuation is put back; the other way round the
                // music would be heard again at its old volume.
                stopMusicVoice(s, m.bgm);
        setMusicAttenuation(s, before);
    }
    if (m.bgm.voice) stopMusicVoice(s, m.bgm);
    logMusicEvent(playerName(m), "stop", m.bgm.file);
}

}  // namespace

// "(12)a.ogg" gives "12" and "a.ogg", and "a.ogg" gives no number. "()a.ogg" gives an empty
// number, which still counts as one.
std::optional<MusicName> splitMusicName(std::string_view given) {
    if (given.empty() || given[0] != '(') return MusicName{std::nullopt, std::string(given)};
    const size_t close = given.find(')');
    if (close == std::string_view::npos) return std::nullopt;
    return MusicName{std::string(given.substr(1, close - 1)), std::string(given.substr(close + 1))};
}

// Harmless when nothing plays. The save flag and the number stay as they are; only the playing
// state and the voice record are cleared.
void stopMusic(EngineState& s) {
    MusicState& m = s.music;
    if (m.onBackend) stopOnBackend(s);
    else if (m.playing) stopOnStream(s);
    m.playing = false;
    m.voiceAsMusic = false;
    m.bgm = MusicVoice{};
}

void startMusic(EngineState& s, const std::string& file, bool loop, const std::optional<std::string>& number) {
    MusicState& m = s.music;
    // This empties m.bgm, so FILE must not be a reference to m.bgm.file; restartSavedMusic passes
    // copies for that reason.
    stopMusic(s);
    m.hasNumber = number.has_value();
    m.numberText = number.value_or("");
    // An empty name is a plain stop: the old music has ended by now and nothing new starts.
    if (file.empty()) return;
    if (startOnBackend(s, file, loop, number)) return;
    startOnStream(s, file, loop);
}

void playVoiceAsMusic(EngineState& s, const std::string& file) {
    MusicState& m = s.music;
    // The BGM gives way at once: a voice has no fade-out, and is never saved.
    const int fadeOut = m.fadeOutMs;
    m.fadeOutMs = 0;
    stopMusic(s);
    m.fadeOutMs = fadeOut;
    // The BGM has already been stopped here, even when the voice may not start.
    if (!newSoundsAllowed(s)) return;
    // Set before the start, because startOnStream reads it to choose the mix group, the gain, the
    // log name and whether to fade in.
    m.voiceAsMusic = true;
    m.saveFlag = false;
    m.hasNumber = false;
    m.numberText.clear();
    startOnStream(s, file, false);
    if (!m.bgm.voice) m.voiceAsMusic = false;
}

void bgmHousekeeping(EngineState& s) {
    MusicState& m = s.music;
    // Only the stream is watched here.
    if (!m.playing || m.onBackend) return;
    if (musicVoiceEnded(s, m.bgm, playerName(m))) {
        m.playing = false;
        m.voiceAsMusic = false;
    }
}
