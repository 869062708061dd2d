// Effect plug-ins: native shared libraries in the game folder exporting
//
//   void Effect(QuillornEffectCanvas* window, QuillornEffectCanvas* display,
//               QuillornEffectCanvas* scene, uint8_t* displayBits,
//               uint8_t* sceneBits, const int32_t* rect, const char* parameters,
//               int32_t duration);
//
// with the C calling convention.  The three canvases stand where the window
// and the two pictures' device contexts would be: the plug-in draws the
// transition into the window canvas, calls its present() for every frame,
// and returns when the transition is over.  RECT is inclusive (left, top,
// right, bottom); both pixel memories may be read.
#pragma once

#include <cstdint>
#include <filesystem>
#include <string>
#include <string_view>

extern "C" {
struct QuillornEffectCanvas {
    std::uint8_t* bits;  // bottom-up rows of blue, green, red
    std::int32_t width, height, stride;
    void* host;
    void (*present)(void* host);  // shows the window canvas, handles messages
    std::uint32_t (*now)(void* host);
    void (*sleep)(void* host, std::uint32_t ms);  // waits, handling messages
};
typedef void (*QuillornEffectEntry)(QuillornEffectCanvas* window, QuillornEffectCanvas* display,
                                    QuillornEffectCanvas* scene, std::uint8_t* displayBits, std::uint8_t* sceneBits,
                                    const std::int32_t* rect, const char* parameters, std::int32_t duration);
}

struct EffectPlugin {
    enum class Kind { Native, WindowsOnly, Missing } kind = Kind::Missing;
    QuillornEffectEntry entry = nullptr;
    std::filesystem::path path;
};

// The mask argument of type 99: the library before the first slash, the
// parameter string after it.
struct EffectPluginCall {
    std::string library;
    std::string parameters;
};
EffectPluginCall splitPluginArgument(std::string_view mask);

// Finds the library NAME names inside the game folder: for a name ending in
// ".dll" a native twin with ".so" comes first.  A folder holding only a
// Windows library gives WindowsOnly.
EffectPlugin findEffectPlugin(std::string_view name);
