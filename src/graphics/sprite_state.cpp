/*
 * Keeps the list of sprites that the animation step visits, and works out the screen areas that
 * sprites cover. The list is rebuilt lazily: a change only marks it stale, and the next call of
 * candidates() scans the table once. The area functions add in 64 bits and clamp, so extreme
 * positions cannot overflow.
 */
#include "graphics/sprite_state.h"

#include <algorithm>
#include <cctype>
#include <climits>
#include <cmath>

bool SpriteSlot::isLayer() const {
    return tag.size() >= 2 && tag[0] == '*' && std::isdigit(static_cast<unsigned char>(tag[1]));
}

const std::vector<int>& SpriteTable::candidates() {
    if (!candidatesStale) return animationCandidates;
    animationCandidates.clear();
    for (int n = 0; n < kLspCount; ++n) {
        const SpriteSlot& slot = sprites[static_cast<size_t>(n)];
        if (slot.hasTag() && (slot.isLayer() || slot.surface.cellCount > 1)) animationCandidates.push_back(n);
    }
    candidatesStale = false;
    return animationCandidates;
}

void SpriteTable::resetPerGame() {
    // Each slot is replaced in place, so the tables keep their length and slot numbers stay valid
    // indexes.
    for (SpriteSlot& slot : sprites) slot = SpriteSlot{};
    for (Lsp2Slot& slot : transformed) slot = Lsp2Slot{};
    font = SpriteFontSettings{};
    spritesChanged();
}

namespace {

int clampedToInt(std::int64_t v) {
    return static_cast<int>(std::clamp<std::int64_t>(v, INT32_MIN, INT32_MAX));
}

}  // namespace

ClipRect lspArea(const SpriteSlot& slot, ScreenSize screen) {
    if (slot.isLayer()) return {0, 0, screen.width - 1, screen.height - 1};
    const Surface& surface = slot.surface;
    return {slot.x, slot.y, clampedToInt(std::int64_t{slot.x} + surface.cellWidth() + 1),
            clampedToInt(std::int64_t{slot.y} + surface.image.height + 1)};
}

ClipRect lsp2Area(const Lsp2Slot& slot) {
    const Surface& surface = slot.surface;
    const double height = static_cast<double>(std::int64_t{surface.image.height} * slot.scaleY / 100);
    const double width = static_cast<double>(std::int64_t{surface.cellWidth()} * slot.scaleX / 100);
    // Half the diagonal covers the picture at every rotation: a 30 x 40 cell at scale 100 gives
    // sqrt(2500) + 1 = 51, halved to 25.
    const std::int64_t r = static_cast<std::int64_t>(std::trunc(std::sqrt(height * height + width * width) + 1)) / 2;
    return {clampedToInt(slot.x - r), clampedToInt(slot.y - r), clampedToInt(slot.x + r), clampedToInt(slot.y + r)};
}

int normalisedRotation(int rotation) {
    if (rotation >= 360) return rotation - 360;
    if (rotation < 0) return rotation + 360;
    return rotation;
}
