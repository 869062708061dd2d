/*
 * Chooses a decoder by a picture's leading bytes, so the file's extension plays no part. The
 * target image is emptied first, and each decoder's own result is passed straight back. The BMP
 * branch has one step more, since its reader can hand over depths other than 24 bits.
 */
#include "graphics/picture_decoder.h"

#include <cstring>

#include "graphics/bmp.h"
#include "graphics/gif_decoder.h"
#include "graphics/jpeg_decoder.h"
#include "graphics/png_decoder.h"
#include "graphics/surface_blit.h"

namespace {

bool startsWith(const std::uint8_t* data, size_t size, const char* magic) {
    const size_t n = std::strlen(magic);
    return size >= n && std::memcmp(data, magic, n) == 0;
}

// Paletted and other BMP depths are drawn into a 24-bit picture, as the
// platform loader renders every picture.
bool decodeBmpAs24Bit(DibImage& image, const std::uint8_t* data, size_t size) {
    DibImage decoded;
    if (!readBmpMemory(decoded, data, size)) return false;
    if (decoded.bitCount == 24) {
        image = std::move(decoded);
        return true;
    }
    // A target that cannot be made ends in false here, before anything is drawn.
    if (!image.create(decoded.width, decoded.height, 24)) return false;
    bitBlt(image, 0, 0, decoded.width, decoded.height, decoded, 0, 0);
    return true;
}

}  // namespace

bool decodeAnyPicture(DibImage& image, const std::uint8_t* data, size_t size) {
    image.clear();
    if (!data) return false;
    if (startsWith(data, size, "\xFF\xD8")) return decodeJpeg(image, data, size);
    if (startsWith(data, size, "GIF8")) return decodeGif(image, data, size);
    // No mask is asked for, so decodePng ignores the cell count given as 1.
    if (startsWith(data, size, "\x89PNG")) return decodePng(image, data, size, false, 1);
    if (startsWith(data, size, "BM")) return decodeBmpAs24Bit(image, data, size);
    return false;
}
