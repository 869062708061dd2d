#include "graphics/spb_decoder.h"

#include "graphics/image_limits.h"
#include "graphics/surface.h"

namespace {

class BitReader {
public:
    BitReader(const std::uint8_t* data, size_t size) : next_(data), end_(data + size) {}

    bool exhausted() const { return overrun_; }

    // The next n bits (n <= 32), first bit most significant; zeros past the
    // end, which marks the stream as overrun.  Bits are taken from a 64-bit
    // window refilled a byte at a time, not one by one.
    unsigned read(int n) {
        if (n == 0) return 0;
        if (count_ < n) refill();
        if (count_ < n) {
            overrun_ = true;
            count_ = n;  // the window is zero past the end
        }
        const unsigned value = static_cast<unsigned>(window_ >> (64 - n));
        window_ <<= n;
        count_ -= n;
        return value;
    }

private:
    void refill() {
        while (count_ <= 56 && next_ < end_) {
            window_ |= static_cast<std::uint64_t>(*next_++) << (56 - count_);
            count_ += 8;
        }
    }

    const std::uint8_t* next_;
    const std::uint8_t* end_;
    std::uint64_t window_ = 0;
    int count_ = 0;
    bool overrun_ = false;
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

// Decodes one channel in stream order: the rows boustrophedon, top row
// first, so value i of row r lies at column i (even r) or width-1-i (odd r).
void decodeChannelValues(BitReader& bits, std::vector<std::uint8_t>& values) {
    const size_t total = values.size();
    std::uint8_t value = static_cast<std::uint8_t>(bits.read(8));
    values[0] = value;
    size_t next = 1;
    // At least one group is always read, even when the first value was the
    // whole picture (1 x 1).
    do {
        // A group's four codes have the same width: they are taken in one read.
        const int width = deltaBitWidth(bits);
        const unsigned group = width > 0 ? bits.read(4 * width) : 0;
        const unsigned mask = (1u << width) - 1;
        for (int i = 0; i < 4; ++i) {
            const unsigned code = (group >> (width * (3 - i))) & mask;
            if (width == 8)
                value = static_cast<std::uint8_t>(code);
            else if (width > 0)
                value = applyDelta(value, code);
            if (next < total) values[next] = value;
            ++next;
        }
    } while (next < total && !bits.exhausted());
}

void storeChannel(const std::vector<std::uint8_t>& values, SpbPicture& picture, int stride, int channel) {
    const int width = picture.width;
    for (int row = 0; row < picture.height; ++row) {
        std::uint8_t* out = picture.pixels.data() + static_cast<size_t>(picture.height - 1 - row) * stride + channel;
        const std::uint8_t* in = values.data() + static_cast<size_t>(row) * width;
        if (row % 2 == 0)
            for (int x = 0; x < width; ++x) out[x * 3] = in[x];
        else
            for (int x = 0; x < width; ++x) out[x * 3] = in[width - 1 - x];
    }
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
    std::vector<std::uint8_t> values(static_cast<size_t>(picture.width) * picture.height);
    for (int channel = 0; channel < 3; ++channel) {
        decodeChannelValues(bits, values);
        storeChannel(values, picture, stride, channel);
    }
    if (bits.exhausted()) return std::nullopt;
    return picture;
}
