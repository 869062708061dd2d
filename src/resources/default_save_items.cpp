#include "resources/default_save_items.h"

#include "engine/engine_state.h"
#include "engine/readers.h"
#include "graphics/image_tag.h"
#include "resources/wave_player.h"
#include "resources/save_stream.h"

namespace {

constexpr size_t kBars = 100, kBarNumbers = 7;
constexpr size_t kNumberDisplays = 100, kNumberDisplayNumbers = 6;

}  // namespace

SavedSoundSettings currentSoundSettings(const EngineState& s) {
    SavedSoundSettings settings;
    settings.soundOn = s.sound.soundOn;
    settings.voiceAttenuation = s.sound.voiceAttenuation;
    settings.effectAttenuation = s.sound.seAttenuation;
    settings.musicBaseAttenuation = s.sound.musicBaseAttenuation;
    return settings;
}

void applySoundSettings(EngineState& s, const SavedSoundSettings& settings) {
    s.sound.soundOn = settings.soundOn;
    s.sound.voiceAttenuation = settings.voiceAttenuation;
    s.sound.seAttenuation = settings.effectAttenuation;
    s.sound.musicBaseAttenuation = settings.musicBaseAttenuation;
}

// Only a wave that is still playing is saved: a finished one-shot is not
// started again by a load.
SavedWave currentWave(const EngineState& s) {
    const WavePlayer& wave = s.sound.wave;
    if (!wave.voice || wave.file.empty()) return {};
    return {wave.file, wave.loop};
}

void restoreWave(EngineState& s, const SavedWave& wave) {
    if (!wave.file.empty()) playWave(s, wave.file, wave.loop, false);
}

void writeMusicItems(SaveWriter& w, const EngineState& s) {
    const SavedWave wave = currentWave(s);
    w.string("");  // MIDI file
    w.string(wave.file);
    w.number(-1);  // CD track: none
    w.number(0);   // MIDI loop
    w.flag(wave.loop);
    w.zeros(3);    // CD loop, media-graph playing, music save flag
    w.string("");  // music file
}

void readMusicItems(SaveReader& r, SavedWave& wave) {
    r.string(kMaxStringBytes);
    wave.file = r.string(kMaxStringBytes);
    r.skipNumbers(2);
    wave.loop = r.flag();
    r.skipNumbers(3);
    r.string(kMaxStringBytes);
}

void writeBarItems(SaveWriter& w, const EngineState&) { w.zeros(kBars * kBarNumbers + kNumberDisplays * kNumberDisplayNumbers); }
void readBarItems(SaveReader& r) { r.skipNumbers(kBars * kBarNumbers + kNumberDisplays * kNumberDisplayNumbers); }

void writeButtonImageItem(SaveWriter& w, const EngineState& s) {
    w.string(s.buttons.settings.hasImage ? std::string_view(s.buttons.buttonImage.name) : std::string_view());
}

void readButtonImageItem(SaveReader& r, std::string& tag) { tag = r.string(kMaxStringBytes); }

void restoreButtonImage(EngineState& s, const std::string& tag) {
    s.buttons.forgetButtons();
    if (tag.empty()) return;
    loadPicture(s, s.buttons.buttonImage, tag);
    s.buttons.settings.hasImage = s.buttons.buttonImage.hasImage();
}

void writeLoopBgmItems(SaveWriter& w, const EngineState&) {
    w.string("");
    w.string("");
}

void readLoopBgmItems(SaveReader& r) {
    r.string(kMaxStringBytes);
    r.string(kMaxStringBytes);
}

void writeMusicNumberItems(SaveWriter& w, const EngineState&) {
    w.number(0);
    w.string("");
}

void readMusicNumberItems(SaveReader& r) {
    r.number();
    r.string(kMaxStringBytes);
}
