/*
 * Draws Shift-JIS units into coverage values, with FreeType rendering the outlines and HarfBuzz
 * choosing the vertical forms. glyphCoverage answers from its cache; on a miss renderCoverage
 * draws on an enlarged Canvas, smears it for the bold styles and averages it down. plainGlyph uses
 * the same drawUnit at cell size in monochrome and caches nothing. Both share the faces kept by
 * loadFace, so drawUnit sets the size anew each time. Nothing here locks the shared faces and
 * caches, so calls must not overlap between threads.
 */
#include "text/glyph_renderer.h"

#include <ft2build.h>
#include FT_FREETYPE_H
#include FT_TRUETYPE_TABLES_H
#include <hb-ft.h>
#include <hb.h>

#include <algorithm>
#include <cmath>
#include <map>
#include <memory>
#include <unordered_map>

#include "platform/files.h"
#include "platform/text_encoding.h"
#include "text/font_faces.h"

namespace {

// Tied to downsample, whose weights and steps are written for 3 x 3 blocks; the two must change
// together.
constexpr int kSupersample = 3;
// More cached cells than this and the cache starts again; a game uses a few
// sizes of a few faces, far below it.
constexpr size_t kMaxCachedGlyphs = 1 << 16;

// A failed start is kept as null and not tried again; loadFace then gives no face for every file.
FT_Library library() {
    static FT_Library lib = [] {
        FT_Library l = nullptr;
        if (FT_Init_FreeType(&l) != 0) l = nullptr;
        return l;
    }();
    return lib;
}

// A font file held in memory with its FreeType face and HarfBuzz font.
struct LoadedFace {
    // FreeType reads from these bytes without copying them, so they must outlive the face. The
    // destructor body runs before the members go, which keeps that order.
    platform::Bytes data;
    FT_Face face = nullptr;
    hb_font_t* shaper = nullptr;
    double cellUnits = 1;    // ascent + descent in font units (the Windows cell)
    double ascentUnits = 1;

