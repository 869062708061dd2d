/*
 * Moves the text settings, the shown state and the message log between the live engine and a save
 * stream. Writing goes straight from the engine state; reading fills plain records, and the live
 * state changes only when clearTextForLoad and applyTextItems run. The items are told apart by
 * their position alone, so a writer and its reader must handle the same values in the same order
 * and of the same kind. A load reads the items, has them checked, empties the old page and log,
 * and then applies the records.
 */
#include "text/text_save_items.h"

#include <algorithm>
#include <cstdio>

#include "engine/engine_state.h"
#include "engine/readers.h"
#include "resources/save_stream.h"

namespace {

constexpr size_t kMaxFaceBytes = 255;
constexpr size_t kMaxTagBytes = kMaxStringBytes;
// A page of the log is as long as the text of one page; no page comes near it.
constexpr size_t kMaxTextPageBytes = 1u << 20;

// The mask leaves at most six digits, so the '#', the digits and the NUL just fill the eight
// bytes. 0x0080FF gives "#0080ff", the form colourOfText reads back.
std::string colourText(std::uint32_t rgb) {
    char text[8];
    std::snprintf(text, sizeof text, "#%06x", rgb & 0xFFFFFF);
    return text;
}

int hexDigit(char c) {
    if (c >= '0' && c <= '9') return c - '0';
    // Setting bit 0x20 folds capitals onto small letters: 'A' (0x41) becomes 'a' (0x61). Digits
    // have returned already.
    c = static_cast<char>(c | 0x20);
    return c >= 'a' && c <= 'f' ? c - 'a' + 10 : -1;
}

// "#rrggbb" as a colour, or nothing (an image name).
std::optional<std::uint32_t> colourOfText(std::string_view text) {
    // A wrong length, a missing '#' or a digit that is not hexadecimal gives nothing, and
    // applyTextItems then takes the text as an image name.
    if (text.size() != 7 || text[0] != '#') return std::nullopt;
    std::uint32_t value = 0;
    for (size_t i = 1; i < 7; ++i) {
        const int digit = hexDigit(text[i]);
        if (digit < 0) return std::nullopt;
        value = value * 16 + static_cast<std::uint32_t>(digit);
    }
    return value;
}

// windowColour and windowImage are left out here, because writeTextWindowItems stores the two as
// one background string.
void writeSettings(SaveWriter& w, const TextWindowSettings& set) {
    for (int v : {set.textLeft, set.textTop, set.columns, set.lines, set.fontWidth, set.fontHeight, set.pitchX,
                  set.pitchY, set.textSpeed})
        w.number(v);
    w.flag(set.bold);
    w.flag(set.shadow);
    for (int v : {set.windowLeft, set.windowTop, set.windowRight, set.windowBottom}) w.number(v);
}

void readSettings(SaveReader& r, TextWindowSettings& set) {
    for (int* v : {&set.textLeft, &set.textTop, &set.columns, &set.lines, &set.fontWidth, &set.fontHeight,
                   &set.pitchX, &set.pitchY, &set.textSpeed})
        *v = r.number();
    set.bold = r.flag();
    set.shadow = r.flag();
    for (int* v : {&set.windowLeft, &set.windowTop, &set.windowRight, &set.windowBottom}) *v = r.number();
}

}  // namespace

void writeTextWindowItems(SaveWriter& w, const EngineState& s) {
    const auto& tw = s.textWindow;
    const auto& flow = s.textFlow;
    w.flag(tw.vertical);
    w.number(tw.indent);
    w.number(flow.lastTextCharacters);
    w.number(s.controlFlow.rightClickMode);
    // The colour goes out as three numbers, red first: 0x102030 is written as 16, 32, 48.
    w.number(static_cast<std::int32_t>((tw.textColour >> 16) & 0xFF));
    w.number(static_cast<std::int32_t>((tw.textColour >> 8) & 0xFF));
    w.number(static_cast<std::int32_t>(tw.textColour & 0xFF));
    w.string(flow.cursors[0].tag);
    w.string(flow.cursors[1].tag);
    w.number(s.scene.windowEffect.type);
    w.number(s.scene.windowEffect.duration);
    w.string(s.scene.windowEffect.mask);
    writeSettings(w, tw.settings);
    // A windowColour of -1 marks an image background. One string serves both cases, and its
    // "#rrggbb" form tells a colour from an image name on reading.
    w.string(tw.settings.windowColour == -1 ? tw.settings.windowImage
                                           : colourText(static_cast<std::uint32_t>(tw.settings.windowColour)));
    // The tags of both cursors went out earlier, before the window effect; their placement follows
    // here, so the reader also visits the cursors twice.
    for (const ClickCursor& cursor : flow.cursors) {
        w.flag(cursor.relative);
        w.number(cursor.dx);
        w.number(cursor.dy);
    }
}

