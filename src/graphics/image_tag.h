// Image tags: the string in front of a file name that sets colour filters,
// the transparency mode, the animation cells, a mask file, a text image or a
// solid colour fill, e.g.
//
//   <B128>:a/3,100,0;anim.bmp    :c;>640,480,#ff0000#0000ff    :mmask.bmp;pic.bmp
//
// Every picture the program loads goes through loadPicture().
#pragma once

#include <string>
#include <string_view>

struct EngineState;
class Surface;

constexpr size_t kMaxTagBytes = 255;
constexpr int kMaxFillColours = 32;

// Parses TAG and loads the picture into SURFACE.  Loading the tag the Surface
// already holds only rewinds its cell.
void loadImageTag(EngineState& s, Surface& surface, std::string_view tag);

// loadImageTag() with the `jpegmode` retry: when it left no picture, the tag
// is loaded once more with a .bmp extension spelt .jpg.
void loadPicture(EngineState& s, Surface& surface, std::string_view tag);

// The tag with the letters b, m, p after its last '.' turned into j, p, g
// (as far as they match).
std::string jpegModeSpelling(std::string_view tag);