    LoadedFace() = default;
    LoadedFace(const LoadedFace&) = delete;
    LoadedFace& operator=(const LoadedFace&) = delete;
    // The shaper holds its own reference to the face, so the face is freed only after both calls.
    ~LoadedFace() {
        if (shaper) hb_font_destroy(shaper);
        if (face) FT_Done_Face(face);
    }
};

// The map owns the faces and never drops one, so the pointer stays good. A file that can't be read
// or opened is entered as null and costs one attempt only.
LoadedFace* loadFace(const std::string& file) {
    static std::map<std::string, std::unique_ptr<LoadedFace>> faces;
    auto it = faces.find(file);
    if (it != faces.end()) return it->second.get();
    auto loaded = std::make_unique<LoadedFace>();
    auto bytes = file.empty() ? std::nullopt : platform::readFile(file);
    LoadedFace* result = nullptr;
    if (bytes && library()) {
        loaded->data = std::move(*bytes);
        if (FT_New_Memory_Face(library(), loaded->data.data(), static_cast<FT_Long>(loaded->data.size()), 0,
                               &loaded->face) == 0) {
            const auto* os2 = static_cast<const TT_OS2*>(FT_Get_Sfnt_Table(loaded->face, FT_SFNT_OS2));
            // usWinDescent counts downwards as a positive number and is added, while the
            // fallback's descender is normally negative and is subtracted: 880 and -120 give a
            // cell of 1000 units. The lower limit of 1 keeps the later division by cellUnits away
            // from zero.
            if (os2 && os2->usWinAscent + os2->usWinDescent > 0) {
                loaded->ascentUnits = os2->usWinAscent;
                loaded->cellUnits = os2->usWinAscent + os2->usWinDescent;
            } else {
                loaded->ascentUnits = std::max<double>(1, loaded->face->ascender);
                loaded->cellUnits = std::max<double>(1, loaded->face->ascender - loaded->face->descender);
            }
            loaded->shaper = hb_ft_font_create_referenced(loaded->face);
            result = loaded.get();
        }
    }
    faces.emplace(file, result ? std::move(loaded) : nullptr);
    return result;
}

// The glyph of C in vertical writing: the font's vertical substitution.
FT_UInt verticalGlyph(LoadedFace& face, char32_t c) {
    hb_buffer_t* buffer = hb_buffer_create();
    const std::uint32_t text[1] = {static_cast<std::uint32_t>(c)};
    hb_buffer_add_utf32(buffer, text, 1, 0, 1);
    // The top-to-bottom direction is what makes HarfBuzz apply the font's vertical forms.
    hb_buffer_set_direction(buffer, HB_DIRECTION_TTB);
    hb_buffer_set_script(buffer, HB_SCRIPT_HAN);
    hb_buffer_set_language(buffer, hb_language_from_string("ja", -1));
    hb_shape(face.shaper, buffer, nullptr, 0);
    unsigned count = 0;
    hb_glyph_info_t* info = hb_buffer_get_glyph_infos(buffer, &count);
    // After shaping, codepoint holds a glyph index and no longer a character. Should the result
    // not be exactly one glyph, the ordinary horizontal one is used.
    FT_UInt glyph = count == 1 ? info[0].codepoint : FT_Get_Char_Index(face.face, c);
    hb_buffer_destroy(buffer);
    return glyph;
}

// An 8-bit picture, white glyphs on black.
struct Canvas {
    int width = 0, height = 0;
    std::vector<std::uint8_t> pixels;
    Canvas(int w, int h) : width(w), height(h), pixels(static_cast<size_t>(w) * h, 0) {}
    // There is no range check: x and y must lie inside the canvas.
    std::uint8_t at(int x, int y) const { return pixels[static_cast<size_t>(y) * width + x]; }
};

// Clips pixel by pixel, so the parts of a glyph that hang over the canvas edge are cut off.
void drawBitmap(Canvas& canvas, const FT_Bitmap& bitmap, int left, int top) {
    const bool mono = bitmap.pixel_mode == FT_PIXEL_MODE_MONO;
    for (unsigned row = 0; row < bitmap.rows; ++row) {
        const int y = top + static_cast<int>(row);
        if (y < 0 || y >= canvas.height) continue;
        const std::uint8_t* src = bitmap.buffer + static_cast<std::ptrdiff_t>(row) * bitmap.pitch;
        for (unsigned col = 0; col < bitmap.width; ++col) {
            const int x = left + static_cast<int>(col);
            if (x < 0 || x >= canvas.width) continue;
            // A mono bitmap packs eight pixels to a byte, highest bit first: column 10 is bit 5 of
            // byte 1.
            std::uint8_t value = mono ? ((src[col / 8] >> (7 - col % 8)) & 1 ? 255 : 0) : src[col];
            auto& dst = canvas.pixels[static_cast<size_t>(y) * canvas.width + x];
            // Keeping the brighter value stops the empty corners of one glyph's box from erasing
            // the glyph beside it.
            dst = std::max(dst, value);
        }
    }
}

// Draws the code points of a unit onto CANVAS with em sizes EMX x EMY
// pixels; vertical units stand upright, centred on the cell's middle.
void drawUnit(LoadedFace& face, Canvas& canvas, double emX, double emY, bool vertical, bool mono,
              const std::u32string& points) {
    // Sizes are in 64ths of a point, and at 72 dpi a point is a pixel: an em of 30 pixels is
    // passed as 1920. Width and height are separate, so a glyph can be stretched to its cell.
    FT_Set_Char_Size(face.face, static_cast<FT_F26Dot6>(std::lround(emX * 64)),
                     static_cast<FT_F26Dot6>(std::lround(emY * 64)), 72, 72);
    const double unitsToPixels = emY / face.face->units_per_EM;
    // With an ascent of 880 units, 1000 units per em and emY 90, the baseline lies at 79.2,
    // rounded to row 79.
    const int baseline = static_cast<int>(std::lround(face.ascentUnits * unitsToPixels));
    const FT_Int32 flags = FT_LOAD_NO_HINTING | FT_LOAD_NO_BITMAP | FT_LOAD_RENDER |
                           (mono ? FT_LOAD_TARGET_MONO : FT_LOAD_TARGET_NORMAL);
    double penX = 0;
    for (char32_t c : points) {
        const FT_UInt glyph = vertical ? verticalGlyph(face, c) : FT_Get_Char_Index(face.face, c);
        if (glyph == 0 || FT_Load_Glyph(face.face, glyph, flags) != 0) {
            // A character without a glyph draws nothing but still moves the pen by a half-width
            // step, so a second character keeps its place.
            penX += emX / 2;
            continue;
        }
        if (mono && face.face->glyph->bitmap.pixel_mode != FT_PIXEL_MODE_MONO)
            FT_Render_Glyph(face.face->glyph, FT_RENDER_MODE_MONO);
        const FT_GlyphSlot slot = face.face->glyph;
        const int x = static_cast<int>(std::lround(penX)) + slot->bitmap_left;
        // Vertical: the ideographic em box sits at the top of the cell,
        // centred across it.
        const int y = vertical ? static_cast<int>(std::lround(emY * 0.88)) - slot->bitmap_top
                               : baseline - slot->bitmap_top;
        // Half of the spare width goes on the left: a canvas 72 wide with an em of 60 shifts by 6.
        const int shiftX = vertical ? (canvas.width - static_cast<int>(std::lround(emX))) / 2 : 0;
        drawBitmap(canvas, slot->bitmap, x + shiftX, y);
        // The pen keeps its fraction and is rounded only for placing, so rounding errors don't add
        // up.
        penX += slot->advance.x / 64.0;
    }
}

// Overstrikes every pixel with its left neighbour: the glyph one pixel wider.
void smearRight(Canvas& canvas) {
    // Each row runs from right to left, so every pixel reads a neighbour not yet changed: 0 255 0
    // 0 becomes 0 255 255 0. The other way, one lit pixel would spread to the end of the row.
    for (int y = 0; y < canvas.height; ++y)
        for (int x = canvas.width - 1; x > 0; --x) {
            auto& p = canvas.pixels[static_cast<size_t>(y) * canvas.width + x];
            p = std::max(p, canvas.at(x - 1, y));
        }
}

GlyphCoverage downsample(const Canvas& canvas, int width, int height) {
    static constexpr int kWeights[3][3] = {{1, 2, 1}, {2, 4, 2}, {1, 2, 1}};
    GlyphCoverage out{width, height, std::vector<std::uint8_t>(static_cast<size_t>(width) * height)};
    for (int i = 0; i < height; ++i)
        for (int j = 0; j < width; ++j) {
            // The weights add up to 16, so a fully lit block gives 4080 >> 4 = 255 and always fits
            // a byte. A block with only its centre lit gives 1020 >> 4 = 63.
            int sum = 0;
            for (int dy = 0; dy < 3; ++dy)
                for (int dx = 0; dx < 3; ++dx) sum += kWeights[dy][dx] * canvas.at(3 * j + dx, 3 * i + dy);
            out.values[static_cast<size_t>(i) * width + j] = static_cast<std::uint8_t>(sum >> 4);
        }
    return out;
}

GlyphCoverage renderCoverage(std::string_view faceSjis, int width, int height, GlyphStyle style,
                             std::string_view unit) {
    // Must come before the buffers are allocated, as it bounds their size. A refused size gives 0
    // x 0, whereas a missing font gives a blank cell of full size.
    if (!glyphCellAllowed(width, height)) return GlyphCoverage{};
    GlyphCoverage empty{width, height, std::vector<std::uint8_t>(static_cast<size_t>(width) * height, 0)};
    LoadedFace* face = loadFace(fontFileForFace(faceSjis));
    if (!face) return empty;
    Canvas canvas(kSupersample * width, kSupersample * height);
    // The vertical face is the horizontal one turned: its cell height spans
    // the column's width and its advance the cell's height.
    const double cellAcross = kSupersample * (style.vertical ? width : height);
    // The cell, not the em, has to fill the height. A cell 24 high is 72 canvas pixels; a font
    // with 1000 units per em and a cell of 1200 units then gets an em of 60.
    const double emAcross = cellAcross * face->face->units_per_EM / face->cellUnits;
    const double emX = style.vertical ? emAcross : kSupersample * width;
    const double emY = style.vertical ? kSupersample * height : emAcross;
    drawUnit(*face, canvas, emX, emY, style.vertical, false, unitCodePoints(unit));
    // Each smear adds one canvas pixel, a third of an output pixel; with both flags set the
    // strokes grow by two.
    if (style.heavy) smearRight(canvas);
    if (style.doubleDraw) smearRight(canvas);
    return downsample(canvas, width, height);
}

struct GlyphKey {
    // The name as the script wrote it, so a face with and without '@' has separate entries.
    std::string face;
    int width, height;
    GlyphStyle style;
    std::uint16_t unit;
    bool operator==(const GlyphKey&) const = default;
};

struct GlyphKeyHash {
    size_t operator()(const GlyphKey& k) const {
        size_t h = std::hash<std::string>()(k.face);
        auto mix = [&h](size_t v) { h ^= v + 0x9e3779b97f4a7c15ULL + (h << 6) + (h >> 2); };
        mix(static_cast<size_t>(k.width) << 16 | static_cast<size_t>(k.height));
        mix(k.unit);
        mix(k.style.heavy | k.style.doubleDraw << 1 | k.style.vertical << 2);
        return h;
    }
};

// Puts the first byte high: 0x82 0xA0 gives 0x82A0, a lone 'A' gives 0x4100. Bytes after the
// second are ignored, so a longer unit would share the entry of its first two bytes.
std::uint16_t unitKey(std::string_view unit) {
    const auto first = unit.empty() ? 0u : static_cast<unsigned char>(unit[0]);
    const auto second = unit.size() < 2 ? 0u : static_cast<unsigned char>(unit[1]);
    return static_cast<std::uint16_t>(first << 8 | second);
}

}  // namespace

