// How fast archived pictures unpack: the program's LZSS and SPB decoders
// against zlib's inflate and libpng on the same 640x480 and 800x600
// pictures, and the cost of a QLA lookup in a large archive set.
//
// Every decoder's output is compared with the original picture before it is
// timed.  At the end a table gives output megabytes per second and the
// ratios LZSS : inflate and SPB : libpng (above 1 means ours is faster).
#include <benchmark/benchmark.h>
#include <png.h>
#include <zlib.h>

#include <cstdio>
#include <algorithm>
#include <cstring>
#include <filesystem>
#include <map>
#include <random>
#include <string>
#include <vector>

#include "graphics/spb_decoder.h"
#include "platform/files.h"
#include "resources/archive_set.h"
#include "resources/archive_writer.h"
#include "resources/lzss.h"
#include "resources/spb_encoder.h"

namespace {

// Rounds the row length up to a multiple of 4 bytes, as DIB rows require: a width of 3 gives 9
// bytes of pixels and a stride of 12, while 640 gives 1920 with no padding.
size_t dibStride(int width) { return (static_cast<size_t>(width) * 3 + 3) / 4 * 4; }

// Appends the low byte first, so 54 in 4 bytes becomes 54, 0, 0, 0. The shift must stay below the
// 32 bits of the value, so bytes may be at most 4.
void putLe(platform::Bytes& out, std::uint32_t value, int bytes) {
    for (int i = 0; i < bytes; ++i) out.push_back(static_cast<std::uint8_t>(value >> (8 * i)));
}

// A plausible game background: a sky gradient, a flat wall, a noisy floor
// and a few flat-coloured boxes, stored as a bottom-up 24-bit DIB.
struct TestPicture {
    int width, height;
    platform::Bytes pixels;  // DIB rows
    platform::Bytes bmp;     // the whole BMP file

    TestPicture(int w, int h) : width(w), height(h) {
        // The seed depends on the size alone, so a given size yields the same grain, and therefore
        // the same packed sizes, on every run.
        std::mt19937 random(static_cast<unsigned>(w * h));
        const size_t stride = dibStride(w);
        // Filling with zeros also settles any padding bytes at the row ends, which take part in
        // the later comparison with decoded output.
        pixels.assign(stride * static_cast<size_t>(h), 0);
        for (int y = 0; y < h; ++y) {
            std::uint8_t* row = pixels.data() + stride * static_cast<size_t>(h - 1 - y);
            for (int x = 0; x < w; ++x) {
                std::uint8_t* p = row + static_cast<size_t>(x) * 3;
                // Bytes are stored blue, green, red. At 480 lines the sky covers y 0 to 159, so
                // blue falls from 255 to 176 and nothing wraps.
                if (y < h / 3) {  // sky
                    p[0] = static_cast<std::uint8_t>(255 - y / 2);
                    p[1] = static_cast<std::uint8_t>(180 - y / 3);
                    p[2] = static_cast<std::uint8_t>(90 + x / 8);
                } else if (y < 2 * h / 3) {  // wall
                    // Boxes are 80 by 40 pixels, in every third column and every second band: at
                    // 640x480 they start at x = 80, 320 and 560 and at y = 160 and 240.
                    bool box = (x / 80) % 3 == 1 && (y / 40) % 2 == 0;
                    p[0] = box ? 30 : 200;
                    p[1] = box ? 60 : 190;
                    p[2] = box ? 140 : 170;
                } else {  // floor with grain
                    // One grain value from 0 to 23 is shared by the three channels, so the noise
                    // changes brightness. The largest sum is 110 + 23 + 7 = 140, which fits a
                    // byte.
                    int grain = static_cast<int>(random() % 24);
                    p[0] = static_cast<std::uint8_t>(60 + grain + x % 16);
                    p[1] = static_cast<std::uint8_t>(80 + grain);
                    p[2] = static_cast<std::uint8_t>(110 + grain + y % 8);
                }
            }
        }
        // The header is written field by field, 14 bytes and then 40, so the pixels begin at byte
        // 54. Adding or dropping a field would break that offset.
        bmp = {'B', 'M'};
        // The size of the whole file: 54 + 921600 = 921654 for 640x480.
        putLe(bmp, static_cast<std::uint32_t>(54 + pixels.size()), 4);
        putLe(bmp, 0, 4);
        putLe(bmp, 54, 4);
        putLe(bmp, 40, 4);
        putLe(bmp, static_cast<std::uint32_t>(w), 4);
        // A positive height marks the rows as bottom-up, matching how pixels was filled.
        putLe(bmp, static_cast<std::uint32_t>(h), 4);
        putLe(bmp, 1, 2);
        putLe(bmp, 24, 2);
        // The six remaining fields stay zero, which among other things means uncompressed pixels.
        for (int i = 0; i < 6; ++i) putLe(bmp, 0, 4);
        bmp.insert(bmp.end(), pixels.begin(), pixels.end());
    }
};

// RGB rows top-down, as libpng's simplified interface uses them.
platform::Bytes topDownRgb(const TestPicture& picture) {
    // These rows have no padding, unlike the DIB rows, so the two buffers need separate row
    // offsets.
    platform::Bytes rgb(static_cast<size_t>(picture.width) * picture.height * 3);
    const size_t stride = dibStride(picture.width);
    for (int y = 0; y < picture.height; ++y) {
        const std::uint8_t* row = picture.pixels.data() + stride * static_cast<size_t>(picture.height - 1 - y);
        std::uint8_t* out = rgb.data() + static_cast<size_t>(y) * picture.width * 3;
        for (int x = 0; x < picture.width; ++x) {
            // Swaps blue and red while copying; green keeps its place.
            out[x * 3] = row[x * 3 + 2];
            out[x * 3 + 1] = row[x * 3 + 1];
            out[x * 3 + 2] = row[x * 3];
        }
    }
    return rgb;
}

// One picture with its packed form for each codec. Packing happens here once, so the benchmarks
// time decoding alone.
struct Packed {
    TestPicture picture;
    platform::Bytes lzss, spb, zlib, png, rgb;

