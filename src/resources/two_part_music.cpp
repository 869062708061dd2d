/*
 * Drives a pair of sounds through the shared MusicState, where twoPartState is 0 when stopped, 1
 * during the first part and 2 once the loop part has taken over. playTwoPartMusic arms the pair
 * and notes the mixer's hand-over count; recordTwoPartSwitch sees that count change and raises
 * firstPartEnded; twoPartHousekeeping lowers the flag and releases the first channel.
 * stopTwoPartMusic brings all of this back to 0 and empty.
 */
#include "resources/two_part_music.h"

#include <optional>
#include <vector>

#include "engine/engine_state.h"
#include "resources/music_volume.h"
#include "resources/resource_lookup.h"
#include "resources/sound_bank.h"
#include "resources/sound_decoders.h"

namespace {

std::optional<MixSound> decodePart(EngineState& s, const std::string& file) {
    auto bytes = readMusicFile(s, file);
    if (!bytes) return std::nullopt;
    return decodeSound(*bytes, soundFileKindOfName(file));
}

void releaseParts(EngineState& s) {
    releaseChannel(s, kFirstPartChannel);
    releaseChannel(s, kLoopPartChannel);
}

}  // namespace

void playTwoPartMusic(EngineState& s, const std::string& first, const std::string& loop) {
    // Comes before the lock below, since stopTwoPartMusic takes m.lock itself. The old pair is
    // therefore gone even when a new part fails to decode.
    stopTwoPartMusic(s);
    MusicState& m = s.music;
    m.saveFlag = true;
    if (first.empty()) return;
    // The decoding, the long part, happens outside the lock.
    auto firstPart = decodePart(s, first);
    auto loopPart = decodePart(s, loop);
    // Both parts or nothing: one failure leaves twoPartState at 0 and neither channel loaded.
    if (!firstPart || !loopPart) return;
    catchUpSound(s);
    std::lock_guard lock(m.lock);
    loadDecodedChannel(s, kFirstPartChannel, std::move(*firstPart), first);
    loadDecodedChannel(s, kLoopPartChannel, std::move(*loopPart), loop);
    Mixer& mixer = *s.sound.mixer;
    for (int channel : {kFirstPartChannel, kLoopPartChannel}) {
        // The music gain carries the music volume; the channels' own stays full.
        mixer.setGroup(s.sound.channels[channel].voice, MixGroup::Music);
        setChannelAttenuation(s, channel, 0);
    }
    m.firstPartFile = first;
    m.loopPartFile = loop;
    // Noted before playAfter links the voices, so that even a very early hand-over shows as a
    // changed count.
    m.handOversWhenArmed = mixer.handOvers();
    m.firstPartEnded = false;
    playChannel(s, kFirstPartChannel, false);
    mixer.playAfter(s.sound.channels[kFirstPartChannel].voice, s.sound.channels[kLoopPartChannel].voice);
    m.twoPartState = 1;
    logMusicEvent("bgm2", "play", first);
}

void stopTwoPartMusic(EngineState& s) {
    MusicState& m = s.music;
    if (m.twoPartState == 0) return;
    if (m.fadeOutMs > 0) {
        // Both parts fade together (the loop part may take over meanwhile),
        // on top of the music volume.
        const int music = m.attenuation.load();
        const int ms = fadeTimeNow(s, m.fadeOutMs);
        logMusicFade("bgm2", m.twoPartState == 1 ? m.firstPartFile : m.loopPartFile, music, kSilentAttenuation, ms);
                runFade(s, music, kSilentAttenuation, ms, [&](int a) {
            // The fade value A starts at the music volume, which the mixer group already applies,
            // so only the difference goes to the channels: with music at 500 and A at 1500, each
            // gets 1000. Silence is passed on whole.
            const int own = a >= kSilentAttenuation ? kSilentAttenuation : a - music;
            setChannelAttenuation(s, kFirstPartChannel, own);
            setChannelAttenuation(s, kLoopPartChannel, own);
        });
            }
    std::lock_guard lock(m.lock);
    logMusicEvent("bgm2", "stop", m.twoPartState == 1 ? m.firstPartFile : m.loopPartFile);
    releaseParts(s);
    m.twoPartState = 0;
    m.firstPartEnded = false;
    m.firstPartFile.clear();
    m.loopPartFile.clear();
}

bool recordTwoPartSwitch(EngineState& s) {
    MusicState& m = s.music;
    std::lock_guard lock(m.lock);
    // Moving to state 2 below makes this test fail on later passes, so one hand-over is recorded
    // once.
    if (m.twoPartState != 1 || !s.sound.mixer || s.sound.mixer->handOvers() == m.handOversWhenArmed) return false;
    m.twoPartState = 2;
    m.firstPartEnded = true;
    logMusicEvent("bgm2", "loop", m.loopPartFile);
    return true;
}

void twoPartHousekeeping(EngineState& s) {
    MusicState& m = s.music;
    std::lock_guard lock(m.lock);
    if (!m.firstPartEnded) return;
    m.firstPartEnded = false;
    releaseChannel(s, kFirstPartChannel);
    SoundChannel& loopPart = s.sound.channels[kLoopPartChannel];
    loopPart.loop = true;
    loopPart.playing = true;
}
