#include "graphics/text_image.h"

#include "engine/script_error.h"

void renderTextImage(EngineState&, Surface&, const TextImageRequest&) {
    // Glyphs are drawn by the font renderer, which this build does not have yet.
    scriptError("エラー", "画像タグ:sの文字画像はまだ描画できません。");
}