    Packed(int w, int h) : picture(w, h) {
        // The member lzss has the same name as the namespace. A name before :: is looked up among
        // namespaces and types only, so this still reaches the namespace's encode.
        lzss = lzss::encode(picture.bmp);
        // SPB gets the pixel rows without the BMP header, so its decoded output is compared with
        // pixels and not with bmp.
        spb = *encodeSpb(w, h, picture.pixels);
        // compressBound gives the worst-case length. compress2 takes size as the room available
        // and sets it to the bytes written, after which the buffer is cut to fit.
        uLongf size = compressBound(picture.bmp.size());
        zlib.resize(size);
        compress2(zlib.data(), &size, picture.bmp.data(), picture.bmp.size(), Z_DEFAULT_COMPRESSION);
        zlib.resize(size);
        rgb = topDownRgb(picture);
        png_image image;
        // libpng's simplified interface expects a zeroed structure with its version set before the
        // first call.
        std::memset(&image, 0, sizeof image);
        image.version = PNG_IMAGE_VERSION;
        image.width = static_cast<png_uint_32>(w);
        image.height = static_cast<png_uint_32>(h);
        image.format = PNG_FORMAT_RGB;
        png_alloc_size_t pngSize = 0;
        // With no buffer this call only works out the length needed; the second call writes into a
        // buffer of that length. The row stride of 0 tells libpng that the rows are tightly
        // packed, as topDownRgb makes them.
        png_image_write_to_memory(&image, nullptr, &pngSize, 0, rgb.data(), 0, nullptr);
        png.resize(pngSize);
        png_image_write_to_memory(&image, png.data(), &pngSize, 0, rgb.data(), 0, nullptr);
        png.resize(pngSize);
    }
};

// Builds the picture for a width on first use and keeps it for later runs. The height follows as
// three quarters of the width, 640 to 480 and 800 to 600. Adding to a std::map does not move its
// elements, so references returned earlier stay valid.
const Packed& packed(int width) {
    static std::map<int, Packed> pictures;
    auto it = pictures.find(width);
    if (it == pictures.end()) it = pictures.emplace(width, Packed(width, width * 3 / 4)).first;
    return it->second;
}

platform::Bytes decodeLzss(const Packed& p) { return lzss::decode(p.lzss, p.picture.bmp.size()); }

// Moves the pixels out of the decoded picture, so no extra copy is timed. A failed decode gives an
// empty result, which then fails the comparison with the original.
platform::Bytes decodeSpbPixels(const Packed& p) {
    auto picture = decodeSpb(p.spb.data(), p.spb.size());
    return picture ? std::move(picture->pixels) : platform::Bytes{};
}

platform::Bytes inflateBmp(const Packed& p) {
    platform::Bytes out(p.picture.bmp.size());
    // uncompress reads size as the capacity and replaces it with the number of bytes produced.
    uLongf size = out.size();
    if (uncompress(out.data(), &size, p.zlib.data(), p.zlib.size()) != Z_OK) return {};
    out.resize(size);
    return out;
}

platform::Bytes decodePng(const Packed& p) {
    png_image image;
    std::memset(&image, 0, sizeof image);
    image.version = PNG_IMAGE_VERSION;
    if (!png_image_begin_read_from_memory(&image, p.png.data(), p.png.size())) return {};
    // The format is set after the header is read and before the size is computed: it selects the
    // conversion, and PNG_IMAGE_SIZE depends on it.
    image.format = PNG_FORMAT_RGB;
    platform::Bytes out(PNG_IMAGE_SIZE(image));
    if (!png_image_finish_read(&image, nullptr, out.data(), 0, nullptr)) return {};
    return out;
}

// The values serve as benchmark arguments, as indices into kCodecNames and mbs, and as part of the
// names that Finalize looks up. Loops run from kLzss to kLibpng, so those must stay first and last
// with no gaps.
enum Codec { kLzss, kSpb, kInflate, kLibpng };

platform::Bytes decodeWith(Codec codec, const Packed& p) {
    switch (codec) {
        case kLzss: return decodeLzss(p);
        case kSpb: return decodeSpbPixels(p);
        case kInflate: return inflateBmp(p);
        case kLibpng: return decodePng(p);
    }
    return {};
}

// What each codec must reproduce. LZSS and inflate restore the whole BMP file, SPB the DIB rows,
// and libpng top-down RGB. The size of this buffer is also the base for throughput and for the
// packed percentage.
const platform::Bytes& expectedOutput(Codec codec, const Packed& p) {
    switch (codec) {
        case kLzss:
        case kInflate: return p.picture.bmp;
        case kSpb: return p.picture.pixels;
        case kLibpng: return p.rgb;
    }
    return p.picture.bmp;
}

size_t packedSize(Codec codec, const Packed& p) {
    switch (codec) {
        case kLzss: return p.lzss.size();
        case kSpb: return p.spb.size();
        case kInflate: return p.zlib.size();
        case kLibpng: return p.png.size();
    }
    return 0;
}

// Args: codec, picture width.
void BM_DecodePicture(benchmark::State& state) {
    const auto codec = static_cast<Codec>(state.range(0));
    const Packed& p = packed(static_cast<int>(state.range(1)));
    // This check runs before the timed loop and also makes packed() do its work there, so neither
    // packing nor comparing is measured.
    if (decodeWith(codec, p) != expectedOutput(codec, p)) {
        state.SkipWithError("decoded bytes differ from the picture");
        return;
    }
    for (auto _ : state) {
        // The result is released at the end of each pass, so allocating and freeing the output
        // count towards the decoder's time.
        auto out = decodeWith(codec, p);
        benchmark::DoNotOptimize(out.data());
    }
    // Counts decoded bytes, not packed ones, so codecs with different compression can be compared.
    // It produces the bytes_per_second counter that RatioReporter reads.
    state.SetBytesProcessed(static_cast<std::int64_t>(state.iterations()) *
                            static_cast<std::int64_t>(expectedOutput(codec, p).size()));
    state.counters["packed%"] = 100.0 * static_cast<double>(packedSize(codec, p)) /
                                static_cast<double>(expectedOutput(codec, p).size());
}

const char* kCodecNames[] = {"lzss", "spb", "inflate", "libpng"};

// Registers the eight combinations of codec and width. The argument names become part of each
// benchmark's name, as in "codec:0/width:640", and Finalize builds the same text.
void decodeArguments(benchmark::internal::Benchmark* b) {
    for (int width : {640, 800})
        for (int codec = kLzss; codec <= kLibpng; ++codec) b->Args({codec, width});
    b->ArgNames({"codec", "width"});
}
BENCHMARK(BM_DecodePicture)->Apply(decodeArguments);

// ---- Lookup --------------------------------------------------------------

// Ten archives of ENTRIES names each, in a folder made the working directory.
struct ArchiveSet {
    std::filesystem::path folder;
    ArchiveState archives;
    std::vector<std::string> names;

