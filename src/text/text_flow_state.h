// What the statement loop shares with the text flow: the text window's
// position and size in characters, the deferred new page, the read-text
// record and skip mode.
#pragma once

#include <cstdint>
#include <vector>

struct TextFlowState {
    int column = 0;
    int line = 0;
    int charsPerRow = 23;
    int rowCount = 16;
    int clickStrLines = 0;
    bool deferredNewPage = false;  // `texec2`
    bool skipMode = false;
    std::vector<std::uint8_t> readBits;  // one bit per script byte

    bool isRead(int offset) const {
        size_t byte = static_cast<size_t>(offset) / 8;
        return byte < readBits.size() && (readBits[byte] & (1u << (offset % 8)));
    }
    void markRead(int offset) {
        size_t byte = static_cast<size_t>(offset) / 8;
        if (byte < readBits.size()) readBits[byte] |= static_cast<std::uint8_t>(1u << (offset % 8));
    }
};