std::u32string unitCodePoints(std::string_view unit) {
    const std::string utf8 = platform::sjisToUtf8(unit);
    std::u32string points;
    for (size_t i = 0; i < utf8.size();) {
        const auto c = static_cast<unsigned char>(utf8[i]);
        const int length = c < 0x80 ? 1 : c < 0xE0 ? 2 : c < 0xF0 ? 3 : 4;
        // The mask keeps the payload bits of the lead byte, 0x0F for three bytes. E3 81 82 starts
        // as 3, becomes 0xC1, then 0x3042.
        char32_t point = length == 1 ? c : c & (0x3F >> (length - 1));
        for (int k = 1; k < length && i + k < utf8.size(); ++k)
            point = point << 6 | (static_cast<unsigned char>(utf8[i + k]) & 0x3F);
        i += length;
        points += point;
    }
    return points;
}

const GlyphCoverage& glyphCoverage(std::string_view faceSjis, int width, int height, GlyphStyle style,
                                   std::string_view unit) {
    static std::unordered_map<GlyphKey, GlyphCoverage, GlyphKeyHash> cache;
    GlyphKey key{std::string(faceSjis), width, height, style, unitKey(unit)};
    auto it = cache.find(key);
    if (it != cache.end()) return it->second;
    // This ends every reference returned earlier, so a caller must finish with one glyph before
    // asking for the next.
    if (cache.size() >= kMaxCachedGlyphs) cache.clear();
    return cache.emplace(std::move(key), renderCoverage(faceSjis, width, height, style, unit)).first->second;
}

GlyphCoverage plainGlyph(std::string_view faceSjis, int cellWidth, int cellHeight, std::string_view unit) {
    if (!glyphCellAllowed(cellWidth, cellHeight)) return GlyphCoverage{};
    const std::u32string points = unitCodePoints(unit);
    // Each byte of the unit counts as half a cell: with cellWidth 24 one byte gives 12 and two
    // give 24. The division comes first, so 25 gives the same; the minimum of 1 covers a cellWidth
    // of 1 and an empty unit.
    const int advance = std::max(1, cellWidth / 2 * static_cast<int>(unit.size()));
    GlyphCoverage out{advance, cellHeight, std::vector<std::uint8_t>(static_cast<size_t>(advance) * cellHeight, 0)};
    LoadedFace* face = loadFace(fontFileForFace(faceSjis));
    if (!face) return out;
    Canvas canvas(out.width, out.height);
    const double emY = static_cast<double>(cellHeight) * face->face->units_per_EM / face->cellUnits;
    drawUnit(*face, canvas, cellWidth, emY, false, true, points);
    // The canvas has the size of the result, so its pixels are taken over as they are.
    out.values = std::move(canvas.pixels);
    return out;
}
