// Arbitrary bytes as every picture format we decode, and as an image tag.
// The first byte picks the target, so that one corpus covers them all.
#include <cstdint>
#include <filesystem>
#include <string_view>

#include "engine/engine_state.h"
#include "engine/script_error.h"
#include "graphics/bmp.h"
#include "graphics/draw_cell.h"
#include "graphics/gif_decoder.h"
#include "graphics/image_tag.h"
#include "graphics/jpeg_decoder.h"
#include "graphics/png_decoder.h"
#include "graphics/spb_decoder.h"
#include "platform/temp_folder.h"

namespace {

// Draws the decoded picture in every mode, so that odd sizes reach the blitter.
void drawEveryMode(Surface& picture) {
    Surface target;
    target.createBlank(64, 48, 24);
    for (int mode = 0; mode <= 4; ++mode)
        for (int alpha : {-1, 100}) {
            picture.transMode = mode;
            picture.alpha = alpha;
            drawSurfaceCell(picture, target, std::nullopt, -3, -2, ScreenSize{64, 48});
        }
}

// File names in tags are looked up relative to an empty private folder;
// tags that could name a file elsewhere (an absolute path, a climb with
// "..") are skipped, so that no device or system file is ever opened.
bool namesOnlyTheEmptyFolder(std::string_view tag) {
    if (tag.find("..") != std::string_view::npos) return false;
    for (size_t i = 0; i < tag.size(); ++i)
        if (tag[i] == '/' && (i == 0 || tag[i - 1] == ';' || tag[i - 1] == '>' || tag[i - 1] == 'm')) return false;
    return true;
}

void parseTag(std::string_view tag) {
    static const bool inEmptyFolder = [] {
        std::filesystem::current_path(platform::privateTempFolder());
        return true;
    }();
    (void)inEmptyFolder;
    if (!namesOnlyTheEmptyFolder(tag)) return;
    static EngineState s;
    s.images.noLoadError = true;
    Surface surface;
    try {
        loadImageTag(s, surface, tag);
    } catch (const ScriptErrorRaised&) {
    }
    if (surface.hasImage() && surface.image.width * surface.image.height <= 1 << 16) drawEveryMode(surface);
}

}  // namespace

extern "C" int LLVMFuzzerTestOneInput(const std::uint8_t* data, size_t size) {
    if (size == 0) return 0;
    const std::uint8_t* body = data + 1;
    const size_t length = size - 1;
    Surface picture;
    switch (data[0] % 6) {
    case 0: readBmpMemory(picture.image, body, length); break;
    case 1:
        if (auto spb = decodeSpb(body, length)) picture.image.adoptBgr24(spb->width, spb->height, std::move(spb->pixels));
        break;
    case 2: decodeJpeg(picture.image, body, length); break;
    case 3: decodePng(picture.image, body, length, (data[0] / 6) % 2 == 1, 1 + data[0] / 12); break;
    case 4: decodeGif(picture.image, body, length); break;
    default: parseTag(std::string_view(reinterpret_cast<const char*>(body), length)); return 0;
    }
    if (picture.hasImage() && static_cast<std::int64_t>(picture.image.width) * picture.image.height <= 1 << 20) {
        picture.cellCount = 1 + data[0] % 3;
        drawEveryMode(picture);
    }
    return 0;
}
