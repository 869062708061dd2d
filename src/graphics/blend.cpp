/*
 * Fills the shared table of rounded-down products: 128 and 128 give 16384 / 255 = 64.
 */
#include "graphics/blend.h"

BlendTable::BlendTable() {
    for (int a = 0; a < 256; ++a)
        for (int b = 0; b < 256; ++b) entries_[static_cast<size_t>(a) * 256 + b] = static_cast<std::uint8_t>(a * b / 255);
}

const BlendTable& blendTable() {
    static const BlendTable table;
    return table;
}
