/*
 * Finds the button under a point by walking the list in definition order and keeping the latest
 * match, so a later button covers an earlier one. Table buttons include their edges, while text
 * buttons exclude them.
 */
#include "text/button_hit_test.h"

int hitTestButtons(const std::vector<ButtonRecord>& buttons, int maskNumber, int px, int py,
                   const std::function<bool(const ButtonRecord&, int px, int py)>& opaqueAt) {
    int hit = -1;
    for (size_t i = 0; i < buttons.size(); ++i) {
        const ButtonRecord& b = buttons[i];
        // The default mask of -1 lets number 0 through.
        if (b.number <= maskNumber) continue;
        if (px < b.x || px > b.right() || py < b.y || py > b.bottom()) continue;
        const bool spriteKind = b.kind == ButtonKind::Sprite || b.kind == ButtonKind::ExtendedSprite;
        // The pixel test comes after the rectangle test, so the callback gets points inside the
        // button.
        if (spriteKind && opaqueAt && !opaqueAt(b, px, py)) continue;
        hit = static_cast<int>(i);
    }
    return hit;
}

namespace {

bool strictlyBetween(int low, int value, int high) { return low < value && value < high; }

bool textButtonReacts(const TextButton& b, int px, int py, const TextGrid& grid) {
    const bool wrapped = b.endTop > b.top || b.right < b.left;
    if (!wrapped) return strictlyBetween(b.left, px, b.right) && strictlyBetween(b.top, py, b.top + grid.pitchY);
    const int lineEnd = grid.textLeft + grid.pitchX * grid.columns;
    // A wrap seen from right < left alone has no lower endTop, so the second line is taken as one
    // pitchY below the first.
    const int secondTop = b.endTop > b.top ? b.endTop : b.top + grid.pitchY;
    return (strictlyBetween(b.left, px, lineEnd) && strictlyBetween(b.top, py, b.top + grid.pitchY)) ||
           (strictlyBetween(grid.textLeft, px, b.right) && strictlyBetween(secondTop, py, secondTop + grid.pitchY));
}

}  // namespace

int hitTestTextButtons(const std::vector<TextButton>& buttons, int maskNumber, int px, int py, const TextGrid& grid) {
    int hit = -1;
    for (size_t i = 0; i < buttons.size(); ++i)
        if (buttons[i].number > maskNumber && textButtonReacts(buttons[i], px, py, grid)) hit = static_cast<int>(i);
    return hit;
}
