/*
 * Draws one cell of a surface scaled, rotated and blended, by going over the destination pixels
 * and asking for each which source pixel lands there. drawTransformedCell() checks the surfaces,
 * cuts the destination box to the clip and sets up the mapping, the starting position and a
 * CellReader. It then goes through walkDepth() and walkBlend() to the walk() built for that source
 * kind, depth and blend mode, so these choices aren't made again per pixel. Source positions are
 * 16.16 fixed point and advance by constant steps along rows and columns.
 */
#include "graphics/transformed_cell.h"

#include <algorithm>
#include <cmath>

#include "graphics/blend.h"

namespace {

using Byte = std::uint8_t;

constexpr double kRadiansPerDegree = 0.017453292519943278;

// How a source pixel becomes a weight and a colour.
enum class Kind { Mask, Copy, Key };

struct Pixel {
    Byte b = 0, g = 0, r = 0;
    Byte mask = 0;  // mask sources: 255 = fully transparent
    // Set for a pixel of the key colour; walk() then leaves the destination pixel as it is.
    bool skip = false;
};

// The source's current cell, read at (u, v) of the cell.
struct CellReader {
    // Held by reference, so the image must outlive the reader.
    const DibImage& image;
    int slotStart;
    int cellWidth;
    Kind kind;
    bool eightBit;
    Byte keyB = 0, keyG = 0, keyR = 0;
    // No palette index equals -1, so with this value nothing in an 8-bit image is skipped.
    int keyIndex = -1;

