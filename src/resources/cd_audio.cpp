/*
 * Plays numbered files from the folder "cd" through one music voice, in place of a disc drive. The
 * state lives in EngineState's music part: cdTrack is the current track, or -1 for none, and
 * cd.voice is nonzero while a voice is held. Starting a track stops the old one first, and the
 * housekeeping call clears cdTrack once the voice has ended. The track number is kept apart from
 * the voice, so it survives the CD being switched off.
 */
#include "resources/cd_audio.h"

#include <algorithm>
#include <cctype>
#include <cstdio>
#include <filesystem>
#include <optional>

#include "engine/engine_state.h"
#include "engine/script_error.h"
#include "platform/files.h"
#include "platform/platform.h"
#include "resources/archive_names.h"
#include "resources/music_volume.h"
#include "resources/sound_bank.h"
#include "text/event_loop.h"

namespace {

constexpr int kFullCdVolume = 65535;
constexpr int kStopFadeSteps = 99;
constexpr std::uint32_t kSettleAfterStopMs = 1000;

struct TrackFile {
    int number = 0;
    std::filesystem::path path;
};

// "trackNN.EXT" (any case): NN; nothing for other names.
std::optional<int> trackNumberOf(const std::string& name) {
    const std::string folded = archive_names::foldCase(name);
    if (folded.compare(0, 5, "track") != 0) return std::nullopt;
    size_t at = 5;
    int number = 0;
    // The bound on the number keeps it from overflowing. "Track07.ogg" gives 7, while
    // "track123456.ogg" stops after 12345, finds a digit instead of the dot and is refused.
    while (at < folded.size() && std::isdigit(static_cast<unsigned char>(folded[at])) && number < 10000)
        number = number * 10 + (folded[at++] - '0');
    if (at == 5 || at >= folded.size() || folded[at] != '.') return std::nullopt;
    return number;
}

std::vector<TrackFile> trackFiles() {
    std::vector<TrackFile> tracks;
    auto folder = platform::resolveExisting("cd");
    if (!folder) return tracks;
    for (const std::string& name : platform::filesInFolder(*folder))
        if (auto number = trackNumberOf(name); number && *number >= 1) tracks.push_back({*number, *folder / name});
    return tracks;
}

// One flag covers every reason, so after the first warning a different problem is silent too.
void warnOnce(EngineState& s, const char* what, int track) {
    if (s.music.cdWarned) return;
    s.music.cdWarned = true;
    std::fprintf(stderr, "quillorn: CD audio: %s (track %d); nothing sounds\n", what, track);
}

float cdGain(int volume) { return static_cast<float>(volume) / static_cast<float>(kFullCdVolume); }

void setTrackGain(EngineState& s, int volume) {
    if (s.music.cd.voice) s.sound.mixer->setGain(s.music.cd.voice, cdGain(volume));
}

// Waits, handling messages, until DEADLINE; false when closing or a request ends it.
bool pumpUntil(EngineState& s, std::uint32_t deadline) {
    if (musicClosing(s)) return false;
    return waitUntil(s, deadline) && !musicClosing(s);
}

void startTrack(EngineState& s, int track) {
    MusicState& m = s.music;
    const auto tracks = trackFiles();
    if (tracks.empty()) return warnOnce(s, "no track files in the folder cd", track);
    int count = 0;
    for (const TrackFile& t : tracks) count = std::max(count, t.number);
    // The count is the highest number, not how many files there are. With tracks 2, 3 and 5, a
    // request for 9 plays 5, and a request for 4 stays 4 and gives the missing file warning.
    track = std::min(track, count);
    // Recorded before the switch is tested, so a track requested while the CD is off starts when
    // setCdOn turns it on.
    m.cdTrack = track;
    if (!m.cdOn) return;
    auto file = std::find_if(tracks.begin(), tracks.end(), [&](const TrackFile& t) { return t.number == track; });
    if (file == tracks.end()) return warnOnce(s, "the track's file is missing", track);
    auto bytes = platform::readFile(file->path);
    const std::string name = file->path.filename().string();
    if (!bytes || !startMusicVoice(s, m.cd, name, std::move(*bytes), m.cdLoop, MixGroup::None, cdGain(m.cdVolume)))
        return warnOnce(s, "the track cannot be played", track);
    logMusicEvent("cd", "play", name, track);
}

}  // namespace

void playCdTrack(EngineState& s, int track, bool loop) {
    MusicState& m = s.music;
    catchUpSound(s);
    // A track that is still sounding is left entirely alone, and LOOP is not taken over either.
    // One that has finished starts again.
    if (track == m.cdTrack && m.cd.voice && !s.sound.mixer->finished(m.cd.voice)) return;
    stopCd(s);
    // Tested after the stop, so an out-of-range number silences the CD before the error is raised.
    if (track < 1) scriptError("CD-DA再生エラー", "パラメータの値が範囲外です。");
    m.cdLoop = loop;
    startTrack(s, track);
}

void stopCd(EngineState& s, bool fade) {
    MusicState& m = s.music;
    if (m.cd.voice) {
        // The fade scales the volume held at its start and changes only the voice's gain. cdVolume
        // keeps its value, and the next track starts at full setting.
        const int volume = m.cdVolume;
        if (fade && m.cdStopFadeMs > 0 && !s.run.cdFadeOff) {
            logMusicFade("cd", m.cd.file, volume, 0, m.cdStopFadeMs, m.cdTrack);
            const std::uint32_t stepMs = static_cast<std::uint32_t>(m.cdStopFadeMs / 100);
            // Steps run from 99% down to 1%. A fade of 2000 ms waits 20 ms per step, 1980 ms in
            // all; below 100 ms the step is 0. An interrupted wait ends the fade early, but the
            // voice is still stopped.
            for (int k = kStopFadeSteps; k >= 1; --k) {
                setTrackGain(s, volume * k / 100);
                if (!pumpUntil(s, s.platform->now() + stepMs)) break;
            }
            logMusicEvent("cd", "stop", m.cd.file, m.cdTrack);
            stopMusicVoice(s, m.cd);
            pumpUntil(s, s.platform->now() + kSettleAfterStopMs);
        } else {
            logMusicEvent("cd", "stop", m.cd.file, m.cdTrack);
            stopMusicVoice(s, m.cd);
        }
    }
    m.cdTrack = -1;
}

void setCdVolume(EngineState& s, int volume) {
    MusicState& m = s.music;
    // Stored even when nothing plays, because startTrack takes the gain of a new voice from it.
    m.cdVolume = std::clamp(volume, 0, kFullCdVolume);
    catchUpSound(s);
    setTrackGain(s, m.cdVolume);
    logVolumeEvent("cd", m.cdVolume);
}

void setCdOn(EngineState& s, bool on) {
    MusicState& m = s.music;
    if (m.cdOn == on) return;
    if (!on) {
        // stopCd resets cdTrack to -1, so the number is saved and put back for the next switch-on,
        // which plays that track from its beginning.
        const int track = m.cdTrack;
        stopCd(s, false);
        m.cdTrack = track;
        m.cdOn = false;
        return;
    }
    m.cdOn = true;
    if (m.cdTrack >= 1) startTrack(s, m.cdTrack);
}

void cdHousekeeping(EngineState& s) {
    MusicState& m = s.music;
    // Clearing the number keeps setCdOn from bringing back a track that has already ended.
    if (musicVoiceEnded(s, m.cd, "cd", m.cdTrack)) m.cdTrack = -1;
}
