// Archive tables, LZSS and SPB streams from arbitrary bytes: every reader
// must end cleanly, keep its results inside the input, and the encoders'
// output must decode back to what they were given.
#include <cstdint>
#include <cstring>
#include <span>

#include "graphics/spb_decoder.h"
#include "resources/archive_formats.h"
#include "resources/lzss.h"
#include "resources/spb_encoder.h"

namespace {

constexpr size_t kEncodeLimit = 2048;

void require(bool condition) {
    if (!condition) __builtin_trap();
}

// Every entry a table reader reports lies inside the archive; its data is
// decoded as the interpreter would.
void readTables(std::span<const std::uint8_t> input) {
    archive_formats::MemoryBytes archive(input);
    auto visit = [&](const archive_formats::TableEntry& e) {
        require(e.offset <= input.size() && e.storedSize <= input.size() - e.offset);
        auto data = input.subspan(static_cast<size_t>(e.offset), e.storedSize);
        if (e.compression == archive_formats::Compression::Lzss) {
            auto out = lzss::decode(data, e.unpackedSize);
            require(out.size() <= e.unpackedSize && out.size() <= lzss::maxUnpackedSize(data.size()));
        } else if (e.compression == archive_formats::Compression::Spb) {
            (void)decodeSpb(data.data(), data.size());
        }
        return true;
    };
    for (int leading = 0; leading <= 3; ++leading) (void)readQlaTable(archive, leading, visit);
    (void)readQl2Table(archive, visit);
    (void)readExternalTable(archive, visit);
}

// The whole input as one stream and as two pieces gives the same bytes.
void decodeLzss(std::span<const std::uint8_t> input) {
    auto whole = lzss::decode(input, SIZE_MAX);
    require(whole.size() <= lzss::maxUnpackedSize(input.size()));
    lzss::Decoder decoder;
    platform::Bytes pieces;
    size_t cut = input.empty() ? 0 : input[0] % input.size();
    decoder.feed(input.first(cut), pieces, SIZE_MAX);
    decoder.feed(input.subspan(cut), pieces, SIZE_MAX);
    require(pieces == whole);
    if (input.size() <= kEncodeLimit) {
        auto packed = lzss::encode(input);
        auto back = lzss::decode(packed, input.size());
        require(back.size() == input.size() && (input.empty() || std::memcmp(back.data(), input.data(), input.size()) == 0));
    }
}

// The input as a small picture: the SPB encoder and decoder agree on it.
void roundTripSpb(std::span<const std::uint8_t> input) {
    if (input.size() < 3) return;
    const int width = 1 + input[0] % 64, height = 1 + input[1] % 64;
    const size_t stride = (static_cast<size_t>(width) * 3 + 3) / 4 * 4;
    platform::Bytes pixels(stride * static_cast<size_t>(height), 0);
    for (int y = 0; y < height; ++y)
        for (size_t x = 0; x < static_cast<size_t>(width) * 3; ++x)
            pixels[stride * static_cast<size_t>(y) + x] = input[2 + (y * width * 3 + x) % (input.size() - 2)];
    auto packed = encodeSpb(width, height, pixels);
    require(packed.has_value());
    auto picture = decodeSpb(packed->data(), packed->size());
    require(picture && picture->width == width && picture->height == height && picture->pixels == pixels);
}

}  // namespace

extern "C" int LLVMFuzzerTestOneInput(const std::uint8_t* data, size_t size) {
    std::span<const std::uint8_t> input(data, size);
    readTables(input);
    decodeLzss(input);
    (void)decodeSpb(data, size);
    roundTripSpb(input);
    return 0;
}