    // There are no range checks here: drawTransformedCell() makes sure the cell lies inside the
    // image, and walk() passes positions inside the cell.
    Pixel at(int u, int v) const {
        Pixel p;
        const Byte* row = image.row(v);
        const int column = slotStart + u;
        if (eightBit) {
            const Byte index = row[column];
            const PaletteEntry& c = image.palette[index];
            // 8-bit images compare the index, not the colour, so another palette entry with the
            // same colour is still drawn.
            p = {c.blue, c.green, c.red, 0, kind == Kind::Key && index == keyIndex};
            if (kind == Kind::Mask) p.mask = image.palette[row[column + cellWidth]].blue;
            return p;
        }
        const Byte* s = row + 3 * static_cast<size_t>(column);
        p = {s[0], s[1], s[2], 0, false};
        // The mask pixel lies one cell width to the right, and its blue byte serves as the mask.
        // For a cell 100 wide that is 300 bytes further on.
        if (kind == Kind::Mask) p.mask = s[3 * static_cast<size_t>(cellWidth)];
        if (kind == Kind::Key) p.skip = s[0] == keyB && s[1] == keyG && s[2] == keyR;
        return p;
    }
};

// Modes without a kind give nothing, which makes drawTransformedCell() return without drawing.
std::optional<Kind> kindOf(int transMode) {
    switch (transMode) {
        case kTransAlphaMask: return Kind::Mask;
        case kTransCopy: return Kind::Copy;
        case kTransTopLeft:
        case kTransTopRight:
        case kTransKeyColor: return Kind::Key;
        default: return std::nullopt;
    }
}

// The key of modes 0 and 4 is the current cell's own top-left or top-right
// pixel; mode 2 has its key colour (the key index for 8-bit images).
void setKey(CellReader& reader, const Surface& source) {
    const DibImage& image = source.image;
    if (source.transMode == kTransKeyColor) {
        reader.keyB = static_cast<Byte>(source.keyBlue);
        reader.keyG = static_cast<Byte>(source.keyGreen);
        reader.keyR = static_cast<Byte>(source.keyRed);
        reader.keyIndex = source.keyIndex;
        return;
    }
    // For a cell of width 100 starting at column 200 the key pixel is in column 200, or in 299 for
    // the top-right mode.
    const int column = reader.slotStart + (source.transMode == kTransTopRight ? reader.cellWidth - 1 : 0);
    if (reader.eightBit) {
        reader.keyIndex = image.row(0)[column];
        return;
    }
    const Byte* p = image.row(0) + 3 * static_cast<size_t>(column);
    reader.keyB = p[0];
    reader.keyG = p[1];
    reader.keyR = p[2];
}

// One destination byte.  Mask and 24-bit copy sources lay the colour over
// the destination with weight W; 8-bit copy and key sources put T[W][s]
// without a destination term.
template <Kind K, bool EightBit, int Blend>
inline Byte combine(unsigned w, Byte s, Byte d) {
    // With w = 51, s = 200 and d = 100 the weighted source is 51 * 200 / 255 = 40. Adding gives
    // 140, subtracting 60, and laying over gives 40 + 204 * 100 / 255 = 120.
    const unsigned weighted = multiplyDiv255(w, s);
    if constexpr (Blend == 1) return static_cast<Byte>(std::min(255u, d + weighted));
    // The values are unsigned, so the comparison has to come first or a darker destination would
    // wrap round to a bright one.
    if constexpr (Blend == 2) return static_cast<Byte>(d > weighted ? d - weighted : 0);
    // A lower alpha therefore darkens these sources instead of letting the destination show
    // through.
    if constexpr (K == Kind::Key || (K == Kind::Copy && EightBit)) return static_cast<Byte>(weighted);
    return static_cast<Byte>(weighted + multiplyDiv255(255 - w, d));
}

struct Walk {
    int left, top, right, bottom;  // inclusive destination box
    std::int64_t u0, v0;           // 16.16 source position at (left, top)
    InverseMapping m;
    // Kept in 64 bits so that shifting them into 16.16 can't overflow.
    std::int64_t cellWidth, height;
};

// C++ division rounds towards zero, which is wrong for negative bounds: -7 / 2 is -3, but the
// floor is -4.
std::int64_t floorDiv(std::int64_t a, std::int64_t b) {
    const std::int64_t q = a / b;
    return (a % b != 0 && (a < 0) != (b < 0)) ? q - 1 : q;
}

std::int64_t ceilDiv(std::int64_t a, std::int64_t b) {
    const std::int64_t q = a / b;
    return (a % b != 0 && (a < 0) == (b < 0)) ? q + 1 : q;
}

// The steps t of [first, last] for which lo <= start + t * step <= hi.
void limitSteps(std::int64_t start, std::int64_t step, std::int64_t lo, std::int64_t hi, std::int64_t& first,
                std::int64_t& last) {
    // The position stays the same along the whole row, so the row is either kept as it is or
    // emptied by putting last before first.
    if (step == 0) {
        if (start < lo || start > hi) last = first - 1;
        return;
    }
    // From -10 in steps of 4 with bounds 0 to 20, first is ceil(10 / 4) = 3 and last is floor(30 /
    // 4) = 7, which are the positions 2 to 18. Results are merged with the range passed in, so
    // calls for u and v intersect.
    if (step > 0) {
        first = std::max(first, ceilDiv(lo - start, step));
        last = std::min(last, floorDiv(hi - start, step));
    } else {
        // A falling position meets the upper bound first, so the bounds swap roles: from 20 in
        // steps of -4 with bounds 0 to 9, the steps 3 to 5 remain, at positions 8 to 0.
        first = std::max(first, ceilDiv(hi - start, step));
        last = std::min(last, floorDiv(lo - start, step));
    }
}

// Each row is walked only over the columns whose source position lies in
// the cell, found by solving the two linear bounds, so that the loop over
// them needs no tests.
template <Kind K, bool EightBit, int Blend>
void walk(const CellReader& reader, DibImage& target, const Walk& w, unsigned alpha) {
    const bool full = alpha > 254;
    // The last position still inside the cell: for a width of 100 it is 6553599, which shifts down
    // to column 99.
    const std::int64_t uLast = (w.cellWidth << 16) - 1, vLast = (w.height << 16) - 1;
    std::int64_t rowU = w.u0, rowV = w.v0;
    // The row position advances in the loop header, so rows skipped by the continue below still
    // count.
    for (int dy = w.top; dy <= w.bottom; ++dy, rowU += w.m.a12, rowV += w.m.a22) {
        std::int64_t first = 0, last = w.right - w.left;
        limitSteps(rowU, w.m.a11, 0, uLast, first, last);
        limitSteps(rowV, w.m.a21, 0, vLast, first, last);
        if (first > last) continue;
        Byte* d = target.row(dy) + 3 * static_cast<size_t>(w.left + first);
        std::int64_t u = rowU + first * w.m.a11, v = rowV + first * w.m.a21;
        // Positions inside the cell aren't negative, so -1 forces a fetch for the first pixel of
        // the row.
        std::int64_t lastU = -1, lastV = -1;
        Pixel p;
        unsigned weight = 0;
        for (std::int64_t t = first; t <= last; ++t, d += 3, u += w.m.a11, v += w.m.a21) {
            const std::int64_t su = u >> 16, sv = v >> 16;
            // Neighbours that map to the same source pixel reuse what was
            // fetched from it (never what was blended).
            if (su != lastU || sv != lastV) {
                lastU = su;
                lastV = sv;
                p = reader.at(static_cast<int>(su), static_cast<int>(sv));
                if constexpr (K == Kind::Mask)
                    weight = full ? 255u - p.mask : multiplyDiv255(255u - p.mask, alpha);
                else
                    weight = alpha;
            }
            // The continue still runs the loop's increments, so destination and source stay in
            // step.
            if constexpr (K == Kind::Key)
                if (p.skip) continue;
            d[0] = combine<K, EightBit, Blend>(weight, p.b, d[0]);
            d[1] = combine<K, EightBit, Blend>(weight, p.g, d[1]);
            d[2] = combine<K, EightBit, Blend>(weight, p.r, d[2]);
        }
    }
}

template <Kind K, bool EightBit>
void walkBlend(const CellReader& reader, DibImage& target, const Walk& w, unsigned alpha, int blend) {
    switch (blend) {
        case 0: walk<K, EightBit, 0>(reader, target, w, alpha); break;
        case 1: walk<K, EightBit, 1>(reader, target, w, alpha); break;
        case 2: walk<K, EightBit, 2>(reader, target, w, alpha); break;
        default: break;
    }
}

template <Kind K>
void walkDepth(const CellReader& reader, DibImage& target, const Walk& w, unsigned alpha, int blend) {
    if (reader.eightBit) walkBlend<K, true>(reader, target, w, alpha, blend);
    else walkBlend<K, false>(reader, target, w, alpha, blend);
}

// The cast truncates towards zero, so the tiny cosine left over at a quarter turn becomes exactly
// 0, the case limitSteps() handles apart.
std::int64_t fixed(double value) { return static_cast<std::int64_t>(value * 65536.0); }

}  // namespace

