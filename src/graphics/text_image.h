// Text images (the :s tag): a text rendered once per colour, each colour a
// cell, with the text's mask beside it.  The glyph rendering itself belongs
// to the font code; renderTextImage() is where it plugs in.
#pragma once

#include <cstdint>
#include <string>
#include <vector>

struct EngineState;
class Surface;

constexpr int kMaxTextImageColours = 11;
constexpr std::int32_t kTextImageDelay = 16777215;

struct TextImageRequest {
    bool hasSize = false;  // the tag's /fw,fh,pitch[,style] group
    int fontWidth = 0, fontHeight = 0, pitch = 0, style = 0;
    std::vector<std::uint32_t> colours;  // 0xRRGGBB, one cell each
    std::string text;                    // the literal text, when stringVariable < 0
    int stringVariable = -1;             // $n: the text is string variable n
};

// Cell width of a text of TEXTBYTES bytes (before shadow and style extras),
// in 64 bits: the sizes come from the tag.
constexpr std::int64_t textImageCellWidth(std::int64_t textBytes, std::int64_t fontWidth, std::int64_t pitch) {
    return textBytes * pitch / 2 + (pitch < fontWidth ? fontWidth - pitch : 0);
}

// Renders REQUEST into SURFACE, whose cell fields the tag parser has set.
void renderTextImage(EngineState& s, Surface& surface, const TextImageRequest& request);
