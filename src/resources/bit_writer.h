// Writes a bit string most significant bit first, as the LZSS and SPB
// decoders read it.
#pragma once

#include <cstdint>

#include "platform/files.h"

class BitWriter {
public:
    void put(unsigned value, int width) {
        for (int i = width - 1; i >= 0; --i) {
            current_ = static_cast<std::uint8_t>((current_ << 1) | ((value >> i) & 1));
            if (++filled_ == 8) {
                bytes_.push_back(current_);
                current_ = 0;
                filled_ = 0;
            }
        }
    }
    // The last byte is completed with zero bits.
    platform::Bytes finish() {
        if (filled_) bytes_.push_back(static_cast<std::uint8_t>(current_ << (8 - filled_)));
        filled_ = 0;
        return std::move(bytes_);
    }

private:
    platform::Bytes bytes_;
    std::uint8_t current_ = 0;
    int filled_ = 0;
};