// Enlarging makes the source steps smaller: without rotation, a scaleX of 200 gives a11 = 32768,
// half a source pixel per destination pixel. A negative scale turns the signs round and so mirrors
// the cell. A scale of 0 would divide by zero.
std::optional<InverseMapping> inverseMappingFor(int scaleX, int scaleY, int rotation) {
    if (scaleX == 0 || scaleY == 0) return std::nullopt;
    const double theta = -static_cast<double>(rotation % 360) * kRadiansPerDegree;
    const double c = std::cos(theta), s = std::sin(theta);
    auto scaled = [](double value, int scale) { return scale == 100 ? value : value * 100 / scale; };
    return InverseMapping{fixed(scaled(c, scaleX)), fixed(scaled(s, scaleX)), fixed(scaled(-s, scaleY)),
                          fixed(scaled(c, scaleY))};
}

// This is half the diagonal of the scaled cell, so the box holds it at any angle: 30 by 40 at 100
// percent gives 25. The cap keeps the conversion to an integer defined and leaves room for adding
// x and y.
std::int64_t transformedRadius(int cellWidth, int height, int scaleX, int scaleY) {
    const double h = height * (scaleY * 0.01), w = cellWidth * (scaleX * 0.01);
    const double r = std::trunc(0.5 * std::sqrt(h * h + w * w));
    return r < 1e15 ? static_cast<std::int64_t>(r) : static_cast<std::int64_t>(1e15);
}

