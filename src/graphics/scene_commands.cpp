/*
 * Runs the script commands that change the picture: a handler reads its arguments at the script
 * cursor, then updates SceneState or the surfaces. Where a picture or filter changes, the touched
 * area goes into the shared dirty rectangle, and several handlers end in displayWithEffect, which
 * composes that area into the scene and runs an effect over it. A change made without a display
 * step waits in the rectangle for a later one. The restore functions rebuild the same state from
 * saved names and tags without showing it, and installSceneHooks ties the SceneState resets to the
 * start of a run and of a game.
 */
#include "graphics/scene_commands.h"

#include <algorithm>
#include <cctype>
#include <cmath>
#include <cstdlib>
#include <optional>
#include <string>

#include "engine/command_arguments.h"
#include "engine/engine_state.h"
#include "engine/readers.h"
#include "engine/script_error.h"
#include "graphics/compose_scene.h"
#include "graphics/effects.h"
#include "graphics/image_tag.h"
#include "graphics/surface_blit.h"

namespace {

ScreenSize screenOf(const EngineState& s) { return screenSizeOf(s); }

std::string lowered(std::string text) {
    // The cast matters for bytes of 0x80 and above, which may be negative as plain char, and
    // tolower is undefined for those.
    for (char& c : text) c = static_cast<char>(std::tolower(static_cast<unsigned char>(c)));
    return text;
}

bool isNameByte(char c) { return std::isalnum(static_cast<unsigned char>(c)) || c == '_'; }

// The bare word at the cursor if it is WORD (any case), consumed; else nothing moves.
bool takeWord(EngineState& s, std::string_view word) {
    // Only the script's byte is lowered below, so WORD must be passed in lower case. The blanks
    // skipped here stay skipped even when the word does not match.
    skipBlanks(s);
    const int at = s.script.cursor;
    for (size_t i = 0; i < word.size(); ++i)
        if (std::tolower(static_cast<unsigned char>(s.script.at(at + static_cast<int>(i)))) != word[i]) return false;
    // The word has to end here, so `blackbird` and `black_2` are not taken as `black`.
    if (isNameByte(s.script.at(at + static_cast<int>(word.size())))) return false;
    s.script.cursor += static_cast<int>(word.size());
    return true;
}

// "#rrggbb" inside a string value, as the colour reader takes it.
std::uint32_t colourOfText(std::string_view text) {
    auto hex = [](char c) { return std::isxdigit(static_cast<unsigned char>(c)) != 0; };
    // The caller has already tested for the leading '#'. Bytes after the seventh are ignored.
    if (text.size() < 7)
        scriptError("構文エラー", "カラー指定が間違っています。HTMLと同じ形式（例：#75fe1b）で指定してください。");
    std::uint32_t value = 0;
    for (size_t i = 1; i <= 6; ++i) {
        if (!hex(text[i]))
            scriptError("構文エラー", "カラー指定が間違っています。HTMLと同じ形式（例：#75fe1b）で指定してください。");
        // Each digit moves the earlier ones up by four bits, so "#75fe1b" ends as 0x75FE1B with
        // red in the high byte.
        value = value * 16 + static_cast<std::uint32_t>(std::stoul(std::string(1, text[i]), nullptr, 16));
    }
    return value;
}

// Swaps red and blue, because a COLORREF holds red in its low byte: 0x75FE1B becomes 0x1BFE75.
// Applying it twice gives the input back.
std::uint32_t colorRefOf(std::uint32_t rgb) {
    return ((rgb & 0xFF) << 16) | (rgb & 0xFF00) | ((rgb >> 16) & 0xFF);
}

// ---- The display step.

const EffectSpec& numberedEffect(EngineState& s, int n) {
    // Accepts 0 to 255. The number comes straight from the script, so it is checked before it is
    // used as an index.
    if (n < 0 || n >= kEffectNumbers) scriptError("エラー", "未定義のエフェクトを使いました");
    return s.scene.effects[static_cast<size_t>(n)];
}

// Sets `inDisplayStep` for the life of the object. The destructor puts back the earlier value
// instead of false, so a nested step does not end the outer one's flag, and it also runs when an
// exception leaves the scope.
struct DisplayStepScope {
    EngineState& s;
    bool was;
    explicit DisplayStepScope(EngineState& state) : s(state), was(state.scene.inDisplayStep) {
        s.scene.inDisplayStep = true;
    }
    ~DisplayStepScope() { s.scene.inDisplayStep = was; }
};

void composeAndRun(EngineState& s, const EffectSpec& effect) {
    DisplayStepScope scope(s);
    // The effect shows what is in the scene surface, so the dirty area has to be composed before
    // it runs.
    composeScene(s, s.scene.dirty.asClip());
    runEffectOverDirtyRect(s, effect);
}

// ---- Background.

// The background re-created at screen size (at the `bgalia` size when the
// placement is on) and filled with COLORREF.
void refillBackground(EngineState& s, std::uint32_t colorRef) {
    const BackgroundPlacement& at = s.scene.placement;
    const ScreenSize screen = screenOf(s);
    const int width = at.on() ? at.width : screen.width, height = at.on() ? at.height : screen.height;
    Surface& background = s.surfaces.background;
    background.reset();
    // If the wanted size cannot be created, a 1 x 1 surface stands in for it. The fill below
    // therefore uses the size the surface really has, not WIDTH and HEIGHT.
    if (!background.createBlank(std::max(width, 1), std::max(height, 1), 24)) background.createBlank(1, 1, 24);
    fillSurfaceRect(background, 0, 0, background.image.width, background.image.height, colorRef);
}

// A loaded picture of another size is centred on black (through EffectSurface).
void centreBackground(EngineState& s) {
    Surface& background = s.surfaces.background;
    const BackgroundPlacement& at = s.scene.placement;
    const ScreenSize screen = screenOf(s);
    const int width = at.on() ? at.width : screen.width, height = at.on() ? at.height : screen.height;
    const int cellWidth = background.cellWidth(), pictureHeight = background.image.height;
    // A picture that already has the target size is kept as loaded, without the detour through the
    // work surface.
    if (cellWidth == width && pictureHeight == height) return;
    Surface& work = s.surfaces.effect;
    // Clearing the work surface first is what makes the border around a smaller picture black;
    // otherwise remains of its last use would show there.
    fillRect(work.image, 0, 0, work.image.width, work.image.height, Bgr{});
    // A 320 x 240 picture on a 640 x 480 target goes to (160, 120). An 800 x 600 one gets the
    // negative offset (-80, -60), which puts its middle on the target.
    const int x = (width - cellWidth) / 2, y = (height - pictureHeight) / 2;
    bitBlt(work.image, x, y, cellWidth, pictureHeight, background.image, background.cellSlotStart(background.cell), 0);
    // The background is re-created at the target size, so its name is carried over the reset by
    // hand.
    const std::string name = background.name;
    background.reset();
    background.createBlank(std::max(width, 1), std::max(height, 1), 24);
    bitBlt(background.image, 0, 0, width, height, work.image, 0, 0);
    background.name = name;
}

// What `bg` was given. RGB is 0xRRGGBB, not a COLORREF, and counts only when `isColour` is set.
struct BackgroundArgument {
    std::string text;  // as stored for `getbgname`
    bool quoted = false;
    bool isColour = false;
    std::uint32_t rgb = 0;
};

BackgroundArgument readBackgroundArgument(EngineState& s) {
    BackgroundArgument arg;
    skipBlanks(s);
    const char first = s.script.current();
    if (first == '#') {
        const int from = s.script.cursor;
        arg.rgb = readColor(s);
        // Keeps the colour exactly as the script spells it, by copying the bytes that readColor
        // moved the cursor over.
        arg.text.assign(s.script.buffer.data() + from, static_cast<size_t>(s.script.cursor - from));
        arg.isColour = true;
        return arg;
    }
    // The bare words are tried before the string expression. They are stored in "#rrggbb" form, so
    // `getbgname` gives "#000000" after `bg black`.
    if (takeWord(s, "black")) return {"#000000", false, true, 0x000000};
    if (takeWord(s, "white")) return {"#FFFFFF", false, true, 0xFFFFFF};
    // FIRST was taken before the cursor moved, so this tells whether the expression began with a
    // quote.
    arg.quoted = first == '"';
    arg.text = readStringExpression(s);
    // The expression's value can name a colour too, as a word in any case or as "#rrggbb";
    // anything else is left as an image tag.
    const std::string word = lowered(arg.text);
    if (word == "black") return {"#000000", arg.quoted, true, 0x000000};
    if (word == "white") return {"#FFFFFF", arg.quoted, true, 0xFFFFFF};
    if (!arg.text.empty() && arg.text[0] == '#') {
        arg.rgb = colourOfText(arg.text);
        arg.isColour = true;
    }
    return arg;
}

void removeStandingPictures(EngineState& s) {
    for (StandingPicture& picture : s.scene.standing) picture.remove();
}

void cmdBg(EngineState& s) {
    if (s.scene.layers.eraseTextWindow) s.scene.layers.eraseTextWindow(s, false);
    const BackgroundArgument arg = readBackgroundArgument(s);
    // A tag that did not start with a quote also gets here, with COLORREF 0, so the background is
    // black before its picture is loaded.
    if (arg.isColour || !arg.quoted) refillBackground(s, arg.isColour ? colorRefOf(arg.rgb) : 0);
    if (!arg.isColour) {
        Surface& background = s.surfaces.background;
        loadPicture(s, background, arg.text);
        // Set after the load so that the background is drawn in copy mode whatever the tag asked
        // for.
        background.transMode = kTransCopy;
        if (background.hasImage()) centreBackground(s);
        else refillBackground(s, 0);
    }
    // The name is kept even when the picture failed to load and the background fell back to black.
    s.scene.backgroundName = arg.text;
    removeStandingPictures(s);
    markWholeScreen(s.scene.dirty, screenOf(s));
    readComma(s);
    displayWithEffect(s);
}

// ---- Standing pictures.

int standingSlotOf(char letter) {
    // Setting bit 0x20 turns an ASCII capital into its small letter: 'L' (0x4C) becomes 'l'
    // (0x6C).
    switch (letter | 0x20) {
        case 'l': return kStandingLeft;
        case 'c': return kStandingCentre;
        case 'r': return kStandingRight;
        default: return -1;
    }
}

char readLetter(EngineState& s) {
    skipBlanks(s);
    const char letter = s.script.current();
    // The end of the line or of the script is returned but not passed over, so the next reader
    // still finds it.
    if (letter != '\0' && letter != '\n') ++s.script.cursor;
    return letter;
}

void addStandingArea(EngineState& s, const StandingPicture& picture) {
    if (picture.tag.empty()) return;
    const Surface& surface = picture.surface;
    // The far corner is given one past the picture's size: a cell 200 wide at x = 100 is added as
    // 100 to 301.
    addDirtyRect(s.scene.dirty, picture.x, picture.y, picture.x + surface.cellWidth() + 1,
                 picture.y + surface.image.height + 1, screenOf(s));
}

void removeStanding(EngineState& s, StandingPicture& picture) {
    // Must come before remove(), which clears the tag and the surface that the area is worked out
    // from.
    addStandingArea(s, picture);
    picture.remove();
}

void cmdLd(EngineState& s) {
    if (s.scene.layers.eraseTextWindow) s.scene.layers.eraseTextWindow(s, true);
    const int slot = standingSlotOf(readLetter(s));
    if (slot >= 0) {
        StandingPicture& picture = s.scene.standing[static_cast<size_t>(slot)];
        // Adds the old picture's place; the second call below adds the new one's. Without the
        // first, a smaller or missing new picture would leave parts of the old one on the screen.
        addStandingArea(s, picture);
        readComma(s);
        const std::string tag = readStringExpression(s);
        picture.tag = tag.substr(0, kMaxStandingTagBytes);
        loadPicture(s, picture.surface, picture.tag);
        picture.x = s.scene.centres[static_cast<size_t>(slot)] - picture.surface.cellWidth() / 2;
        picture.y = s.scene.baseLine - picture.surface.image.height;
        // A failed load leaves the slot empty, and the empty tag makes the next call add nothing.
        if (!picture.surface.hasImage()) picture.tag.clear();
        addStandingArea(s, picture);
    }
    readComma(s);
    displayWithEffect(s);
}

void cmdCl(EngineState& s) {
    if (s.scene.layers.eraseTextWindow) s.scene.layers.eraseTextWindow(s, true);
    const char letter = readLetter(s);
    // `a` clears all three slots. A letter that names no slot removes nothing, but the display
    // step still runs.
    if ((letter | 0x20) == 'a') {
        for (StandingPicture& picture : s.scene.standing) removeStanding(s, picture);
    } else if (const int slot = standingSlotOf(letter); slot >= 0) {
        removeStanding(s, s.scene.standing[static_cast<size_t>(slot)]);
    }
    readComma(s);
    displayWithEffect(s);
}

// `tal`: the alpha of a standing picture, shown like `cl`.  A letter other
// than l, c or r changes no picture; the display step still runs.
void cmdTal(EngineState& s) {
    if (s.scene.layers.eraseTextWindow) s.scene.layers.eraseTextWindow(s, true);
    const int slot = standingSlotOf(readLetter(s));
    readComma(s);
    const int alpha = std::clamp(readIntegerExpression(s), 0, 255);
    if (slot >= 0) {
        StandingPicture& picture = s.scene.standing[static_cast<size_t>(slot)];
        picture.surface.alpha = alpha;
        addStandingArea(s, picture);
    }
    readComma(s);
    displayWithEffect(s);
}

void cmdPrint(EngineState& s) { displayWithEffect(s); }

void cmdRepaint(EngineState& s) {
    // Composes without a clip rectangle and calls the effect directly, so neither the dirty
    // rectangle nor DisplayStepScope is involved.
    composeScene(s, std::nullopt);
    runEffect(s, EffectSpec{1, 0, {}}, std::nullopt);
}

void cmdHumanz(EngineState& s) {
    const int n = readIntegerExpression(s);
    if (n < 0 || n > 999) scriptError("エラー", "humanz指定が範囲外です。");
    s.scene.humanz = n;
}

void cmdHumanpos(EngineState& s) {
    // The order is left, centre, right. Pictures already standing do not move; cmdLd uses the
    // centres when it places the next one.
    for (size_t i = 0; i < kStandingCount; ++i) {
        if (i > 0) readComma(s);
        s.scene.centres[i] = readIntegerExpression(s);
    }
}

void cmdUnderline(EngineState& s) { s.scene.baseLine = readIntegerExpression(s); }

void cmdHumanorder(EngineState& s) {
    s.scene.humanOrder = readStringExpression(s).substr(0, 3);
    markWholeScreen(s.scene.dirty, screenOf(s));
    readComma(s);
    displayWithEffect(s);
}

void cmdMonocro(EngineState& s) {
    skipBlanks(s);
    // A word here can only be `off`; anything else is left to readColor. Either way the filter
    // shows at the next display step, as nothing is drawn here.
    if (std::isalpha(static_cast<unsigned char>(s.script.current())) || s.script.current() == '_') {
        if (!takeWord(s, "off"))
            scriptError("構文エラー",
                        "monocro命令の次は#rrggbbで色指定、もしくは、offでモノクロ指定を解除、です。");
        s.scene.monochrome = false;
    } else {
        const std::uint32_t rgb = readColor(s);
        s.scene.monochrome = true;
        // The casts keep the low byte of each shift, so 0x75FE1B gives 0x75, 0xFE and 0x1B.
        s.scene.monoRed = static_cast<std::uint8_t>(rgb >> 16);
        s.scene.monoGreen = static_cast<std::uint8_t>(rgb >> 8);
        s.scene.monoBlue = static_cast<std::uint8_t>(rgb);
    }
    markWholeScreen(s.scene.dirty, screenOf(s));
}

void cmdNega(EngineState& s) {
    s.scene.negative = readIntegerExpression(s);
    markWholeScreen(s.scene.dirty, screenOf(s));
}

void cmdBgalia(EngineState& s) {
    // Only stores the placement. The background surface takes the new size when it is next filled
    // or centred, and an x of -1 turns the placement off again.
    BackgroundPlacement& at = s.scene.placement;
    at.x = readIntegerExpression(s);
    readComma(s);
    at.y = readIntegerExpression(s);
    readComma(s);
    at.width = readIntegerExpression(s);
    readComma(s);
    at.height = readIntegerExpression(s);
}

void cmdGetbgname(EngineState& s) {
    const int n = readStringVariable(s, "getbgnameの第一引数は文字変数です。");
    s.variables.strings[static_cast<size_t>(n)] = s.scene.backgroundName;
}

void cmdWindowback(EngineState& s) { s.scene.windowBack = true; }
void cmdNoteraseman(EngineState& s) { s.scene.keepStanding = true; }
void cmdModeSaya(EngineState& s) { s.scene.modeSaya = true; }

// The list holds each sprite number at most once, so it never outgrows the sprite table.
void cmdWindowchip(EngineState& s) {
    const int n = readIntegerExpression(s);
    auto& chips = s.scene.windowChips;
    if (std::find(chips.begin(), chips.end(), n) == chips.end() && chips.size() < kMaxWindowChips) chips.push_back(n);
}

// Every column's middle part stretched to the full height, shown at once.
void cmdPanoramatest(EngineState& s) {
    composeScene(s, std::nullopt);
    const ScreenSize screen = screenOf(s);
    Surface& scene = s.surfaces.scene;
    Surface column;
    column.createBlank(1, screen.height, 24);
    for (int x = 0; x < screen.width; ++x) {
        // The cosine is near 0 at the edges and 1 in the middle. On a 640 x 480 screen column 0
        // gets d = 26, so its middle 428 rows are stretched over 480; column 320 gets d = 0 and is
        // skipped.
        const double swing = std::cos(3.14 * (x - screen.width / 2) / screen.width);
        const int d = std::abs(static_cast<int>(std::trunc(screen.width * (1 - swing) / 24)));
        const int rows = screen.height - 2 * d;
        if (d == 0 || rows <= 0) continue;
        // The column is copied out first because the stretch writes over the same pixels it would
        // otherwise read.
        bitBlt(column.image, 0, 0, 1, screen.height, scene.image, x, 0);
        stretchBlt(scene.image, x, 0, 1, screen.height, column.image, 0, d, 1, rows);
    }
    presentSurface(s, scene);
}

const CommandSpec kSceneCommands[] = {
    {"bg", cmdBg},
    {"bgalia", cmdBgalia},
    {"cl", cmdCl},
    {"tal", cmdTal},
    {"getbgname", cmdGetbgname},
    {"humanorder", cmdHumanorder},
    {"humanpos", cmdHumanpos},
    {"humanz", cmdHumanz},
    {"ld", cmdLd},
    {"mode_saya", cmdModeSaya},
    {"monocro", cmdMonocro},
    {"nega", cmdNega},
    {"noteraseman", cmdNoteraseman},
    {"panoramatest", cmdPanoramatest},
    {"print", cmdPrint},
    {"repaint", cmdRepaint},
    {"underline", cmdUnderline},
    {"windowback", cmdWindowback},
    {"windowchip", cmdWindowchip},
};

}  // namespace

