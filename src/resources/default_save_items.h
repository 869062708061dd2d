// Items of the save stream whose records this program does not keep yet
// (music, MIDI, CD and the MCI wave; bars and numbers; the button image):
// written from those records' defaults and read over, so that the layout
// never shifts.  Each record's items are one function, to be replaced by
// the record's own when it exists.
#pragma once

class SaveWriter;
class SaveReader;
struct EngineState;

// Items 52 to 60.
void writeMusicItems(SaveWriter& w, const EngineState& s);
void readMusicItems(SaveReader& r);
// Items 63 and 64.
void writeBarItems(SaveWriter& w, const EngineState& s);
void readBarItems(SaveReader& r);
// Item 68.
void writeButtonImageItem(SaveWriter& w, const EngineState& s);
void readButtonImageItem(SaveReader& r);
// Items 72 and 73.
void writeLoopBgmItems(SaveWriter& w, const EngineState& s);
void readLoopBgmItems(SaveReader& r);
// Items 86 and 87.
void writeMusicNumberItems(SaveWriter& w, const EngineState& s);
void readMusicNumberItems(SaveReader& r);