void drawTransformedCell(const Surface& source, Surface& destination, int x, int y, int scaleX, int scaleY,
                         int rotation, int blendMode, const std::optional<ClipRect>& clip) {
    const DibImage& image = source.image;
    DibImage& target = destination.image;
    if (blendMode < 0 || blendMode > 2 || !source.hasImage() || !destination.hasImage() || target.bitCount != 24)
        return;
    const bool eightBit = image.bitCount == 8;
    if (!eightBit && image.bitCount != 24) return;
    const auto kind = kindOf(source.transMode);
    const auto mapping = inverseMappingFor(scaleX, scaleY, rotation);
    const int cellWidth = source.cellWidth(), height = image.height;
    if (!kind || !mapping || cellWidth <= 0) return;
    const int cells = std::max(source.cellCount, 1);
    // An out-of-range cell number draws the nearest existing cell.
    const int cell = std::clamp(source.cell, 0, cells - 1);
    // The mask half must lie inside the image for every cell read.
    if (*kind == Kind::Mask && static_cast<std::int64_t>(source.cellSlotStart(cell)) + 2 * cellWidth > image.width)
        return;
    if (*kind != Kind::Mask && static_cast<std::int64_t>(source.cellSlotStart(cell)) + cellWidth > image.width)
        return;

    const std::int64_t r = transformedRadius(cellWidth, height, scaleX, scaleY);
    ClipRect c = clip.value_or(ClipRect{0, 0, target.width - 1, target.height - 1});
    // The box is worked out in 64 bits, as x - r can lie far outside int. Once it is cut to the
    // target and found not empty, its edges fit the casts below.
    const std::int64_t left = std::max<std::int64_t>({x - r, c.left, 0});
    const std::int64_t top = std::max<std::int64_t>({y - r, c.top, 0});
    const std::int64_t right = std::min<std::int64_t>({x + r, c.right, target.width - 1});
    const std::int64_t bottom = std::min<std::int64_t>({y + r, c.bottom, target.height - 1});
    if (left > right || top > bottom) return;

    Walk w{static_cast<int>(left), static_cast<int>(top), static_cast<int>(right), static_cast<int>(bottom), 0, 0,
           *mapping, cellWidth, height};
    // Puts the middle of the cell on (x, y) and goes back from there to the box corner. Unscaled
    // and unrotated, with a cell width of 100, x = 200 and left = 150, u0 is (50 - 50) in 16.16,
    // the cell's first column.
    w.u0 = (static_cast<std::int64_t>(cellWidth / 2) << 16) + (left - x) * mapping->a11 + (top - y) * mapping->a12;
    w.v0 = (static_cast<std::int64_t>(height / 2) << 16) + (left - x) * mapping->a21 + (top - y) * mapping->a22;

    CellReader reader{image, source.cellSlotStart(cell), cellWidth, *kind, eightBit};
    // Reads a pixel of the cell itself, so it has to follow the range checks above.
    if (*kind == Kind::Key) setKey(reader, source);
    // A negative alpha counts as opaque, and values above 255 are cut to 255.
    const unsigned alpha = source.alpha < 0 ? 255u : static_cast<unsigned>(std::min(source.alpha, 255));
    switch (*kind) {
        case Kind::Mask: walkDepth<Kind::Mask>(reader, target, w, alpha, blendMode); break;
        case Kind::Copy: walkDepth<Kind::Copy>(reader, target, w, alpha, blendMode); break;
        case Kind::Key: walkDepth<Kind::Key>(reader, target, w, alpha, blendMode); break;
    }
}

// The blend mode shows up for mask sources alone; there, values other than 1 and 2 are reported as
// 0.
const char* transformedCellTrace(const Surface& source, int blendMode) {
    switch (source.transMode) {
        case kTransAlphaMask:
            return blendMode == 1 ? "op=alpha add=1\n" : blendMode == 2 ? "op=alpha add=2\n" : "op=alpha add=0\n";
        case kTransCopy: return "op=COPY\n";
        case kTransKeyColor: return "op=SELECT\n";
        case kTransTopRight: return "op=RIGHTUP\n";
        default: return "op=LEFTUP\n";
    }
}
