// The authors' picture tools: cutting a picture into pieces, chaining
// pictures side by side, a sheet of a font's characters, masks made from a
// picture on black and on white, and a statistics dump.  They work on a
// 24-bit copy of what they load and write plain BMP files.
#include <algorithm>
#include <array>
#include <cstdio>
#include <string>
#include <vector>

#include "engine/engine_state.h"
#include "engine/readers.h"
#include "engine/script_error.h"
#include "graphics/bmp.h"
#include "graphics/drawing_commands.h"
#include "graphics/image_tag.h"
#include "graphics/surface_blit.h"
#include "graphics/window_picture.h"
#include "platform/files.h"
#include "text/glyph_renderer.h"

namespace {

// The comma is consumed first, so each call takes exactly one further argument. Calls must stand
// in the order of the script's arguments.
int readNextInteger(EngineState& s) {
    readComma(s);
    return readIntegerExpression(s);
}

// WIDTH columns of SOURCE (any depth) from column LEFT, as a 24-bit image.
DibImage copy24(const DibImage& source, int left, int width) {
    DibImage out;
    // A missing source, a width of 0 or less and a failed allocation all give back an image
    // without a picture. Callers therefore need only one hasImage() test after loading.
    if (!source.hasImage() || width <= 0 || !out.create(width, source.height, 24)) return out;
    bitBlt(out, 0, 0, width, source.height, source, left, 0);
    return out;
}

// The picture NAME names (a tag, `jpegmode` aware), first cell, 24 bits.
DibImage loadCell24(EngineState& s, const std::string& name) {
    // The Surface lives only for this call, so the cell is copied out of it. Columns from
    // cellWidth() onwards, such as further cells, are left behind.
    Surface surface;
    loadPicture(s, surface, name);
    return copy24(surface.image, 0, surface.cellWidth());
}

// A failed write is reported on stderr and not raised as a script error, so bmpcut goes on with
// its remaining pieces.
void writeOrSay(const DibImage& image, const std::filesystem::path& path, const char* tool) {
    if (!writeBmpFile(image, path)) std::fprintf(stderr, "%s: cannot write %s\n", tool, path.string().c_str());
}

// ---- bmpcut

void cmdBmpcut(EngineState& s) {
    const std::string name = readStringExpression(s);
    const int across = readNextInteger(s);
    const int down = readNextInteger(s);
    if (across < 1 || down < 1) scriptError("エラー", "bmpcutの分割数は1以上にしてください。");
    // "_%s%d%d": piece (11, 0) and piece (1, 10) would share a name.
    if (across >= 12 && down >= 11) scriptError("エラー", "bmpcutの分割数が多すぎてファイル名が重なります。");
    const DibImage picture = loadCell24(s, name);
    if (!picture.hasImage()) return;
    // Integer division drops the remainder: a picture 100 wide cut in 3 gives pieces of 33, and
    // the last column lands in none. More pieces than pixels give 0, and the command then ends
    // without writing.
    const int width = picture.width / across, height = picture.height / down;
    if (width <= 0 || height <= 0) return;
    for (int i = 0; i < across; ++i) {
        for (int j = 0; j < down; ++j) {
            DibImage piece;
            if (!piece.create(width, height, 24)) return;
            bitBlt(piece, 0, 0, width, height, picture, i * width, j * height);
            char suffix[32];
            // i counts columns and j rows. NAME keeps its extension, so piece (2, 0) of a.bmp
            // becomes _a.bmp20.bmp.
            std::snprintf(suffix, sizeof suffix, "%d%d.bmp", i, j);
            writeOrSay(piece, platform::resolveForWriting("_" + name + suffix), "bmpcut");
        }
    }
}

// ---- chainbmp

void cmdChainbmp(EngineState& s) {
    const std::string name = readStringExpression(s);
    const DibImage picture = loadCell24(s, name);
    if (!picture.hasImage()) return;
    const std::filesystem::path out = platform::resolveForWriting("out.bmp");
    DibImage chained;
    DibImage old;
    // When out.bmp cannot be read, for instance on the first call, the picture itself starts the
    // chain.
    if (!readBmpFile(old, "out.bmp")) {
        chained = picture;
    } else {
        const DibImage left = copy24(old, 0, old.width);
        // The new sheet takes the height of the picture being added, not that of the chain. A
        // chain 100 rows high followed by a picture of 80 is cut to 80.
        if (!chained.create(left.width + picture.width, picture.height, 24)) return;
        bitBlt(chained, 0, 0, left.width, left.height, left, 0, 0);
        bitBlt(chained, left.width, 0, picture.width, picture.height, picture, 0, 0);
    }
    // The chain so far is replaced only once the new one is whole.
    std::filesystem::path partial = out;
    partial += ".partial";
    // The rename is tried only after a complete write. If either step fails, the partial file is
    // removed and the former out.bmp stays as it was.
    if (!writeBmpFile(chained, partial) || !platform::renameFile(partial, out)) {
        platform::removeFile(partial);
        std::fprintf(stderr, "chainbmp: cannot write out.bmp\n");
    }
}

// ---- font2bmp

constexpr char kSheetCharacters[] = " 0123456789ABCDEFGHIJKLMNOPQRSTUVWXYZ'.?!+-=*/<>[]^\\%&$\":";
// The array's size includes the closing NUL, hence the 1 taken off. The count fixes the number of
// cells in the sheet, so a slip in the escapes above would shift every later character; this stops
// it at compile time.
static_assert(sizeof kSheetCharacters - 1 == 57);

void cmdFont2bmp(EngineState& s) {
    const std::string face = readStringExpression(s);
    const int width = readNextInteger(s);
    const int height = readNextInteger(s);
    constexpr int kCount = sizeof kSheetCharacters - 1;
    // The doubling is done in 64 bits so that a huge width cannot wrap round before it is judged.
    // It is doubled because the glyphs below are requested at twice the cell's width.
    if (!glyphCellAllowed(2LL * width, height)) return;
    DibImage sheet;
    if (!sheet.create(width * kCount, height, 24)) return;
    for (int k = 0; k < kCount; ++k) {
        // The glyph is rendered in a box 2 * width wide, but the loops below copy only its first
        // WIDTH columns. A glyph smaller than the cell fills just its own part, as both loops stop
        // at the smaller of the two sizes.
        const GlyphCoverage glyph = plainGlyph(face, 2 * width, height, std::string_view(kSheetCharacters + k, 1));
        for (int y = 0; y < std::min(glyph.height, height); ++y) {
            // Cells lie side by side at 3 bytes a pixel: with a width of 8, character 2 starts at
            // byte 48 of the row.
            std::uint8_t* row = sheet.row(y) + static_cast<size_t>(k) * width * 3;
            for (int x = 0; x < std::min(glyph.width, width); ++x)
                row[3 * x] = row[3 * x + 1] = row[3 * x + 2] = glyph.at(x, y);
        }
    }
    writeOrSay(sheet, platform::resolveForWriting("testfont.bmp"), "font2bmp");
}

// ---- bw2a, bw2a2, bw2a3

int brightnessSum(const std::uint8_t* p) { return p[0] + p[1] + p[2]; }

// Mask 0 is opaque: where the two pictures agree.
DibImage maskOf(const DibImage& onBlack, const DibImage& onWhite) {
    DibImage mask;
    mask.create(onBlack.width, onBlack.height, 24);
    for (int y = 0; y < onBlack.height; ++y) {
        const std::uint8_t* b = onBlack.row(y);
        // Both pictures are walked with the size of onBlack, so onWhite must be at least as large.
        // makeMaskPicture compares the sizes before it calls this.
        const std::uint8_t* w = onWhite.row(y);
        std::uint8_t* m = mask.row(y);
        for (int x = 0; x < onBlack.width; ++x, b += 3, w += 3, m += 3) {
            const bool same = b[0] == w[0] && b[1] == w[1] && b[2] == w[2];
            // A pixel of colour c and opacity a shows a*c on black and a*c + (1-a)*255 on white,
            // so the difference is 255 times its transparency. Grey 50 on black against 178 on
            // white gives (534 - 150) / 3 = 128. A pixel darker on white than on black would come
            // out negative and is clamped to 0.
            const int value = same ? 0 : std::clamp((brightnessSum(w) - brightnessSum(b)) / 3, 0, 255);
            m[0] = m[1] = m[2] = static_cast<std::uint8_t>(value);
        }
    }
    return mask;
}

// One byte per pixel is enough for this test, because maskOf writes the same value to all three
// channels.
bool columnTransparent(const DibImage& mask, int x) {
    for (int y = 0; y < mask.height; ++y)
        if (mask.row(y)[3 * x] != 255) return false;
    return true;
}

// Only columns in [left, right) are looked at. An empty range counts as transparent.
bool rowTransparent(const DibImage& mask, int y, int left, int right) {
    const std::uint8_t* row = mask.row(y);
    for (int x = left; x < right; ++x)
        if (row[3 * x] != 255) return false;
    return true;
}

// The part kept by trimming: a column from each side at a time while both
// edge columns are wholly transparent, then wholly transparent rows from
// the top.
struct Kept {
    int left, right, top;  // [left, right) x [top, height)
};
Kept trimmed(const DibImage& mask) {
    // Columns go in pairs so that the picture's centre does not move: with 3 clear columns at the
    // left and 1 at the right of a width of 10, [1, 9) remains. A wholly clear mask of width 10
    // shrinks to [5, 5), one of width 11 to a single column. Rows are taken from the top alone, so
    // the bottom edge stays in place, and at least one row is left.
    Kept k{0, mask.width, 0};
    while (k.right - k.left >= 2 && columnTransparent(mask, k.left) && columnTransparent(mask, k.right - 1)) {
        ++k.left;
        --k.right;
    }
    while (k.top < mask.height - 1 && rowTransparent(mask, k.top, k.left, k.right)) ++k.top;
    return k;
}

// Picture on black at the left, its mask at the right.
DibImage sideBySide(const DibImage& picture, const DibImage& mask, const Kept& k) {
    DibImage out;
    const int width = k.right - k.left, height = picture.height - k.top;
    // Trimming can leave no columns at all; the result is then an image without a picture.
    if (width <= 0 || height <= 0 || !out.create(2 * width, height, 24)) return out;
    bitBlt(out, 0, 0, width, height, picture, k.left, k.top);
    bitBlt(out, width, 0, width, height, mask, k.left, k.top);
    return out;
}

// WhiteFile pairs name_b.bmp with name_w.bmp. AllWhite loads name_b.bmp alone and compares it with
// plain white. Folders takes the same file name from b/ and from w/.
enum class MaskSource { WhiteFile, AllWhite, Folders };

void makeMaskPicture(EngineState& s, MaskSource source) {
    const std::string name = readStringExpression(s);
    const bool folders = source == MaskSource::Folders;
    const DibImage onBlack = loadCell24(s, folders ? "b/" + name : name + "_b.bmp");
    if (!onBlack.hasImage()) return;
    DibImage onWhite;
    if (source == MaskSource::AllWhite) {
        onWhite.create(onBlack.width, onBlack.height, 24);
        // Against plain white the mask is simply the inverted brightness of the black picture:
        // channels adding up to 300 give (765 - 300) / 3 = 155, and black gives 255.
        std::fill(onWhite.bits.begin(), onWhite.bits.end(), std::uint8_t{255});
    } else {
        onWhite = loadCell24(s, folders ? "w/" + name : name + "_w.bmp");
        if (!onWhite.hasImage()) return;
    }
    if (onWhite.width != onBlack.width || onWhite.height != onBlack.height)
        scriptError("エラー", "黒背景と白背景の画像の大きさが違います。");
    const DibImage mask = maskOf(onBlack, onWhite);
    // Pictures from the folders keep their full size, so each result is exactly twice as wide as
    // its source. The other two sources are trimmed.
    const Kept kept = folders ? Kept{0, mask.width, 0} : trimmed(mask);
    const auto folder = platform::makeFolder("out");
    if (!folder) {
        std::fprintf(stderr, "bw2a: cannot make the folder out\n");
        return;
    }
    // In folder mode NAME already carries its extension, since it was used unchanged for loading;
    // otherwise hero becomes out/hero.bmp. The folder has to exist by now, which is why it is made
    // just before.
    writeOrSay(sideBySide(onBlack, mask, kept), platform::resolveForWriting("out/" + name + (folders ? "" : ".bmp")),
               "bw2a");
}

void cmdBw2a(EngineState& s) { makeMaskPicture(s, MaskSource::WhiteFile); }
void cmdBw2a2(EngineState& s) { makeMaskPicture(s, MaskSource::AllWhite); }
void cmdBw2a3(EngineState& s) { makeMaskPicture(s, MaskSource::Folders); }

// ---- grptest

// "解析結果" in Shift-JIS.
constexpr char kAnalysis[] = "\x89\xf0\x90\xcd\x8c\x8b\x89\xca";

void cmdGrptest(EngineState& s) {
    const std::string name = readStringExpression(s);
    const DibImage picture = loadCell24(s, name);
    if (!picture.hasImage()) return;
    // The picture is shown first; the statistics are then taken from the loaded copy, not from the
    // window.
    bitBlt(windowPicture(s), 0, 0, picture.width, picture.height, picture, 0, 0);
    presentWindowPicture(s);
    // Differences -255..255 between consecutive bytes of one channel, in
    // memory order (bottom row first), the first against 0.
    std::array<std::uint64_t, 512> counts{};
    for (int channel = 0; channel < 3; ++channel) {
        // Each channel starts again from 0, but the value carries over from the end of one row to
        // the start of the next. Bytes 10, 12, 12 count as differences 10, 2 and 0.
        int previous = 0;
        for (int y = picture.height - 1; y >= 0; --y) {
            const std::uint8_t* row = picture.row(y);
            for (int x = 0; x < picture.width; ++x) {
                const int value = row[3 * x + channel];
                // Adding 255 moves the range -255..255 to the indices 0..510, so no difference can
                // fall outside the array.
                ++counts[static_cast<size_t>(value - previous + 255)];
                previous = value;
            }
        }
    }
    std::string text = "\"" + name + "\" " + kAnalysis + "\n";
    for (int d = -255; d <= 256; ++d) {
        // The last round, d = 256, reads index 511, which no difference reaches; its count stays 0
        // and it prints nothing.
        const std::uint64_t count = counts[static_cast<size_t>(d + 255)];
        if (count == 0) continue;
        char line[64];
        std::snprintf(line, sizeof line, "%d = %llu\n", d, static_cast<unsigned long long>(count));
        text += line;
    }
    if (!platform::writeFile(platform::resolveForWriting("out.txt"), text.data(), text.size()))
        std::fprintf(stderr, "grptest: cannot write out.txt\n");
}

const CommandSpec kPictureToolCommands[] = {
    {"bmpcut", cmdBmpcut}, {"chainbmp", cmdChainbmp}, {"font2bmp", cmdFont2bmp}, {"bw2a", cmdBw2a},
    {"bw2a2", cmdBw2a2},   {"bw2a3", cmdBw2a3},       {"grptest", cmdGrptest},
};

}  // namespace

CommandList pictureToolCommands() { return kPictureToolCommands; }
