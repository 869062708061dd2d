/*
 * Decodes a PNG held in memory, either straight into the DIB's rows or, when a mask is wanted,
 * into an RGBA buffer that is afterwards split into picture and mask. decodePng describes the work
 * in a PngJob, which runLibpng and its read callback share. An error inside libpng jumps back to
 * the setjmp in runLibpng, where the handles are freed and false is returned. decodePng then
 * empties the image, as some rows may already be filled.
 */
#include "graphics/png_decoder.h"

#include <png.h>

#include <algorithm>
#include <csetjmp>
#include <cstring>
#include <vector>

#include "graphics/image_limits.h"

namespace {

struct PngJob {
    const std::uint8_t* data = nullptr;
    size_t size = 0;
    size_t position = 0;
    bool withAlpha = false;  // decode RGBA into rgba, else BGR straight into image
    DibImage* image = nullptr;
    std::vector<std::uint8_t> rgba;
    std::vector<png_bytep> rows;
    png_uint_32 width = 0, height = 0;
};

void readFromMemory(png_structp png, png_bytep out, png_size_t count) {
    auto* job = static_cast<PngJob*>(png_get_io_ptr(png));
    // Comparing with the bytes left, and not adding count to position, avoids overflow; position
    // never passes size. png_error does not return, so the copy is never reached with too few
    // bytes.
    if (count > job->size - job->position) png_error(png, "truncated");
    std::memcpy(out, job->data + job->position, count);
    job->position += count;
}

void ignoreWarning(png_structp, png_const_charp) {}

// A damaged file is an ordinary load failure: no message on stderr.
[[noreturn]] void failQuietly(png_structp png, png_const_charp) { png_longjmp(png, 1); }

// The transforms must be requested before png_read_update_info, which settles the row format. Rows
// then arrive as 4 bytes RGBA or 3 bytes BGR, the sizes runLibpng lays its row pointers out for.
void setUpTransforms(png_structp png, png_infop info, bool withAlpha) {
    png_set_expand(png);  // palette and low-bit grey to 8 bits, tRNS to alpha
    png_set_strip_16(png);
    png_set_gray_to_rgb(png);
    png_set_interlace_handling(png);
    if (withAlpha) {
        // The filler goes only to pixels without alpha. An opaque picture thus gets alpha 255 and
        // a mask of 0, while real alpha is kept.
        png_set_filler(png, 0xFF, PNG_FILLER_AFTER);
    } else {
        png_set_strip_alpha(png);
        png_set_bgr(png);
    }
    png_read_update_info(png, info);
}

// Every C++ object lives in JOB, outside the frame that libpng may jump out
// of; this function holds only the library's own handles.
bool runLibpng(PngJob& job) {
    png_structp png = png_create_read_struct(PNG_LIBPNG_VER_STRING, nullptr, failQuietly, ignoreWarning);
    if (!png) return false;
    png_infop info = png_create_info_struct(png);
    // Any later png_error lands here a second time with a nonzero result, so this one block frees
    // the handles for all failures.
    if (!info || setjmp(png_jmpbuf(png))) {
        png_destroy_read_struct(&png, &info, nullptr);
        return false;
    }
    png_set_read_fn(png, &job, readFromMemory);
    png_set_user_limits(png, kMaxImageSide, kMaxImageSide);
    png_read_info(png, info);
    job.width = png_get_image_width(png, info);
    job.height = png_get_image_height(png, info);
    // The size is checked before the row table and the pixels are allocated, so a header alone
    // cannot cause a huge allocation.
    if (!imageSizeAllowed(job.width, job.height)) png_error(png, "too large");
    setUpTransforms(png, info, job.withAlpha);
    job.rows.resize(job.height);
    if (job.withAlpha) {
        job.rgba.assign(static_cast<size_t>(job.width) * job.height * 4, 0);
        for (png_uint_32 y = 0; y < job.height; ++y) job.rows[y] = job.rgba.data() + static_cast<size_t>(y) * job.width * 4;
    } else {
        if (!job.image->create(static_cast<int>(job.width), static_cast<int>(job.height), 24))
            png_error(png, "no memory");
        // row(y) counts from the top, so libpng can deliver rows in file order although the DIB is
        // stored bottom-up.
        for (png_uint_32 y = 0; y < job.height; ++y) job.rows[y] = job.image->row(static_cast<int>(y));
    }
    png_read_image(png, job.rows.data());
    png_destroy_read_struct(&png, &info, nullptr);
    return true;
}

// Cell c of the picture goes to the left half of slot c, its mask to the
// right half.
bool layOutCellsWithMasks(DibImage& image, const PngJob& job, int cellCount) {
    const int width = static_cast<int>(job.width), height = static_cast<int>(job.height);
    if (!image.create(2 * width, height, 24)) return false;
    // A count of 0 or less becomes 1, and one above the width becomes the width, so a cell is at
    // least one pixel wide.
    const int cells = std::clamp(cellCount, 1, width);
    const int cellWidth = width / cells;
    // With a width of 101 and 3 cells, a cell is 33 wide and a slot 202 / 3 = 67: 33 columns of
    // picture, 33 of mask and one unused. The source's last two columns are not copied.
    const int slotWidth = 2 * width / cells;
    for (int y = 0; y < height; ++y) {
        const std::uint8_t* source = job.rgba.data() + static_cast<size_t>(y) * width * 4;
        std::uint8_t* target = image.row(y);
        for (int c = 0; c < cells; ++c) {
            for (int x = 0; x < cellWidth; ++x) {
                const std::uint8_t* p = source + 4 * (c * cellWidth + x);
                std::uint8_t* picture = target + 3 * (c * slotWidth + x);
                std::uint8_t* mask = picture + 3 * cellWidth;
                picture[0] = p[2];
                picture[1] = p[1];
                picture[2] = p[0];
                // The mask runs opposite to alpha: 64 becomes 191.
                mask[0] = mask[1] = mask[2] = static_cast<std::uint8_t>(255 - p[3]);
            }
        }
    }
    return true;
}

}  // namespace

bool decodePng(DibImage& image, const std::uint8_t* data, size_t size, bool withMask, int cellCount) {
    image.clear();
    if (!data || size < 8 || png_sig_cmp(data, 0, 8) != 0) return false;
    PngJob job;
    job.data = data;
    job.size = size;
    job.withAlpha = withMask;
    job.image = &image;
    if (!runLibpng(job)) {
        image.clear();
        return false;
    }
    if (withMask) return layOutCellsWithMasks(image, job, cellCount);
    return true;
}