void displayWithEffect(EngineState& s) {
    const int n = readIntegerExpression(s);
    // With a comma, N is the effect type itself: `print 10,500` runs type 10 for 500 ms. Without
    // one, `print 10` looks up the effect defined under number 10.
    if (readOptionalComma(s)) {
        EffectSpec effect{n, readIntegerExpression(s), {}};
        if (readOptionalComma(s)) effect.mask = readStringExpression(s);
        composeAndRun(s, effect);
        return;
    }
    // Returns before composing, so the dirty area stays gathered for a later step. `print 0,500`
    // does not come here and is composed.
    if (n == 0) return;
    composeAndRun(s, numberedEffect(s, n));
}

void installSceneHooks(EngineState& s) {
    // The earlier hook is moved into the new one and called first, so hooks already installed keep
    // working. The scene's reset then reads the screen size after that hook has run.
    auto createScreen = std::move(s.hooks.createScreen);
    s.hooks.createScreen = [createScreen](EngineState& state) {
        if (createScreen) createScreen(state);
        state.scene.resetPerRun(state.script.screenWidth, state.script.screenHeight);
    };
    auto resetPerGame = std::move(s.hooks.resetPerGame);
    s.hooks.resetPerGame = [resetPerGame](EngineState& state) {
        if (resetPerGame) resetPerGame(state);
        state.scene.resetPerGame();
        const ScreenSize screen = screenSizeOf(state);
        // SceneState::resetPerGame leaves these surfaces' pixels alone, so they are blackened
        // here; any without an image yet are skipped.
        for (Surface* surface : {&state.surfaces.background, &state.surfaces.scene, &state.surfaces.display})
            if (surface->hasImage()) fillSurfaceRect(*surface, 0, 0, screen.width, screen.height, 0);
        presentSurface(state, state.surfaces.display);
    };
}

