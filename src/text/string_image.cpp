/*
 * Draws strings into 24-bit surfaces, glyph by glyph, in smooth, plain or outlined style.
 * renderTextImageCells() settles font, size and style for a text image, creates the surface, and
 * calls renderStringImage() twice per colour, once for the text and once for its mask.
 * renderStringImage() walks the text and passes each glyph to blendSmooth() or paintPlain(), which
 * clip every pixel to the given columns. The size worked out beforehand must leave room for shadow
 * and outline, since what falls outside is dropped.
 */
#include "text/string_image.h"

#include <algorithm>

#include "engine/engine_state.h"
#include "graphics/blend.h"
#include "graphics/image_limits.h"
#include "graphics/text_image.h"
#include "platform/text_encoding.h"
#include "text/glyph_renderer.h"

namespace {

struct Columns {
    int left, right;  // inclusive
};

// Scales the three colour bytes towards black: a = 255 gives black, 0 changes nothing, and 200
// with a = 51 becomes 200 * 204 / 255 = 160.
void darken(std::uint8_t* p, int a) {
    for (int k = 0; k < 3; ++k) p[k] = multiplyDiv255(p[k], 255 - a);
}

// In 64 bits: shadow distances and pitches come from the script.
bool inside(const DibImage& image, const Columns& columns, std::int64_t x, std::int64_t y) {
    // The width of the image is not tested here; renderStringImage() has already cut the columns
    // to it.
    return x >= columns.left && x <= columns.right && y >= 0 && y < image.height;
}

// The blend of the text window's glyphs, into any 24-bit Surface.
void blendSmooth(DibImage& image, const Columns& columns, const GlyphCoverage& cell, int x0, int y0,
                 const std::uint8_t colour[3], const StringImageStyle& style) {
    // A shadow with a set distance is laid down for the whole cell before its glyph, so the glyph
    // covers it. This goes cell by cell: a shadow reaching back into an earlier cell darkens the
    // glyph already there.
    if (style.shadow && style.shadowOffsetSet)
        for (int i = 0; i < cell.height; ++i)
            for (int j = 0; j < cell.width; ++j) {
                const std::int64_t x = std::int64_t{x0} + j + style.shadowDX,
                                   y = std::int64_t{y0} + i + style.shadowDY;
                if (cell.at(j, i) && inside(image, columns, x, y))
                    darken(image.row(static_cast<int>(y)) + 3 * x, cell.at(j, i));
            }
    for (int i = 0; i < cell.height && y0 + i < image.height; ++i)
        for (int j = 0; j < cell.width; ++j) {
            const int x = x0 + j, y = y0 + i, a = cell.at(j, i);
            if (a == 0 || !inside(image, columns, x, y)) continue;
            std::uint8_t* p = image.row(y) + 3 * x;
            // An ordinary alpha blend with the coverage as weight: ground 100, colour 200 and a =
            // 51 give 80 + 40 = 120.
            for (int k = 0; k < 3; ++k)
                p[k] = static_cast<std::uint8_t>(
                    std::min(255, multiplyDiv255(p[k], 255 - a) + multiplyDiv255(colour[k], a)));
            // Without a set distance, the shadow is the pixel to the right. It is darkened before
            // the inner loop gets there, so the glyph's own colour still ends up on top.
            if (style.shadow && !style.shadowOffsetSet && inside(image, columns, x + 1, y)) darken(p + 3, a);
        }
}

void paintPlain(DibImage& image, const Columns& columns, const GlyphCoverage& glyph, int x0, int y0,
                const std::uint8_t colour[3]) {
    for (int i = 0; i < glyph.height; ++i)
        for (int j = 0; j < glyph.width; ++j) {
            const int x = x0 + j, y = y0 + i;
            // Coverage serves only as yes or no here: any value but 0 paints the full colour, with
            // no smoothing.
            if (glyph.at(j, i) == 0 || !inside(image, columns, x, y)) continue;
            std::copy_n(colour, 3, image.row(y) + 3 * x);
        }
}

}  // namespace

