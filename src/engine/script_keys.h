// The one-byte keys of the two scrambled script files.  Each byte of the file
// is exclusive-ored with its kind's key; the same key scrambles and
// descrambles.  The packing tool and the loader both take them from here.
#pragma once

constexpr unsigned char kScrambleKeyZat = 0x84;  // "qscript.zat"
constexpr unsigned char kScrambleKeyDat = 0x71;  // "qscript.dat"
