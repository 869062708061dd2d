// An AVI 1.0 file of uncompressed frames: one video stream whose format is
// the 40-byte header of the frames' DIB, every frame a key frame in the
// index.  Frames are written straight from the caller's pixel memory.
//
//   RIFF 'AVI '
//     LIST 'hdrl'  avih, LIST 'strl' (strh, strf, strn)
//     LIST 'movi'  '00db' chunks
//     idx1
//
// The sizes and frame counts are patched in when the file is finished.
#pragma once

#include <cstdint>
#include <filesystem>
#include <vector>

#include "graphics/surface.h"
#include "platform/files.h"

class AviWriter {
public:
    struct Stream {
        std::int32_t rate = 0;  // frames per second (scale 1)
        std::int32_t length = 0;
        std::int32_t width = 0, height = 0;  // the frame rectangle
        BitmapInfoHeader format;
    };

    AviWriter() = default;
    AviWriter(const AviWriter&) = delete;
    AviWriter& operator=(const AviWriter&) = delete;
    ~AviWriter() { finish(); }

    // False when the file cannot be made or the rate is not positive.
    bool open(const std::filesystem::path& path, const Stream& stream);
    // Frame N: numbers past the next one are reached with empty frames; a
    // number already written is appended as the next frame.  False when the
    // bytes could not be written or would pass the 32-bit RIFF sizes.
    bool writeFrame(std::int32_t n, const std::uint8_t* bits, std::uint32_t size);
    // Writes the index and the final sizes; false when that failed.
    bool finish();
    bool isOpen() const { return file_.isOpen(); }
    std::int32_t framesWritten() const { return static_cast<std::int32_t>(index_.size()); }

private:
    struct IndexEntry {
        std::uint32_t offset = 0, size = 0;
    };
    bool writeChunk(const std::uint8_t* bits, std::uint32_t size);
    bool patch(std::uint64_t at, std::uint32_t value);

    platform::File file_;
    Stream stream_;
    std::vector<IndexEntry> index_;
    std::uint64_t moviListAt_ = 0;  // offset of the 'movi' list's size field
    std::uint64_t end_ = 0;
    std::uint32_t largest_ = 0;
};
