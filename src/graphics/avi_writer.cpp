/*
 * Writes an uncompressed AVI file front to back, then returns to fill in the values known only at
 * the end. The calls run open, writeFrame for each picture, finish. Meanwhile end_ follows the
 * file length, index_ collects one entry per chunk and largest_ the biggest frame; finish turns
 * these into the index and the patched header fields. The fixed offsets must agree with the header
 * layout, so a change to one needs a change to the other.
 */
#include "graphics/avi_writer.h"

#include <array>
#include <cstring>

namespace {

constexpr std::uint32_t kKeyFrame = 0x10;  // AVIIF_KEYFRAME
constexpr std::uint32_t kHasIndex = 0x10;  // AVIF_HASINDEX

// Offsets of the fields patched at the end, fixed by the header layout below.
constexpr std::uint64_t kRiffSizeAt = 4;
// The avih data starts at 12 + 12 + 8 = 32, and four 32-bit fields come before the frame count: 32
// + 16 = 48.
constexpr std::uint64_t kTotalFramesAt = 48;
constexpr std::uint64_t kMainBufferAt = 60;
constexpr std::uint64_t kStreamLengthAt = 140;
constexpr std::uint64_t kStreamBufferAt = 144;
// The stream name chunk ends at 230; the list's tag takes four bytes, so its size is at 234 and
// 'movi' at 238.
constexpr std::uint64_t kMoviSizeAt = 234;
constexpr std::uint64_t kMoviFourccAt = 238;
constexpr std::uint64_t kHeaderBytes = 242;
// A RIFF size is 32 bits: the whole file must stay within it.
constexpr std::uint64_t kRiffLimit = 0xFFFFFFFFull;

class Bytes {
public:
    void fourcc(const char* code) { data_.insert(data_.end(), code, code + 4); }
    // Lowest byte first, as RIFF requires, whatever the machine's own order: 40 becomes 28 00 00
    // 00 in hex.
    void u32(std::uint32_t v) {
        for (int i = 0; i < 4; ++i) data_.push_back(static_cast<std::uint8_t>(v >> (8 * i)));
    }
    void u16(std::uint16_t v) {
        data_.push_back(static_cast<std::uint8_t>(v));
        data_.push_back(static_cast<std::uint8_t>(v >> 8));
    }
    void raw(const void* p, size_t n) {
        const auto* b = static_cast<const std::uint8_t*>(p);
        data_.insert(data_.end(), b, b + n);
    }
    const std::vector<std::uint8_t>& data() const { return data_; }

private:
    std::vector<std::uint8_t> data_;
};

// Written field by field, which gives exactly the 40 bytes announced for strf.
void writeInfoHeader(Bytes& out, const BitmapInfoHeader& h) {
    out.u32(h.size);
    out.u32(static_cast<std::uint32_t>(h.width));
    out.u32(static_cast<std::uint32_t>(h.height));
    out.u16(h.planes);
    out.u16(h.bitCount);
    out.u32(h.compression);
    out.u32(h.sizeImage);
    out.u32(static_cast<std::uint32_t>(h.xPelsPerMeter));
    out.u32(static_cast<std::uint32_t>(h.yPelsPerMeter));
    out.u32(h.clrUsed);
    out.u32(h.clrImportant);
}

// Everything in front of the first frame; the sizes and counts that only
// the end knows are written as 0 and patched.
Bytes headerBytes(const AviWriter::Stream& st) {
    Bytes out;
    out.fourcc("RIFF");
    out.u32(0);
    out.fourcc("AVI ");
    out.fourcc("LIST");
    out.u32(210);
    out.fourcc("hdrl");
    out.fourcc("avih");
    out.u32(56);
    // Microseconds per frame: a rate of 30 gives 33333. open refuses rates of 0 or less, so the
    // division is defined.
    out.u32(static_cast<std::uint32_t>(1000000 / st.rate));
    out.u32(0);  // max bytes per second
    out.u32(0);  // padding granularity
    out.u32(kHasIndex);
    out.u32(0);  // total frames
    out.u32(0);  // initial frames
    out.u32(1);  // streams
    out.u32(0);  // suggested buffer size
    out.u32(static_cast<std::uint32_t>(st.width));
    out.u32(static_cast<std::uint32_t>(st.height));
    for (int i = 0; i < 4; ++i) out.u32(0);
    out.fourcc("LIST");
    out.u32(134);
    out.fourcc("strl");
    out.fourcc("strh");
    out.u32(56);
    out.fourcc("vids");
    out.fourcc("DIB ");
    out.u32(0);  // flags
    out.u16(0);  // priority
    out.u16(0);  // language
    out.u32(0);  // initial frames
    out.u32(1);  // scale
    out.u32(static_cast<std::uint32_t>(st.rate));
    out.u32(0);  // start
    // Provisional: finish replaces it with the number of frames written.
    out.u32(static_cast<std::uint32_t>(st.length));
    out.u32(0);  // suggested buffer size
    out.u32(0xFFFFFFFFu);  // quality -1: the default
    out.u32(0);            // sample size
    out.u16(0);
    out.u16(0);
    out.u16(static_cast<std::uint16_t>(st.width));
    out.u16(static_cast<std::uint16_t>(st.height));
    out.fourcc("strf");
    out.u32(40);
    writeInfoHeader(out, st.format);
    out.fourcc("strn");
    // Eight characters and the closing zero; the pad byte is not counted.
    out.u32(9);
    out.raw("Video #1\0\0", 10);  // one pad byte keeps chunks on even offsets
    out.fourcc("LIST");
    out.u32(0);
    out.fourcc("movi");
    return out;
}

}  // namespace