namespace {

// "#rrggbb" as a COLORREF, or nothing; never an error (the name came from a file).
std::optional<std::uint32_t> savedColour(const std::string& name) {
    const std::string word = lowered(name);
    // Black and white read the same in RGB and COLORREF order, so they need no swap.
    if (word == "black") return 0;
    if (word == "white") return 0xFFFFFF;
    // The length must be exactly seven. A longer name starting with '#' is no colour here and goes
    // on to be loaded as an image tag.
    if (name.size() != 7 || name[0] != '#') return std::nullopt;
    std::uint32_t rgb = 0;
    for (size_t i = 1; i < 7; ++i) {
        if (!std::isxdigit(static_cast<unsigned char>(name[i]))) return std::nullopt;
        rgb = rgb * 16 + static_cast<std::uint32_t>(std::stoul(std::string(1, name[i]), nullptr, 16));
    }
    return colorRefOf(rgb);
}

}  // namespace

void restoreBackground(EngineState& s, const std::string& name, const DibImage* screenCopy) {
    Surface& background = s.surfaces.background;
    if (name == "*bgcpy") {
        // The black fill sets the size and covers what the screenshot does not reach: a 320 wide
        // copy on a 640 wide background leaves the right half black.
        refillBackground(s, 0);
        if (screenCopy && screenCopy->width > 0)
            bitBlt(background.image, 0, 0, std::min(screenCopy->width, background.image.width),
                   std::min(screenCopy->height, background.image.height), *screenCopy, 0, 0);
    } else if (auto colour = savedColour(name)) {
        refillBackground(s, *colour);
    } else if (name.empty()) {
        refillBackground(s, 0);
    } else {
        loadPicture(s, background, name);
        background.transMode = kTransCopy;
        if (background.hasImage()) centreBackground(s);
        else refillBackground(s, 0);
    }
    s.scene.backgroundName = name;
    markWholeScreen(s.scene.dirty, screenOf(s));
}

// SLOT is used as an index unchecked and must be 0 to 2. The place is stored even when the tag is
// empty, and no dirty area is added.
void restoreStanding(EngineState& s, int slot, const std::string& tag, int x, int y, int cell, int alpha) {
    StandingPicture& picture = s.scene.standing[static_cast<size_t>(slot)];
    picture.remove();
    picture.x = x;
    picture.y = y;
    if (tag.empty()) return;
    picture.tag = tag.substr(0, kMaxStandingTagBytes);
    loadPicture(s, picture.surface, picture.tag);
    if (!picture.surface.hasImage()) {
        picture.tag.clear();
        return;
    }
    // The cell count is known only after the load. A saved cell 5 of a picture that now has 3
    // cells becomes 2, and the inner max keeps the upper bound from falling below 0.
    picture.surface.cell = std::clamp(cell, 0, std::max(picture.surface.cellCount - 1, 0));
    // Any negative alpha becomes -1 and anything above 255 becomes 255.
    picture.surface.alpha = alpha < 0 ? -1 : std::min(alpha, 255);
}

CommandList sceneCommands() { return kSceneCommands; }
