/*
 * Passes each text image request on to renderTextImageCells() in the string image code.
 */
#include "graphics/text_image.h"

#include "engine/engine_state.h"
#include "text/string_image.h"

void renderTextImage(EngineState& s, Surface& surface, const TextImageRequest& request) {
    renderTextImageCells(s, surface, request);
}
