/*
 * Decodes the first frame of a GIF held in memory. decodeGif opens giflib over a MemoryReader,
 * makes a 24-bit canvas of the logical screen size and walks the records: extensions may set the
 * transparent index, and the first image record is painted and ends the walk. Any failure, even a
 * frame that breaks off halfway, leaves the image cleared and returns false.
 */
#include "graphics/gif_decoder.h"

#include <gif_lib.h>

#include <cstring>
#include <vector>

#include "graphics/image_limits.h"

namespace {

// position never passes size, so size - position in readFromMemory cannot wrap.
struct MemoryReader {
    const std::uint8_t* data;
    size_t size;
    size_t position = 0;
};

// giflib's read callback: it copies what is left when fewer bytes remain than asked for, and the
// short count tells giflib that the data ended. With 10 bytes left, a request for 255 copies and
// returns 10.
int readFromMemory(GifFileType* gif, GifByteType* out, int count) {
    auto* reader = static_cast<MemoryReader*>(gif->UserData);
    const size_t available = reader->size - reader->position;
    const size_t n = count < 0 ? 0 : std::min(static_cast<size_t>(count), available);
    std::memcpy(out, reader->data + reader->position, n);
    reader->position += n;
    return static_cast<int>(n);
}

struct GifHandle {
    GifFileType* gif = nullptr;
    ~GifHandle() {
        if (gif) DGifCloseFile(gif, nullptr);
    }
};

// The transparent index of a graphic control extension, or -1.
int readExtensions(GifFileType* gif, int transparentIndex, bool& ok) {
    int code = 0;
    GifByteType* block = nullptr;
    if (DGifGetExtension(gif, &code, &block) != GIF_OK) return ok = false, transparentIndex;
    // block[0] is the length of the sub-block; bit 0 of block[1] says whether block[4] holds a
    // transparent index. Other extensions leave the index as it was.
    if (code == GRAPHICS_EXT_FUNC_CODE && block && block[0] >= 4)
        transparentIndex = (block[1] & 1) ? block[4] : -1;
    // The remaining sub-blocks have to be read to the end, or the next record type would be read
    // from the middle of this extension.
    while (block) {
        if (DGifGetExtensionNext(gif, &block) != GIF_OK) return ok = false, transparentIndex;
    }
    return transparentIndex;
}

// The rows of the frame in the order they are stored: interlaced frames
// come in four passes.
std::vector<int> storedRowOrder(int height, bool interlaced) {
    std::vector<int> order;
    order.reserve(static_cast<size_t>(height));
    if (!interlaced) {
        for (int y = 0; y < height; ++y) order.push_back(y);
        return order;
    }
    // A height of 10 gives rows 0 8, then 4, then 2 6, then 1 3 5 7 9.
    const int starts[] = {0, 4, 2, 1}, steps[] = {8, 8, 4, 2};
    for (int pass = 0; pass < 4; ++pass)
        for (int y = starts[pass]; y < height; y += steps[pass]) order.push_back(y);
    return order;
}

bool readFirstFrame(GifFileType* gif, DibImage& image, int transparentIndex) {
    if (DGifGetImageDesc(gif) != GIF_OK) return false;
    const GifImageDesc& frame = gif->Image;
    if (!imageSizeAllowed(frame.Width, frame.Height)) return false;
    const ColorMapObject* colours = frame.ColorMap ? frame.ColorMap : gif->SColorMap;
    if (!colours) return false;
    std::vector<GifPixelType> line(static_cast<size_t>(frame.Width));
    for (int y : storedRowOrder(frame.Height, frame.Interlace)) {
        // Rows outside the canvas are read too, because giflib hands out lines strictly in stored
        // order.
        if (DGifGetLine(gif, line.data(), frame.Width) != GIF_OK) return false;
        const int canvasY = frame.Top + y;
        if (canvasY < 0 || canvasY >= image.height) continue;
        std::uint8_t* row = image.row(canvasY);
        for (int x = 0; x < frame.Width; ++x) {
            const int canvasX = frame.Left + x;
            const int index = line[static_cast<size_t>(x)];
            if (canvasX < 0 || canvasX >= image.width || index == transparentIndex || index >= colours->ColorCount)
                continue;
            const GifColorType& c = colours->Colors[index];
            row[3 * canvasX] = c.Blue;
            row[3 * canvasX + 1] = c.Green;
            row[3 * canvasX + 2] = c.Red;
        }
    }
    return true;
}

}  // namespace

bool decodeGif(DibImage& image, const std::uint8_t* data, size_t size) {
    image.clear();
    if (!data || size < 6) return false;
    MemoryReader reader{data, size};
    GifHandle handle;
    int error = 0;
    handle.gif = DGifOpen(&reader, readFromMemory, &error);
    if (!handle.gif || !image.create(handle.gif->SWidth, handle.gif->SHeight, 24)) return image.clear(), false;
    int transparentIndex = -1;
    for (;;) {
        GifRecordType record;
        if (DGifGetRecordType(handle.gif, &record) != GIF_OK) break;
        if (record == IMAGE_DESC_RECORD_TYPE) {
            if (readFirstFrame(handle.gif, image, transparentIndex)) return true;
            break;
        }
        if (record == EXTENSION_RECORD_TYPE) {
            bool ok = true;
            transparentIndex = readExtensions(handle.gif, transparentIndex, ok);
            if (!ok) break;
            continue;
        }
        break;  // the end of the file before any frame
    }
    image.clear();
    return false;
}