bool AviWriter::open(const std::filesystem::path& path, const Stream& stream) {
    // Completes a file still open before anything is reset, even if the new stream is then
    // refused.
    finish();
    if (stream.rate <= 0) return false;
    stream_ = stream;
    index_.clear();
    largest_ = 0;
    if (!file_.open(path, "wb")) return false;
    const Bytes header = headerBytes(stream_);
    // The length check catches a header that no longer matches the patch offsets.
    if (header.data().size() != kHeaderBytes || !file_.write(header.data().data(), header.data().size())) {
        file_.close();
        return false;
    }
    moviListAt_ = kMoviSizeAt;
    end_ = kHeaderBytes;
    return true;
}

bool AviWriter::writeChunk(const std::uint8_t* bits, std::uint32_t size) {
    Bytes head;
    head.fourcc("00db");
    head.u32(size);
    // Offsets count from the 'movi' tag, so the first frame has 242 - 238 = 4. Taken before end_
    // moves on.
    const IndexEntry entry{static_cast<std::uint32_t>(end_ - kMoviFourccAt), size};
    if (!file_.write(head.data().data(), 8) || (size && !file_.write(bits, size))) return false;
    static const std::uint8_t pad = 0;
    if ((size & 1) && !file_.write(&pad, 1)) return false;
    // An odd size adds a pad byte that neither the chunk nor the index counts: 101 bytes advance
    // the end by 110. State changes only after every write has succeeded.
    end_ += 8 + size + (size & 1);
    index_.push_back(entry);
    if (size > largest_) largest_ = size;
    return true;
}

bool AviWriter::writeFrame(std::int32_t n, const std::uint8_t* bits, std::uint32_t size) {
    if (!file_.isOpen() || file_.failed()) return false;
    const std::uint64_t next = index_.size();
    // Frames count from 0: with three written, frame 5 first gets two empty chunks for 3 and 4.
    const std::uint64_t empties = n > 0 && static_cast<std::uint64_t>(n) > next ? static_cast<std::uint64_t>(n) - next : 0;
    // Every chunk costs 8 bytes of header and 16 of index; the index header
    // and the padding follow at the end.
    const std::uint64_t after = end_ + empties * 8 + 8 + size + 1 + (next + empties + 1) * 16 + 8;
    // Tested before writing, so a refused frame leaves the file as it was, with room for its
    // index.
    if (after > kRiffLimit) return false;
    for (std::uint64_t i = 0; i < empties; ++i)
        if (!writeChunk(nullptr, 0)) return false;
    return writeChunk(bits, size);
}

// Moves the file position, so it may run only after everything has been appended.
bool AviWriter::patch(std::uint64_t at, std::uint32_t value) {
    std::array<std::uint8_t, 4> b{static_cast<std::uint8_t>(value), static_cast<std::uint8_t>(value >> 8),
                                  static_cast<std::uint8_t>(value >> 16), static_cast<std::uint8_t>(value >> 24)};
    return file_.seek(at) && file_.write(b.data(), b.size());
}

// Without an open file this succeeds at once, so open and the destructor can call it freely.
bool AviWriter::finish() {
    if (!file_.isOpen()) return true;
    Bytes idx;
    idx.fourcc("idx1");
    idx.u32(static_cast<std::uint32_t>(index_.size() * 16));
    for (const IndexEntry& e : index_) {
        idx.fourcc("00db");
        idx.u32(kKeyFrame);
        idx.u32(e.offset);
        idx.u32(e.size);
    }
    const std::uint64_t moviEnd = end_;
    bool ok = file_.write(idx.data().data(), idx.data().size());
    const std::uint64_t fileEnd = end_ + idx.data().size();
    const auto frames = static_cast<std::uint32_t>(index_.size());
    // RIFF sizes leave out the tag and the size field itself, hence the 8.
    ok = ok && patch(kRiffSizeAt, static_cast<std::uint32_t>(fileEnd - 8));
    // Counts from the 'movi' tag to the last chunk; without frames that is 242 - 234 - 4 = 4.
    ok = ok && patch(moviListAt_, static_cast<std::uint32_t>(moviEnd - moviListAt_ - 4));
    ok = ok && patch(kTotalFramesAt, frames) && patch(kMainBufferAt, largest_);
    ok = ok && patch(kStreamLengthAt, frames) && patch(kStreamBufferAt, largest_);
    // close stands first so that it runs even after an earlier failure.
    ok = file_.close() && ok;
    index_.clear();
    return ok;
}
