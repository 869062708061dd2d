// The commands of the text window: its geometry and background, faces,
// colours, ruby, line breaking, vertical writing and its visibility.
#include <cctype>
#include <string>

#include "engine/engine_state.h"
#include "engine/readers.h"
#include "engine/script_error.h"
#include "platform/text_encoding.h"
#include "text/text_part.h"
#include "text/text_window.h"

namespace {

// Length limit in bytes, not characters. The two users differ: readFace shortens a longer name,
// while readRubySettings raises an error.
constexpr size_t kMaxFaceBytes = 255;

// Lets a command tell whether arguments follow. Besides the line end, a colon, a semicolon and the
// terminating NUL end a statement, so a bare `rubyon` is accepted before any of them.
bool atStatementEnd(EngineState& s) {
    const char c = peekAfterBlanks(s);
    return c == '\n' || c == ':' || c == ';' || c == '\0' || c == '\r';
}

std::string readFace(EngineState& s) {
    return std::string(platform::cutOnCharBoundary(readStringExpression(s), kMaxFaceBytes));
}

// A window background argument: "#rrggbb" (written or as a string) or an image name.
struct Background {
    // Says which of the other two members counts: colour when true, image when false. The unused
    // one keeps its default.
    bool isColour = true;
    std::uint32_t colour = 0;
    std::string image;
};

// A '#' written directly in the script goes to the colour reader. Anything else is read as a
// string expression, whose value can still turn out to be a colour, so the choice between colour
// and image is made only after evaluation.
Background readBackground(EngineState& s) {
    Background b;
    if (peekAfterBlanks(s) == '#') {
        b.colour = readColor(s);
        return b;
    }
    std::string text = readStringExpression(s);
    if (!text.empty() && text[0] == '#') {
        // The colour reader takes the same text from a string.
        bool hex = text.size() >= 7;
        // Characters 1 to 6 must all be hex digits before std::stoul sees them, since it would
        // throw on text that starts with none. "#75fe1b" gives 0x75FE1B. The cast is needed
        // because isxdigit is undefined for negative char values, which Shift-JIS bytes can be.
        for (size_t i = 1; hex && i < 7; ++i) hex = std::isxdigit(static_cast<unsigned char>(text[i])) != 0;
        if (!hex) scriptError("構文エラー", "カラー指定が間違っています。HTMLと同じ形式（例：#75fe1b）で指定してください。");
        b.colour = static_cast<std::uint32_t>(std::stoul(text.substr(1, 6), nullptr, 16));
        return b;
    }
    b.isColour = false;
    b.image = std::move(text);
    return b;
}

// All arguments are read before anything changes, so the erase and clear still work with the old
// settings. A colour background is followed by four coordinates, an image by only its left and
// top.
void setWindowCommand(EngineState& s, bool emptyLog) {
    // Starts as a copy so that the background members, which are not assigned below, keep their
    // values until setWindowBackground replaces them.
    TextWindowSettings set = s.textWindow.settings;
    int values[11];
    for (int i = 0; i < 11; ++i) {
        if (i > 0) readComma(s);
        values[i] = readIntegerExpression(s);
    }
    readComma(s);
    const Background background = readBackground(s);
    int x1 = 0, y1 = 0, x2 = 0, y2 = 0;
    readComma(s);
    x1 = readIntegerExpression(s);
    readComma(s);
    y1 = readIntegerExpression(s);
    if (background.isColour) {
        readComma(s);
        x2 = readIntegerExpression(s);
        readComma(s);
        y2 = readIntegerExpression(s);
    }
    // Zero passes; only negative counts are refused, and this happens before the old window is
    // erased.
    if (values[2] < 0 || values[3] < 0) scriptError("エラー", "setwindowの縦横文字数指定が間違っています。");
    eraseTextWindow(s, true);
    clearText(s);
    if (emptyLog) s.messageLog.empty();
    set.textLeft = values[0];
    set.textTop = values[1];
    set.columns = values[2];
    set.lines = values[3];
    set.fontWidth = values[4];
    set.fontHeight = values[5];
    // The script gives the gap between cells, but the settings hold the distance from one cell to
    // the next: a width of 26 with gap 0 gives 26, a height of 26 with gap 2 gives 28.
    set.pitchX = values[4] + values[6];
    set.pitchY = values[5] + values[7];
    set.textSpeed = values[8];
    set.bold = values[9] != 0;
    set.shadow = values[10] != 0;
    set.windowLeft = x1;
    set.windowTop = y1;
    set.windowRight = x2;
    set.windowBottom = y2;
    s.textWindow.settings = set;
    // The text flow holds its own copy of the grid size, which must change together with the
    // settings.
    s.textFlow.charsPerRow = set.columns;
    s.textFlow.rowCount = set.lines;
    // Must follow the assignment of the settings above, which would otherwise overwrite the new
    // background with the old one.
    setWindowBackground(s, background.image, background.isColour, background.colour);
    if (!background.isColour) {
        const Surface& image = s.textWindow.windowSurface;
        // Right and bottom were still 0 for an image and now come from its size. The rectangle is
        // inclusive, hence the -1: left 0 and width 640 give right 639.
        s.textWindow.settings.windowRight = x1 + image.cellWidth() - 1;
        s.textWindow.settings.windowBottom = y1 + image.image.height - 1;
    }
    presentText(s);  // the window was erased above: the screen is repainted as it is
}

void cmdSetwindow(EngineState& s) { setWindowCommand(s, true); }
void cmdSetwindow3(EngineState& s) { setWindowCommand(s, false); }

// The area is first recomposed with the window marked as not shown, then again with the new
// background and the earlier flag, so a window that was hidden stays hidden.
void cmdSetwindow2(EngineState& s) {
    const Background background = readBackground(s);
    auto& w = s.textWindow;
    const bool shown = w.windowShown;
    w.windowShown = false;
    recomposeAndShow(s, windowRect(s, 2));
    setWindowBackground(s, background.image, background.isColour, background.colour);
    w.windowShown = shown;
    recomposeAndShow(s, windowRect(s, 2));
}

// The log is committed before the page is cleared; the setwindow commands clear without this
// commit.
void cmdTextclear(EngineState& s) {
    s.messageLog.commit();
    clearText(s);
}

// The position is stored unchecked; a cell outside the window is reported only when a glyph is
// drawn there.
void cmdLocate(EngineState& s) {
    const int x = readIntegerExpression(s);
    readComma(s);
    const int y = readIntegerExpression(s);
    s.textFlow.column = x;
    s.textFlow.line = y;
}

void cmdIndent(EngineState& s) { s.textWindow.indent = readIntegerExpression(s); }
void cmdTextcolor(EngineState& s) { s.textWindow.textColour = readColor(s); }

void cmdSetcolor(EngineState& s) {
    const int n = readIntegerExpression(s);
    readComma(s);
    const std::uint32_t colour = readColor(s);
    // The table has 256 entries, so this check must come before the write.
    if (n < 0 || n > 255) scriptError("エラー", "setcolorの番号は0-255です");
    s.textWindow.colourTable[n] = colour;
}

void cmdLinkcolor(EngineState& s) {
    const std::uint32_t first = readColor(s);
    readComma(s);
    s.textWindow.linkColour = first;
    s.textWindow.linkColour2 = readColor(s);
}

// Only the next face is set. The current page keeps its face until clearText makes the change.
void cmdFont(EngineState& s) { s.textWindow.nextFace = readFace(s); }
void cmdDefaultfont(EngineState& s) { s.textWindow.defaultFace = readFace(s); }

// Shared by both ruby switches, which therefore overwrite each other's sizes and face. The reset
// comes first, so a command without arguments drops earlier values; -1 and an empty face mean not
// given. The face is optional after width and height.
void readRubySettings(EngineState& s) {
    auto& w = s.textWindow;
    w.rubyWidth = w.rubyHeight = -1;
    w.rubyFace.clear();
    if (atStatementEnd(s)) return;
    w.rubyWidth = readIntegerExpression(s);
    readComma(s);
    w.rubyHeight = readIntegerExpression(s);
    if (!readOptionalComma(s)) return;
    std::string face = readStringExpression(s);
    if (face.size() > kMaxFaceBytes) scriptError("エラー", "ルビフォント名が長すぎます。");
    w.rubyFace = std::move(face);
}

void cmdRubyon(EngineState& s) {
    s.textWindow.rubyOn = true;
    readRubySettings(s);
}

void cmdRubyon2(EngineState& s) {
    s.textWindow.rubyOn2 = true;
    readRubySettings(s);
}

// Ends both ruby modes but leaves the sizes and face, which the next switching on resets anyway.
void cmdRubyoff(EngineState& s) { s.textWindow.rubyOn = s.textWindow.rubyOn2 = false; }

void cmdKinsoku(EngineState& s) {
    const std::string value = readStringExpression(s);
    if (value == "on") s.textWindow.kinsokuOff = false;
    else if (value == "off") s.textWindow.kinsokuOff = true;
    else scriptError("エラー", "kinsoku命令にはonかoffを指定してください。");
}

// Both strings are read before either list is touched. Without append the old lists are emptied
// first; with it the new characters go on the end, and duplicates are not filtered.
void readKinsokuLists(EngineState& s, bool append) {
    std::string cannotStart = readStringExpression(s);
    readComma(s);
    std::string cannotEnd = readStringExpression(s);
    auto& lists = s.textWindow.kinsoku;
    if (!append) {
        lists.cannotStart.clear();
        lists.cannotEnd.clear();
    }
    lists.cannotStart += cannotStart;
    lists.cannotEnd += cannotEnd;
}

void cmdSetkinsoku(EngineState& s) { readKinsokuLists(s, false); }
void cmdAddkinsoku(EngineState& s) { readKinsokuLists(s, true); }

void cmdTateyoko(EngineState& s) {
    const bool vertical = readIntegerExpression(s) != 0;
    s.textWindow.verticalRequested = vertical;
    // The direction changes at once only at the very start of a page. Otherwise just the request
    // is kept, so a page already begun does not mix directions.
    if (s.textFlow.column == 0 && s.textFlow.line == 0) s.textWindow.vertical = vertical;
}

// The shadow lies at (dx, dy) under the whole glyph instead of one pixel
// to the right.
void cmdShadedistance(EngineState& s) {
    auto& w = s.textWindow;
    w.shadowDX = readIntegerExpression(s);
    readComma(s);
    w.shadowDY = readIntegerExpression(s);
    // A separate flag marks the offset as chosen, so 0, 0 also counts as a setting.
    w.shadowOffsetSet = true;
}

void cmdEnglish(EngineState& s) { s.dispatch.englishMode = true; }

void cmdTextmode(EngineState& s) {
    const int mode = readIntegerExpression(s);
    // Erased while the old mode is still in force, and without force, so the `erasetextwindow`
    // setting applies here.
    if (s.textWindow.windowDisplayed) eraseTextWindow(s);
    s.textWindow.textMode = mode;
}

// The hook is optional and is tested before the call. The erase is forced, so it ignores the
// `erasetextwindow` setting.
void cmdTextoff(EngineState& s) {
    if (s.hooks.windowChipsVisible) s.hooks.windowChipsVisible(s, false);
    eraseTextWindow(s, true);
}

void cmdTexton(EngineState& s) {
    if (s.hooks.windowChipsVisible) s.hooks.windowChipsVisible(s, true);
    // Set before the recomposition so that the window is part of the picture the effect brings in;
    // windowDisplayed follows once that is done.
    s.textWindow.windowShown = true;
    recomposeWithWindowEffect(s, windowRect(s, 1));
    s.textWindow.windowDisplayed = true;
}

// Leaves windowShown and windowDisplayed alone. The effect runs even when the flag already had
// this value.
void setTextHidden(EngineState& s, bool hidden) {
    s.textWindow.textHidden = hidden;
    recomposeWithWindowEffect(s, windowRect(s, 2));
}

void cmdTexthide(EngineState& s) { setTextHidden(s, true); }
void cmdTextshow(EngineState& s) { setTextHidden(s, false); }
void cmdErasetextwindow(EngineState& s) { s.textWindow.eraseSetting = readIntegerExpression(s); }
void cmdMojitype(EngineState& s) { s.textWindow.mojiType = readIntegerExpression(s); }
void cmdDllfont(EngineState& s) { s.textWindow.fontDll = readStringExpression(s); }

// A handler is reachable from scripts only through its row here. `font` and `setfont` share one
// handler.
const CommandSpec kTextWindowCommands[] = {
    {"rubyoff", cmdRubyoff},       {"rubyon", cmdRubyon},
    {"rubyon2", cmdRubyon2},       {"linkcolor", cmdLinkcolor},
    {"mojitype", cmdMojitype},     {"setcolor", cmdSetcolor},
    {"textcolor", cmdTextcolor},   {"english", cmdEnglish},
    {"dllfont", cmdDllfont},       {"addkinsoku", cmdAddkinsoku},
    {"setkinsoku", cmdSetkinsoku}, {"defaultfont", cmdDefaultfont},
    {"locate", cmdLocate},         {"tateyoko", cmdTateyoko},
    {"textoff", cmdTextoff},       {"texton", cmdTexton},
    {"textclear", cmdTextclear},   {"textmode", cmdTextmode},
    {"erasetextwindow", cmdErasetextwindow},
    {"kinsoku", cmdKinsoku},       {"texthide", cmdTexthide},
    {"textshow", cmdTextshow},     {"setfont", cmdFont},
    {"font", cmdFont},             {"indent", cmdIndent},
    {"setwindow", cmdSetwindow},   {"setwindow3", cmdSetwindow3},
    {"setwindow2", cmdSetwindow2}, {"shadedistance", cmdShadedistance},
};

}  // namespace

CommandList textWindowCommands() { return kTextWindowCommands; }
