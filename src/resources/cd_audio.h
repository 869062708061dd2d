// CD audio, emulated from the files of a ripped disc: "cd\trackNN.EXT" in
// the game folder, NN from 01, any format the BGM plays.  The number of
// tracks is the highest NN present.  The volume is the program's own,
// 0..65535 (65535 at start), a linear gain.
#pragma once

#include <string>

struct EngineState;

// `play "*N"`: nothing when N is the track already sounding; else the CD
// stops (with its fade) and track N plays (N above the count: the last).
void playCdTrack(EngineState& s, int track, bool loop);
// With the stop fade (unless FADE is false or config.txt says "cdfadeoff").
void stopCd(EngineState& s, bool fade = true);

void setCdVolume(EngineState& s, int volume);
// The window menu's CD-DA switch: on plays the current track again.
void setCdOn(EngineState& s, bool on);

// The timer: the end of a one-shot track; loops restarted.
void cdHousekeeping(EngineState& s);
