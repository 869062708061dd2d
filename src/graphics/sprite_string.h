// Sprite strings: the small language of `spstr` and of extended buttons.
//
//   C10  C10-12  M3,100,200  P5  P5,2  S1,(click.wav)  S1,()
//
// hide, hide a range, show and move, show with a cell, play a sound on a
// channel (an empty name stops it).  Blanks and tabs are skipped; letters
// may be in either case.
#pragma once

#include <string_view>

struct EngineState;

constexpr int kSpriteStringChannels = 200;
constexpr int kMaxSpriteStringDigits = 18;

// Runs TEXT; anything it does not understand is the script error
// "拡張ボタン指定が間違っています：TEXT".
void runSpriteString(EngineState& s, std::string_view text);

void cmdSpstr(EngineState& s);
