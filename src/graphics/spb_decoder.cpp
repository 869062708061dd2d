#include "graphics/spb_decoder.h"

#include "graphics/image_limits.h"
#include "graphics/surface.h"

namespace {

class BitReader {
public:
    BitReader(const std::uint8_t* data, size_t size) : data_(data), bitsLeft_(static_cast<std::uint64_t>(size) * 8) {}

    bool exhausted() const { return overrun_; }

    // The next n bits (n <= 16), first bit most significant; zeros past the
    // end, which marks the stream as overrun.
    unsigned read(int n) {
        unsigned value = 0;
        for (int i = 0; i < n; ++i) value = (value << 1) | nextBit();
        return value;
    }

private:
    unsigned nextBit() {
        if (bitsLeft_ == 0) {
            overrun_ = true;
            return 0;
        }
        --bitsLeft_;
        const unsigned bit = (data_[position_ >> 3] >> (7 - (position_ & 7))) & 1;
        ++position_;
        return bit;
    }

    const std::uint8_t* data_;
    std::uint64_t position_ = 0;
    std::uint64_t bitsLeft_;
    bool overrun_ = false;
};

// Walks the image rows boustrophedon, top row first.
class SnakeCursor {
public:
    SnakeCursor(SpbPicture& picture, int stride, int channel)
        : picture_(picture), stride_(stride), channel_(channel) {}

    bool inside() const { return row_ < picture_.height; }

    void store(std::uint8_t value) {
        if (!inside()) return;
        const size_t memoryRow = static_cast<size_t>(picture_.height - 1 - row_);
        picture_.pixels[memoryRow * stride_ + static_cast<size_t>(column_) * 3 + channel_] = value;
    }

    void advance() {
        if (!inside()) return;
        column_ += direction_;
        if (column_ >= picture_.width || column_ < 0) {
            ++row_;
            direction_ = -direction_;
            column_ = direction_ > 0 ? 0 : picture_.width - 1;
        }
    }

private:
    SpbPicture& picture_;
    int stride_;
    int channel_;
    int row_ = 0, column_ = 0, direction_ = 1;
};

int deltaBitWidth(BitReader& bits) {
    const unsigned code = bits.read(3);
    if (code == 0) return 0;
    if (code == 7) return static_cast<int>(bits.read(1)) + 1;
    return static_cast<int>(code) + 2;
}

std::uint8_t applyDelta(std::uint8_t value, unsigned d) {
    return (d & 1) ? static_cast<std::uint8_t>(value + (d + 1) / 2) : static_cast<std::uint8_t>(value - d / 2);
}

void decodeChannel(BitReader& bits, SpbPicture& picture, int stride, int channel) {
    SnakeCursor cursor(picture, stride, channel);
    std::uint8_t value = static_cast<std::uint8_t>(bits.read(8));
    cursor.store(value);
    cursor.advance();
    // At least one group is always read, even when the first value was the
    // whole picture (1 x 1).
    do {
        const int width = deltaBitWidth(bits);
        for (int i = 0; i < 4; ++i) {
            if (width == 8)
                value = static_cast<std::uint8_t>(bits.read(8));
            else if (width > 0)
                value = applyDelta(value, bits.read(width));
            cursor.store(value);
            cursor.advance();
        }
    } while (cursor.inside() && !bits.exhausted());
}

// Each group of four pixels costs at least three bits, so a stream too
// short for its header's size is refused before any memory is taken.
bool streamCanHold(size_t size, std::int64_t width, std::int64_t height) {
    const std::int64_t groups = (width * height - 1 + 3) / 4;
    const std::int64_t minimumBits = 32 + 3 * (8 + 3 * (groups > 0 ? groups : 1));
    return static_cast<std::int64_t>(size) * 8 >= minimumBits;
}

}  // namespace

std::optional<SpbPicture> decodeSpb(const std::uint8_t* data, size_t size) {
    if (!data || size < 4) return std::nullopt;
    BitReader bits(data, size);
    SpbPicture picture;
    picture.width = static_cast<int>(bits.read(16));
    picture.height = static_cast<int>(bits.read(16));
    if (!imageSizeAllowed(picture.width, picture.height) || !streamCanHold(size, picture.width, picture.height))
        return std::nullopt;
    const int stride = dibStride(picture.width, 24);
    picture.pixels.assign(static_cast<size_t>(stride) * picture.height, 0);
    for (int channel = 0; channel < 3; ++channel) decodeChannel(bits, picture, stride, channel);
    if (bits.exhausted()) return std::nullopt;
    return picture;
}
