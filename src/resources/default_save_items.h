// Items of the save stream whose records this program does not keep yet
// (music, MIDI and CD; bars and numbers): written from
// those records' defaults and read over, so that the layout never shifts.
// Each record's items are one function, to be replaced by the record's own
// when it exists.  The MCI wave among the music items and the sound
// settings of envdata come from the sound record, item 68 from the buttons.
#pragma once

#include <cstdint>
#include <string>

class SaveWriter;
class SaveReader;
struct EngineState;

// The MCI wave among the music items (53: its file, 56: its loop flag).
struct SavedWave {
    std::string file;
    bool loop = false;
};
// What the wave player plays now, and the wave started again after a load.
SavedWave currentWave(const EngineState& s);
void restoreWave(EngineState& s, const SavedWave& wave);

// The sound settings of envdata: the menu's switches and the attenuations
// (0 full .. 100 silent), and ducking (`bgmdownmode`); CD and ducking keep
// their defaults until music exists.
struct SavedSoundSettings {
    bool soundOn = true, cdOn = true;
    std::int32_t voiceAttenuation = 0, effectAttenuation = 0, musicBaseAttenuation = 0;
    bool ducking = false;
};
SavedSoundSettings currentSoundSettings(const EngineState& s);
void applySoundSettings(EngineState& s, const SavedSoundSettings& settings);

// What a slot keeps of the music players, read aside and put back into the
// music record after a load has stopped every player.
struct SavedMusic {
    std::string midiFile, bgmFile, firstPartFile, loopPartFile, numberText;
    std::int32_t cdTrack = -1;
    bool midiLoop = false, cdLoop = false, bgmLoop = false, saveFlag = false, hasNumber = false;
};
void restoreMusic(EngineState& s, const SavedMusic& music);

// Items 52 to 60.
void writeMusicItems(SaveWriter& w, const EngineState& s);
void readMusicItems(SaveReader& r, SavedWave& wave, SavedMusic& music);
// Items 63 and 64.
void writeBarItems(SaveWriter& w, const EngineState& s);
void readBarItems(SaveReader& r);
// Item 68: the image tag of `btndef`, loaded again after a load.
void writeButtonImageItem(SaveWriter& w, const EngineState& s);
void readButtonImageItem(SaveReader& r, std::string& tag);
void restoreButtonImage(EngineState& s, const std::string& tag);
// Items 72 and 73.
void writeLoopBgmItems(SaveWriter& w, const EngineState& s);
void readLoopBgmItems(SaveReader& r, SavedMusic& music);
// Items 86 and 87.
void writeMusicNumberItems(SaveWriter& w, const EngineState& s);
void readMusicNumberItems(SaveReader& r, SavedMusic& music);
