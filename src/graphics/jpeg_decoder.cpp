#include "graphics/jpeg_decoder.h"

#include <turbojpeg.h>

#include "graphics/image_limits.h"

namespace {

// One decompressor per thread, made at the first picture and kept: making
// one costs about as much as the header and the entropy tables of a picture.
struct DecompressorHandle {
    tjhandle handle = tjInitDecompress();
    ~DecompressorHandle() {
        if (handle) tjDestroy(handle);
    }
};

tjhandle threadDecompressor() {
    thread_local DecompressorHandle decompressor;
    return decompressor.handle;
}

}  // namespace

bool decodeJpeg(DibImage& image, const std::uint8_t* data, size_t size) {
    image.clear();
    if (!data || size == 0 || size > 0xFFFFFFFFu) return false;
    tjhandle decompressor = threadDecompressor();
    if (!decompressor) return false;
    int width = 0, height = 0, subsampling = 0, colourspace = 0;
    const auto length = static_cast<unsigned long>(size);
    if (tjDecompressHeader3(decompressor, data, length, &width, &height, &subsampling, &colourspace) != 0)
        return false;
    if (!imageSizeAllowed(width, height) || !image.create(width, height, 24)) return false;
    const int result = tjDecompress2(decompressor, data, length, image.bits.data(), width, image.stride,
                                     height, TJPF_BGR, TJFLAG_BOTTOMUP);
    if (result != 0 && tjGetErrorCode(decompressor) != TJERR_WARNING) {
        image.clear();
        return false;
    }
    return true;
}