    explicit ArchiveSet(int entriesPerArchive) {
        // The entry count is part of the folder name, so the sets of 1000 and 10000 do not share
        // files.
        folder = std::filesystem::temp_directory_path() /
                 ("quillorn-bench-archives-" + std::to_string(entriesPerArchive));
        std::filesystem::create_directories(folder);
        // buildQlaIndex is given no folder, so the working directory has to be changed before it
        // runs.
        std::filesystem::current_path(folder);
        for (int n = 0; n < 10; ++n) {
            std::vector<archive_writer::PackedEntry> entries;
            for (int i = 0; i < entriesPerArchive; ++i) {
                std::string name = "cg\\scene" + std::to_string(n) + "_" + std::to_string(i) + ".bmp";
                // Each entry carries a single byte of data, since only finding names is measured.
                entries.push_back({name, Compression::Lzss, {0xFF}, 1});
                // The lookup name differs from the stored one in letter case and slash direction,
                // so a hit depends on both spellings being treated as the same name.
                names.push_back("CG/SCENE" + std::to_string(n) + "_" + std::to_string(i) + ".BMP");
            }
            auto bytes = archive_writer::writeQla(entries, 0);
            // The files are arc.qla and then arc1.qla to arc9.qla.
            std::string file = n == 0 ? "arc.qla" : "arc" + std::to_string(n) + ".qla";
            platform::writeFile(folder / file, bytes.data(), bytes.size());
        }
        archives.qlaMode = true;
        buildQlaIndex(archives);
        // Shuffling mixes the archives and entries so that lookups do not follow the order of
        // storage; the fixed seed repeats that order on every run.
        std::mt19937 random(1);
        std::shuffle(names.begin(), names.end(), random);
    }
    ~ArchiveSet() {
        // The error_code overloads report failure without throwing, which matters in a destructor.
        // The folder is left first, because some systems refuse to remove the working directory.
        std::error_code ec;
        std::filesystem::current_path(folder.parent_path(), ec);
        std::filesystem::remove_all(folder, ec);
    }
};

// Args: entries per archive (ten archives).  The time per lookup stays the
// same as the set grows.
void BM_QlaLookup(benchmark::State& state) {
    ArchiveSet set(static_cast<int>(state.range(0)));
    // With 1000 entries per archive the 10000 names are each looked up ten times per iteration;
    // with 10000 entries, each of the 100000 names once.
    constexpr size_t kLookups = 100000;
    // Comparing the sizes shows that no name was lost or merged with another, and the first lookup
    // shows that the changed spelling is found.
    if (!findInQla(set.archives, set.names.front()) || set.archives.qlaIndex.size() != set.names.size()) {
        state.SkipWithError("the index does not hold every name");
        return;
    }
    for (auto _ : state)
        for (size_t i = 0; i < kLookups; ++i)
            benchmark::DoNotOptimize(findInQla(set.archives, set.names[i % set.names.size()]));
    state.SetItemsProcessed(static_cast<std::int64_t>(state.iterations() * kLookups));
}
// The time shown covers 100000 lookups, so 1 ms means 10 ns for each.
BENCHMARK(BM_QlaLookup)->Arg(1000)->Arg(10000)->Unit(benchmark::kMillisecond);

// ---- The ratio table -----------------------------------------------------

class RatioReporter : public benchmark::ConsoleReporter {
public:
    void ReportRuns(const std::vector<Run>& runs) override {
        ConsoleReporter::ReportRuns(runs);
        for (const Run& run : runs) {
            // Skips failed runs and aggregates such as means, leaving only measured runs. With
            // repetitions, the last run of a name replaces the earlier ones.
            if (run.error_occurred || run.run_type != Run::RT_Iteration) continue;
            auto rate = run.counters.find("bytes_per_second");
            if (rate != run.counters.end()) throughput_[run.benchmark_name()] = rate->second.value / 1e6;
        }
    }
    // Prints the table after the normal console output. A run left out by a filter shows as 0, and
    // a ratio whose reference is 0 is printed as 0.00 instead of being divided.
    void Finalize() override {
        ConsoleReporter::Finalize();
        std::printf("\nOutput MB/s and ratios (ours : reference)\n");
        for (int width : {640, 800}) {
            double mbs[4] = {};
            for (int codec = kLzss; codec <= kLibpng; ++codec)
                mbs[codec] = find("BM_DecodePicture/codec:" + std::to_string(codec) + "/width:" + std::to_string(width));
            std::printf("%dx%d: lzss %.0f, spb %.0f, inflate %.0f, libpng %.0f MB/s;  lzss:inflate %.2f  spb:libpng %.2f\n",
                        width, width * 3 / 4, mbs[kLzss], mbs[kSpb], mbs[kInflate], mbs[kLibpng],
                        mbs[kInflate] > 0 ? mbs[kLzss] / mbs[kInflate] : 0.0,
                        mbs[kLibpng] > 0 ? mbs[kSpb] / mbs[kLibpng] : 0.0);
        }
    }

private:
    double find(const std::string& name) const {
        auto it = throughput_.find(name);
        return it == throughput_.end() ? 0.0 : it->second;
    }
    // Megabytes (1e6 bytes) per second by full benchmark name, filled by ReportRuns and read in
    // Finalize.
    std::map<std::string, double> throughput_;
};

}  // namespace

int main(int argc, char** argv) {
    benchmark::Initialize(&argc, argv);
    // The console rows show codecs only by number, so this prints the key to them first.
    for (int codec = kLzss; codec <= kLibpng; ++codec)
        std::printf("codec %d = %s\n", codec, kCodecNames[codec]);
    RatioReporter reporter;
    benchmark::RunSpecifiedBenchmarks(&reporter);
    benchmark::Shutdown();
    return 0;
}
