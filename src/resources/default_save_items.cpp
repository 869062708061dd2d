/*
 * Carries music, sound, bar and button state between the engine and the save stream. The write
 * functions put items straight from the engine state; the read functions take them into SavedWave,
 * SavedMusic or a tag, and the restore functions apply those afterwards. Items are found by their
 * order alone, so each write and read pair must keep the same sequence and types. One SavedMusic
 * is filled by three readers, and all of them must have run before restoreMusic.
 */
#include "resources/default_save_items.h"

#include "engine/engine_state.h"
#include "engine/readers.h"
#include "graphics/image_tag.h"
#include "resources/music_commands.h"
#include "resources/music_state.h"
#include "resources/wave_player.h"
#include "resources/save_stream.h"

namespace {

constexpr size_t kBars = 100, kBarNumbers = 7;
constexpr size_t kNumberDisplays = 100, kNumberDisplayNumbers = 6;

}  // namespace

SavedSoundSettings currentSoundSettings(const EngineState& s) {
    // cdOn and ducking are not copied, so they keep the defaults of the struct, and
    // applySoundSettings ignores them.
    SavedSoundSettings settings;
    settings.soundOn = s.sound.soundOn;
    settings.voiceAttenuation = s.sound.voiceAttenuation;
    settings.effectAttenuation = s.sound.seAttenuation;
    settings.musicBaseAttenuation = s.music.baseAttenuation.load();
    return settings;
}

void applySoundSettings(EngineState& s, const SavedSoundSettings& settings) {
    s.sound.soundOn = settings.soundOn;
    s.sound.voiceAttenuation = settings.voiceAttenuation;
    s.sound.seAttenuation = settings.effectAttenuation;
    s.music.baseAttenuation.store(settings.musicBaseAttenuation);
    // The current attenuation is set along with the base, so that a difference between the two
    // does not outlast the load.
    s.music.attenuation.store(settings.musicBaseAttenuation);
}

// Only a wave that is still playing is saved: a finished one-shot is not
// started again by a load.
SavedWave currentWave(const EngineState& s) {
    const WavePlayer& wave = s.sound.wave;
    if (!wave.voice || wave.file.empty()) return {};
    return {wave.file, wave.loop};
}

void restoreWave(EngineState& s, const SavedWave& wave) {
    // An empty name means that no wave was playing at the save.
    if (!wave.file.empty()) playWave(s, wave.file, wave.loop, false);
}

// Item 58 holds whether the BGM was looping when the snapshot was taken: a
// saved piece that loops plays on looping after a load, one played once
// starts once again.
void writeMusicItems(SaveWriter& w, const EngineState& s) {
    const SavedWave wave = currentWave(s);
    const MusicState& m = s.music;
    w.string(m.midi.file);
    w.string(wave.file);
    w.number(m.cdTrack);
    w.flag(m.midi.loop);
    w.flag(wave.loop);
    w.flag(m.cdLoop);
    // This flag does not depend on saveFlag, so it can be true while the BGM name below is empty.
    w.flag(m.playing && m.bgm.loop);
    w.flag(m.saveFlag);
    // The name is kept only when saving is on, music is playing and it is not a voice played as
    // music. Otherwise an empty string still takes the item's place.
    w.string(m.saveFlag && m.playing && !m.voiceAsMusic ? std::string_view(m.bgm.file) : std::string_view());
}

void readMusicItems(SaveReader& r, SavedWave& wave, SavedMusic& music) {
    music.midiFile = r.string(kMaxStringBytes);
    wave.file = r.string(kMaxStringBytes);
    music.cdTrack = r.number();
    music.midiLoop = r.flag();
    wave.loop = r.flag();
    music.cdLoop = r.flag();
    music.bgmLoop = r.flag();
    music.saveFlag = r.flag();
    music.bgmFile = r.string(kMaxStringBytes);
}

void restoreMusic(EngineState& s, const SavedMusic& saved) {
    MusicState& m = s.music;
    m.midi.file = saved.midiFile;
    m.midi.loop = saved.midiLoop;
    m.cdTrack = saved.cdTrack;
    m.cdLoop = saved.cdLoop;
    m.saveFlag = saved.saveFlag;
    m.bgm.file = saved.bgmFile;
    m.bgm.loop = saved.bgmLoop;
    m.hasNumber = saved.hasNumber;
    m.numberText = saved.numberText;
    m.firstPartFile = saved.firstPartFile;
    m.loopPartFile = saved.loopPartFile;
    // Comes last because it is given only the engine state, so every field has to be in place
    // before it.
    restartSavedMusic(s);
}

// 100 * 7 + 100 * 6 = 1300 zeros, and readBarItems must skip the same count or the items after it
// would shift.
void writeBarItems(SaveWriter& w, const EngineState&) { w.zeros(kBars * kBarNumbers + kNumberDisplays * kNumberDisplayNumbers); }
void readBarItems(SaveReader& r) { r.skipNumbers(kBars * kBarNumbers + kNumberDisplays * kNumberDisplayNumbers); }

void writeButtonImageItem(SaveWriter& w, const EngineState& s) {
    w.string(s.buttons.settings.hasImage ? std::string_view(s.buttons.buttonImage.name) : std::string_view());
}

void readButtonImageItem(SaveReader& r, std::string& tag) { tag = r.string(kMaxStringBytes); }

void restoreButtonImage(EngineState& s, const std::string& tag) {
    // Done even for an empty tag, so that buttons from before the load do not remain.
    s.buttons.forgetButtons();
    if (tag.empty()) return;
    loadPicture(s, s.buttons.buttonImage, tag);
    // Taken from the picture after loading, not from the tag being present.
    s.buttons.settings.hasImage = s.buttons.buttonImage.hasImage();
}

void writeLoopBgmItems(SaveWriter& w, const EngineState& s) {
    // Read once, so that both names are written or both left empty even if the state changes in
    // between.
    const bool playing = s.music.twoPartState.load() != 0;
    w.string(playing ? std::string_view(s.music.firstPartFile) : std::string_view());
    w.string(playing ? std::string_view(s.music.loopPartFile) : std::string_view());
}

void readLoopBgmItems(SaveReader& r, SavedMusic& music) {
    music.firstPartFile = r.string(kMaxStringBytes);
    music.loopPartFile = r.string(kMaxStringBytes);
}

void writeMusicNumberItems(SaveWriter& w, const EngineState& s) {
    // The flag keeps a number with an empty text apart from no number at all.
    w.flag(s.music.hasNumber);
    w.string(s.music.hasNumber ? std::string_view(s.music.numberText) : std::string_view());
}

void readMusicNumberItems(SaveReader& r, SavedMusic& music) {
    music.hasNumber = r.flag();
    music.numberText = r.string(kMaxStringBytes);
}