void readTextWindowItems(SaveReader& r, TextSaveItems& t) {
    t.vertical = r.flag();
    t.indent = r.number();
    t.lastTextCharacters = r.number();
    t.rightClickMode = r.number();
    // Each channel is cut to eight bits before the shifts, so that an outsized number cannot spill
    // into its neighbour: 300 becomes 44.
    const std::uint32_t red = static_cast<std::uint32_t>(r.number()) & 0xFF;
    const std::uint32_t green = static_cast<std::uint32_t>(r.number()) & 0xFF;
    const std::uint32_t blue = static_cast<std::uint32_t>(r.number()) & 0xFF;
    t.textColour = red << 16 | green << 8 | blue;
    t.cursors[0].tag = r.string(kMaxTagBytes);
    t.cursors[1].tag = r.string(kMaxTagBytes);
    t.windowEffect = r.number();
    t.windowEffectDuration = r.number();
    t.windowEffectImage = r.string(kMaxTagBytes);
    readSettings(r, t.settings);
    t.windowBackground = r.string(kMaxTagBytes);
    for (SavedClickCursor& cursor : t.cursors) {
        cursor.relative = r.flag();
        cursor.dx = r.number();
        cursor.dy = r.number();
    }
}

// Runs on the records before anything is applied. Zero columns or lines pass; a negative count is
// refused with a text that names both.
std::optional<std::string> textItemsFault(const TextSaveItems& t) {
    // What `setwindow` itself refuses.
    if (t.settings.columns < 0 || t.settings.lines < 0)
        return "text window of " + std::to_string(t.settings.columns) + " x " + std::to_string(t.settings.lines) +
               " characters";
    return std::nullopt;
}

void writeTextShownItems(SaveWriter& w, const EngineState& s) {
    w.flag(s.textWindow.windowShown);
    w.number(s.textWindow.textMode);
}

void readTextShownItems(SaveReader& r, TextSaveItems& t) {
    t.windowShown = r.flag();
    t.textMode = r.number();
}

void writeLookbackItem(SaveWriter& w, const EngineState& s) { w.flag(s.messageLog.enabled); }
void readLookbackItem(SaveReader& r, TextSaveItems& t) { t.lookbackOn = r.flag(); }
void writeEraseItem(SaveWriter& w, const EngineState& s) { w.number(s.textWindow.eraseSetting); }
void readEraseItem(SaveReader& r, TextSaveItems& t) { t.eraseSetting = r.number(); }

void writeRubyItems(SaveWriter& w, const EngineState& s) {
    const auto& tw = s.textWindow;
    w.flag(tw.rubyOn);
    w.number(tw.rubyWidth);
    w.number(tw.rubyHeight);
    w.string(tw.rubyFace);
    w.flag(tw.rubyOn2);
}

void readRubyItems(SaveReader& r, TextSaveItems& t) {
    t.rubyOn = r.flag();
    t.rubyWidth = r.number();
    t.rubyHeight = r.number();
    t.rubyFace = r.string(kMaxFaceBytes);
    t.rubyOn2 = r.flag();
}

std::int32_t messageLogItem(const EngineState& s) { return s.messageLog.committedCount(); }

void writeMessageLogItems(SaveWriter& w, const EngineState& s) {
    w.number(messageLogItem(s));
    w.flag(s.textWindow.textHidden);
    w.flag(s.textWindow.kinsokuOff);
}

void readMessageLogItems(SaveReader& r, TextSaveItems& t) {
    r.number();  // the page count: the pages themselves follow the snapshot
    t.textHidden = r.flag();
    t.kinsokuOff = r.flag();
}

// Pages and tags are two lists, each led by its own count, so the reader does not rely on their
// being equally long.
void writeMessageLog(SaveWriter& w, const EngineState& s) {
    const MessageLog& log = s.messageLog;
    w.number(static_cast<std::int32_t>(log.pages.size()));
    for (const std::string& page : log.pages) w.string(page);
    w.number(static_cast<std::int32_t>(log.tags.size()));
    for (const std::string& tag : log.tags) w.string(tag);
}

namespace {

// A count of strings, each at least one byte (its NUL), that the bytes left can hold.
bool readStrings(SaveReader& r, std::vector<std::string>& out) {
    const std::int32_t count = r.number();
    // The count is checked before memory is reserved for it: with 10 bytes left, a count of 11 is
    // refused. The test for a negative number must come first, as the cast would turn it into a
    // huge one.
    if (count < 0 || static_cast<size_t>(count) > r.remaining()) return false;
    out.reserve(static_cast<size_t>(count));
    for (std::int32_t i = 0; i < count; ++i) out.push_back(r.string(kMaxTextPageBytes));
    return true;
}

}  // namespace