void renderStringImage(Surface& target, int left, int width, std::string_view text, std::int32_t colour,
                       const StringImageStyle& style, std::string_view face, int top) {
    DibImage& image = target.image;
    if (!image.hasImage() || image.bitCount != 24) return;
    // Only the clipping range is cut to the image; the pen still starts at left. With left -10,
    // width 50 and an image 30 wide, the columns are 0 to 29 and the first glyph begins off the
    // picture.
    const Columns columns{std::max(0, left), std::min(image.width, left + width) - 1};
    if (columns.right < columns.left) return;
    const bool mask = colour < 0;
    if (mask)
        for (int y = 0; y < image.height; ++y)
            std::fill_n(image.row(y) + 3 * columns.left, 3 * (columns.right - columns.left + 1), 255);
    const std::uint32_t rgb = mask ? 0 : static_cast<std::uint32_t>(colour);
    // Surface pixels are stored blue first: 0x112233 becomes the bytes 0x33, 0x22, 0x11.
    const std::uint8_t bgr[3] = {static_cast<std::uint8_t>(rgb), static_cast<std::uint8_t>(rgb >> 8),
                                 static_cast<std::uint8_t>(rgb >> 16)};
    static constexpr std::uint8_t kBlack[3] = {0, 0, 0};
    // A negative pitch walks left; past the columns by more than a glyph,
    // nothing more can show.
    const std::int64_t farLeft = std::int64_t{columns.left} - kMaxGlyphSide - 2;
    std::int64_t next = left;
    for (size_t i = 0; i < text.size() && next <= columns.right && next >= farLeft;) {
        // The loop condition has just bounded next between farLeft and the last column, which
        // makes the narrowing to int lossless.
        const int x = static_cast<int>(next);
        if (text[i] == ' ' || text[i] == '\t') {
            ++i;
            continue;
        }
        // An odd byte left at the end of the text makes a unit of one byte.
        const std::string_view unit = text.substr(i, std::min<size_t>(2, text.size() - i));
        i += unit.size();
        if (style.mode == StringImageMode::Plain || style.mode == StringImageMode::Outlined) {
            const GlyphCoverage glyph = plainGlyph(face, style.cellWidth, style.cellHeight, unit);
            if (style.mode == StringImageMode::Outlined) {
                // Black copies go left, above, right and below of (1, 1), then the coloured glyph
                // goes on top at (1, 1). This takes two more pixels each way, which
                // renderTextImageCells() adds to the size.
                static constexpr int kOutline[4][2] = {{1, 0}, {0, 1}, {2, 1}, {1, 2}};
                for (const auto& d : kOutline) paintPlain(image, columns, glyph, x + d[0], top + d[1], kBlack);
                paintPlain(image, columns, glyph, x + 1, top + 1, bgr);
            } else {
                paintPlain(image, columns, glyph, x, top, bgr);
            }
        } else {
            // Mode 3 asks a font DLL, which this build does not load: it
            // draws like mode 0.
            const GlyphCoverage& cell =
                glyphCoverage(face, style.cellWidth, style.cellHeight, {style.bold, style.bold, false}, unit);
            blendSmooth(image, columns, cell, x, top, bgr, style);
        }
        next += style.pitchX;
    }
}

void renderTextImageCells(EngineState& s, Surface& surface, const TextImageRequest& request) {
    const auto& w = s.textWindow;
    const auto& set = w.settings;
    // `spfont`, when set, stands in for the text window's font.
    const SpriteFontSettings& font = s.sprites.font;
    StringImageStyle style;
    // A size in the tag comes first, then `spfont`, then the window's settings. Bold and shadow
    // never come from the tag, and the shadow distance is the window's even when `spfont` is set.
    style.cellWidth = request.hasSize ? request.fontWidth : font.set ? font.width : set.fontWidth;
    style.cellHeight = request.hasSize ? request.fontHeight : font.set ? font.height : set.fontHeight;
    // The tag reader has added the width to the tag's pitch.
    style.pitchX = request.hasSize ? request.pitch : font.set ? font.pitchX : set.pitchX;
    style.bold = font.set ? font.bold : set.bold;
    style.shadow = font.set ? font.shadow : set.shadow;
    style.shadowOffsetSet = w.shadowOffsetSet;
    style.shadowDX = w.shadowDX;
    style.shadowDY = w.shadowDY;
    const int mode = request.hasSize ? request.style : 0;
    // A tag without a size is drawn smooth, and so is one whose style number lies outside 0 to 3.
    style.mode = mode >= 0 && mode <= 3 ? static_cast<StringImageMode>(mode) : StringImageMode::Smooth;
    const std::string text = request.stringVariable >= 0 && request.stringVariable < kVariableCount
                                 ? s.variables.strings[request.stringVariable]
                                 : request.text;
    // Sizes come from the tag: computed in 64 bits, and a picture too large
    // to make simply does not load.
    std::int64_t cellWidth =
        textImageCellWidth(static_cast<std::int64_t>(text.size()), style.cellWidth, style.pitchX);
    std::int64_t height = style.cellHeight;
    if (style.shadow && style.shadowOffsetSet) {
        cellWidth += style.shadowDX;
        height += style.shadowDY;
    } else if (style.shadow) {
        cellWidth += 1;
    }
    if (style.mode == StringImageMode::Outlined) {
        cellWidth += 2;
        height += 2;
    }
    // A negative size (a negative pitch or shadow distance larger than the
    // text) or one past the picture limits gives no picture; a size of 0
    // still gives a picture of one pixel, as an empty text does.
    const std::int64_t cells = std::max<std::int64_t>(1, static_cast<std::int64_t>(request.colours.size()));
    // Bounding cellWidth before the multiplication below keeps that product small enough for 64
    // bits.
    if (cellWidth < 0 || height < 0 || cellWidth > kMaxImageSide) return;
    const std::int64_t width = std::max<std::int64_t>(1, 2 * cellWidth * cells);
    if (!imageSizeAllowed(width, std::max<std::int64_t>(1, height))) return;
    if (!surface.createBlank(static_cast<int>(width), static_cast<int>(std::max<std::int64_t>(1, height)), 24)) return;
    const std::string& face = font.set ? font.face : w.currentFace;
    for (int k = 0; k < static_cast<int>(request.colours.size()); ++k) {
        const int cell = static_cast<int>(cellWidth);
        // Text and mask alternate: with a cell of 100, the second colour has its text at 200 and
        // its mask at 300. A cell of width 0 draws nothing, as its column range is empty.
        renderStringImage(surface, 2 * k * cell, cell, text, static_cast<std::int32_t>(request.colours[k]), style, face);
        renderStringImage(surface, (2 * k + 1) * cell, cell, text, -1, style, face);
    }
}