// The tags are not read when the page count was refused. When only the tag count is refused, LOG
// already holds the pages, so a false result leaves a partly filled record.
bool readMessageLog(SaveReader& r, SavedMessageLog& log) { return readStrings(r, log.pages) && readStrings(r, log.tags); }

// applyLog only appends pages, so the old log has to be emptied here before a loaded one is
// applied.
void clearTextForLoad(EngineState& s) {
    s.messageLog.empty();
    s.messageLog.startPage();
    s.textFlow.column = 0;
    s.textFlow.line = 0;
    s.textFlow.deferredNewPage = false;
    s.textFlow.textButtons.clear();
}

namespace {

// The whole record is replaced and not just the saved fields, so that nothing of the previous
// cursor, such as its picture, is carried over. An empty saved tag selects DEFAULTTAG.
void applyCursor(ClickCursor& cursor, const SavedClickCursor& saved, const char* defaultTag) {
    cursor = ClickCursor{};
    cursor.tag = saved.tag.empty() ? std::string(defaultTag) : saved.tag;
    cursor.relative = saved.relative;
    cursor.dx = saved.dx;
    cursor.dy = saved.dy;
}

void applyLog(MessageLog& log, SavedMessageLog saved) {
    // Only as many pages as the log keeps, the newest of them.
    const size_t keep = static_cast<size_t>(std::max(log.maxPages, 0));
    const size_t pages = saved.pages.size();
    // With 50 saved pages and a limit of 30 the copy starts at index 20; a limit of zero or less
    // keeps none. Every page gets a tag, an empty one where the saved list is shorter, so that
    // equal indices go on belonging together.
    for (size_t i = pages > keep ? pages - keep : 0; i < pages; ++i) {
        log.pages.push_back(std::move(saved.pages[i]));
        log.tags.push_back(i < saved.tags.size() ? std::move(saved.tags[i]) : std::string());
    }
}

}  // namespace

// Takes LOG by value so that its strings can be moved into the live log. The settings are replaced
// before the background is set, since setWindowBackground writes into them, and the page is
// cleared last, once the new layout is in place.
void applyTextItems(EngineState& s, const TextSaveItems& t, SavedMessageLog log) {
    auto& tw = s.textWindow;
    auto& flow = s.textFlow;
    tw.vertical = t.vertical;
    tw.verticalRequested = t.vertical;
    tw.indent = t.indent;
    flow.lastTextCharacters = t.lastTextCharacters;
    s.controlFlow.rightClickMode = t.rightClickMode;
    tw.textColour = t.textColour;
    applyCursor(flow.cursors[0], t.cursors[0], ":l/3,160,2;cursor0.bmp");
    applyCursor(flow.cursors[1], t.cursors[1], ":l/3,160,2;cursor1.bmp");
    s.scene.windowEffect = EffectSpec{t.windowEffect, t.windowEffectDuration, t.windowEffectImage};
    const std::string image = tw.settings.windowImage;
    tw.settings = t.settings;
    tw.settings.windowImage = image;
    // The background string has three forms: empty for the default colour, "#rrggbb" for a colour,
    // anything else for an image. Each call sets windowColour and windowImage together, which
    // readSettings leaves unread.
    if (t.windowBackground.empty()) setWindowBackground(s, "", true, TextWindowSettings{}.windowColour);
    else if (auto colour = colourOfText(t.windowBackground)) setWindowBackground(s, "", true, *colour);
    else setWindowBackground(s, t.windowBackground, false, 0);
    // The text flow has its own copy of the window's size in characters; it must follow the
    // settings, as it does in resetTextWindow.
    flow.charsPerRow = tw.settings.columns;
    flow.rowCount = tw.settings.lines;
    tw.textMode = t.textMode;
    s.messageLog.enabled = t.lookbackOn;
    tw.eraseSetting = t.eraseSetting;
    tw.rubyOn = t.rubyOn;
    tw.rubyOn2 = t.rubyOn2;
    tw.rubyWidth = t.rubyWidth;
    tw.rubyHeight = t.rubyHeight;
    tw.rubyFace = t.rubyFace;
    tw.textHidden = t.textHidden;
    tw.kinsokuOff = t.kinsokuOff;
    applyLog(s.messageLog, std::move(log));
    // Runs while windowDisplayed still has its value from before the load, which decides whether
    // clearText recomposes the screen.
    clearText(s);
    // The window comes back with the screen's redraw.
    tw.windowShown = t.windowShown;
    // Both flags get the saved value, so a later showTextWindow finds a shown window on display
    // already and runs no window effect.
    tw.windowDisplayed = t.windowShown;
}
