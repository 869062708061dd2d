/*
 * Walks a text from left to right, drawing its cells and carrying out the marks written in it.
 * Script text and pages of the log go through the same walker, but a replay changes only the
 * display and the layout state, which drawLogPage saves and puts back. Each step consumes one mark
 * or one unit, and a step that returns false ends the text. Drawing a unit leads to its delay,
 * then to the next cell with its line break, then to a possible clickstr wait. Waits may stop the
 * text by entering a textgosub, which resumes from the script's cursor.
 */
#include "text/text_output.h"

#include <algorithm>
#include <string>

#include "engine/engine_state.h"
#include "engine/labels.h"
#include "engine/script_error.h"
#include "platform/text_encoding.h"
#include "text/event_loop.h"
#include "text/kinsoku.h"
#include "text/text_waits.h"
#include "text/text_window.h"
#include "text/window_display.h"

namespace {

// The check uses '>', so a textgosub may still be entered at depth 999 and fails at 1000.
constexpr int kMaxTextGosubDepth = 999;

// The cast matters where char is signed: a lead byte such as 0x82 would otherwise reach the test
// as a negative number.
bool isLead(char c) { return platform::isSjisLeadByte(static_cast<unsigned char>(c)); }
bool isDigit(char c) { return c >= '0' && c <= '9'; }

int hexValue(char c) {
    if (c >= '0' && c <= '9') return c - '0';
    if (c >= 'a' && c <= 'f') return c - 'a' + 10;
    if (c >= 'A' && c <= 'F') return c - 'A' + 10;
    return -1;
}

[[noreturn]] void braceError() { scriptError("エラー", "表示文中の{}の指定が間違っています。"); }

// The ruby group being read. The extra width is what the reading needs beyond its base, in pixels
// along the line; half is put before the base and the rest after it, by rubyOpen and rubyClose.
struct RubyGroup {
    bool open = false;
    bool inReading = false;  // after the '/'
    CellPosition start;
    int extra = 0;
    int baseWidth = 0;
    std::string reading;
};

// How a page of the log is drawn again (the lookback): in one colour, on
// the display only, without delays, waits or logging.
struct Replay {
    std::uint32_t colour = 0;
    bool postPointer = false;  // the pointer's position is posted at every cell
};

// Handles one text in one run. It holds views and references, not copies, so the text, the state
// and the Replay must outlive the run. A null replay_ means live text, with logging, delays and
// waits.
class TextWalker {
public:
    TextWalker(EngineState& s, std::string_view text, bool fromScript, const Replay* replay = nullptr)
        : s_(s), w_(s.textWindow), flow_(s.textFlow), text_(text), fromScript_(fromScript), replay_(replay) {}

    void run() {
        begin();
        while (pos_ < text_.size()) {
            // A step that returns false leaves at once, without the final line feed below, but
            // what was drawn is still presented.
            if (!step()) {
                finishShowing();
                return;
            }
        }
        if (!replay_ && !pageCleared_ && !noFinalLineFeed_ && flow_.column != 0) lineFeed(s_);
        finishShowing();
    }

private:
    bool english() const { return s_.dispatch.englishMode; }
    // Looked up at each use, because !s in the middle of a text changes the setting for the cells
    // after it.
    int speed() const { return effectiveTextSpeed(flow_, w_.settings.textSpeed); }
    // Cells go to the window one by one only while the text is shown at speed.
    bool showsEachCell() const {
        return speed() != 0 && !flow_.instantPage && !flow_.skipMode && !delaysEnded_;
    }

    // The ruby space is decided for each text: on a page of the log, for
    // each of its text lines.
    void decideRubySpace() {
        const std::string_view text = textAhead().substr(pos_);
        const bool hasParen = !english() && text.find('(') != std::string_view::npos;
        w_.rubySpace = w_.rubyOn ? RubySpace::Always : (w_.rubyOn2 && hasParen) ? RubySpace::ThisText : RubySpace::None;
        w_.brokeInText = false;
    }

    void begin() {
        decideRubySpace();
        if (replay_) return;
        // The writing direction changes only on an empty page, so one page does not mix both
        // directions.
        if (flow_.column == 0 && flow_.line == 0) w_.vertical = w_.verticalRequested;
        if (!w_.windowDisplayed) showTextWindow(s_);
        // Counts two bytes per character over the raw text, so marks and their digits are
        // included.
        flow_.lastTextCharacters = static_cast<int>(text_.size() / 2);
    }

    void finishShowing() {
        if (!replay_) presentText(s_);
    }

    // One position of the text; false when the text stops here.
    bool step() {
        if (replay_) return replayStep();
        const char c = text_[pos_];
        if (c == '\t' || (c == ' ' && !english())) {
            ++pos_;
            return true;
        }
        if (c == '@') return clickMark(ClickWaitKind::Line);
        if (c == '\\') return clickMark(ClickWaitKind::Page);
        if (c == '_') {
            ++pos_;
            // Before '@' or '\' the underscore removes the mark, so there is no wait. Before
            // anything else it keeps the next drawn unit from starting a clickstr wait.
            if (pos_ < text_.size() && (text_[pos_] == '@' || text_[pos_] == '\\')) ++pos_;
            else suppressClickStr_ = true;
            return true;
        }
        // A case that breaks instead of returning falls through to unit() and is drawn as text: a
        // '!' without w, d or s, a ')' without an open group, or a '>' outside a button.
        if (!english()) {
            switch (c) {
                case '/': return slash();
                case '!': if (bang()) return true; break;
                case '#': colourMark(); return true;
                case '&': tableColourMark(); return true;
                case '(': rubyOpen(); return true;
                case ')': if (ruby_.open) { rubyClose(); return true; } break;
                case '<': buttonOpen(); return true;
                case '>': if (inButton_) { buttonClose(); return true; } break;
                case '{': assignments(); return true;
                default: break;
            }
        }
        return unit();
    }

    // A page of the log holds the drawn cells, the ruby markup with its
    // readings and the line feeds; a stored line feed right after an
    // automatic break made no line of its own.
    bool replayStep() {
        const int lineCount = w_.vertical ? w_.settings.columns : w_.settings.lines;
        // Lines beyond the window's last one end the replay.
        if (flow_.line >= lineCount) return false;
        const char c = text_[pos_];
        if (c == '\n' || c == '\\') {
            ++pos_;
            if (!justBroke_) {
                newLine(false);
                decideRubySpace();
            }
            justBroke_ = false;
            return true;
        }
        if (!english()) {
            if (c == '(' && !ruby_.open) {
                rubyOpen();
                return true;
            }
            if (c == '/' && ruby_.open && !ruby_.inReading) {
                rubySlash();
                return true;
            }
            if (c == ')' && ruby_.open) {
                rubyClose();
                return true;
            }
        }
        return unit();
    }

    void replayCell(std::string_view u) {
        const CellPosition cell = nextCellPosition(s_);
        // A cell outside the window is not drawn but still moves the position on, so the layout of
        // the rest stays the same.
        if (cellInsideWindow(s_, cell)) drawCellAt(s_, u, cell, replay_->colour);
        // Must come before advance(), which may break the line and set the flag again for a stored
        // line feed that follows.
        justBroke_ = false;
        if (replay_->postPointer) {
            platform::InputEvent move;
            move.type = platform::InputEvent::Type::MouseMove;
            move.x = s_.window.devices.pointerX;
            move.y = s_.window.devices.pointerY;
            postMessage(s_, move);
        }
        advance();
    }

    // LineFeed, or with AUTOMATIC the break of the line-breaking rule.  A
    // page drawn again takes its indent from the spaces the log holds.
    void newLine(bool automatic) {
        if (!replay_) {
            automatic ? autoBreak(s_) : lineFeed(s_);
            return;
        }
        flow_.column = 0;
        ++flow_.line;
        w_.rubyShift = 0;
        if (automatic) w_.brokeInText = justBroke_ = true;
    }

    bool unit() {
        const size_t bytes = textUnitBytes(text_, pos_);
        if (bytes == 0) {  // a last half unit is not drawn, and no line feed follows
            noFinalLineFeed_ = true;
            pos_ = text_.size();
            return false;
        }
        const std::string_view u = text_.substr(pos_, bytes);
        pos_ += bytes;
        // Reading units are only collected here; rubyClose draws them together once the group's
        // width is known. They take no cell and cause no delay.
        if (ruby_.open && ruby_.inReading) {
            ruby_.reading += u;
            if (!replay_) s_.messageLog.append(u);
            return true;
        }
        if (replay_) {
            replayCell(u);
            return true;
        }
        // Taken before drawing, so the drawing time counts towards the delay. At 40 ms per
        // character, a cell that took 15 ms to draw leaves 25 ms until the deadline.
        const std::uint32_t started = s_.platform->now();
        drawTextCell(s_, u, showsEachCell());
        s_.messageLog.append(u);
        if (showsEachCell() && characterDelay(s_, started + static_cast<std::uint32_t>(speed()))) {
            // From here on showsEachCell() is false, so the rest of this text comes without
            // delays. With clickskippage the effect also reaches later texts, until a page wait.
            delaysEnded_ = true;
            if (flow_.clickSkipsPage) flow_.instantPage = true;
        }
        // A quit, reset or restart raised during the delay stops the text here, before the
        // position moves or a new wait can begin.
        if (waitRequestPending()) return false;
        advance();
        return clickStrRule(u);
    }

    bool waitRequestPending() const {
        return s_.dispatch.quitRequested || s_.dispatch.resetRequest || s_.run.restartRequested || s_.run.ended;
    }

    // What the look-ahead may see: the text, or on a page of the log the
    // text line it came from (a text line ends with a stored line feed).
    std::string_view textAhead() const {
        if (!replay_) return text_;
        // The view still starts at 0, so pos_ is valid in it. When no line feed follows, find
        // returns npos and the minimum gives the text's full size.
        return text_.substr(0, std::min(text_.size(), text_.find('\n', pos_)));
    }

    // The next cell, and the break when it and the units that must stay
    // with it would pass the line's last cell.
    void advance() {
        ++flow_.column;
        const auto& set = w_.settings;
        const int hold = w_.kinsokuOff ? 0 : kinsokuHold(lookAheadUnits(textAhead(), pos_, english()), w_.kinsoku);
        const CellPosition next = nextCellPosition(s_);
        // Compares with the start of the last cell. With textLeft 8, pitchX 26 and 23 columns that
        // is 8 + 22 * 26 = 580: a next cell at 606 breaks, and one at 580 breaks too when the hold
        // is 1, since 580 + 26 passes the limit.
        const bool passes = w_.vertical ? next.y + hold * set.pitchY > set.textTop + set.pitchY * (set.lines - 1)
                                        : next.x + hold * set.pitchX > set.textLeft + set.pitchX * (set.columns - 1);
        if (passes) newLine(true);
    }

    bool clickStrRule(std::string_view drawn) {
        const bool suppressed = suppressClickStr_;
        // Cleared before the tests, so an underscore affects just one drawn unit, whether or not
        // that unit is in the clickstr list.
        suppressClickStr_ = false;
        if (suppressed || flow_.clickStr.empty() || !inCharacterList(flow_.clickStr, drawn)) return true;
        // Looks ahead over single-byte characters to the next two-byte one. If that is a clickstr
        // character too, the wait is left to it, so two in a row wait once, after the second.
        for (size_t i = pos_; i < text_.size(); ++i) {
            if (text_[i] == '@' || text_[i] == '\\') return true;  // an explicit wait follows
            if (isLead(text_[i])) {
                if (i + 1 < text_.size() && inCharacterList(flow_.clickStr, text_.substr(i, 2))) return true;
                break;
            }
        }
        const bool page = flow_.line >= w_.settings.lines - flow_.clickStrLines;
        if (fromScript_ && textGosubSet()) s_.script.cursor -= static_cast<int>(text_.size() - pos_);
        return waitHere(page ? ClickWaitKind::Page : ClickWaitKind::Line, true);
    }

    bool textGosubSet() const {
        return s_.dispatch.textGosubMode && !s_.controlFlow.textGosubLabel.empty();
    }

    bool clickMark(ClickWaitKind kind) {
        ++pos_;
        return waitHere(kind, false);
    }

    // A '@' or '\' (written, or made by a clickstr character).  CLICKSTR: the
    // rest of the text is read again from the script after a textgosub.
    bool waitHere(ClickWaitKind kind, bool clickStr) {
        const bool page = kind == ClickWaitKind::Page;
        if (page) {
            w_.vertical = w_.verticalRequested;
            // Instant showing lasts until a page mark, even where text mode 0 means that no wait
            // takes place.
            flow_.instantPage = false;
        } else if (flow_.instantPage || flow_.pageAtATime || w_.textMode == 0) {
            return true;
        }
        if (w_.textMode != 0) {
            // Cells drawn without being shown one by one must be on the screen before the player
            // is asked to click.
            presentText(s_);
            if (textGosubSet()) {
                enterTextGosub(page, clickStr);
                return false;
            }
            // A wait that returns false stops the text before the page is committed and cleared.
            if (!clickWait(s_, kind)) return false;
        }
        if (page) {
            // The log page is closed before the window is cleared, so what was drawn up to the
            // mark stays together as one page.
            s_.messageLog.commit();
            clearText(s_);
            pageCleared_ = true;
            w_.brokeInText = false;
        }
        return true;
    }

    void enterTextGosub(bool page, bool clickStr) {
        if (s_.callStack.depth > kMaxTextGosubDepth)
            scriptError("スタックエラー", "textgosub処理のせいでスタックが溢れました。");
        auto& call = s_.controlFlow.textGosub;
        call.pending = true;
        call.pageWait = page;
        const char next = s_.script.current();
        // True only for a written mark that ends the text with a line end or the script's end
        // right behind it; a clickstr wait does not count.
        call.lineEndFollows = !clickStr && pos_ >= text_.size() && (next == '\n' || next == '\0');
        // Recorded before the push, so it is the depth the stack has again once the routine has
        // returned.
        call.frameDepth = s_.callStack.depth;
        call.routineActive = true;
        // The return position has to be pushed before jumpToLabel moves the script on to the
        // routine.
        s_.callStack.push(s_.script.cursor);
        s_.dispatch.savePointPending = false;
        jumpToLabel(s_, s_.controlFlow.textGosubLabel);
    }

    // Inside an open ruby group the slash starts the reading. Elsewhere it must be the last
    // character, and it ends the text without a line feed, so the next text goes on in the same
    // line.
    bool slash() {
        if (ruby_.open && !ruby_.inReading) {
            rubySlash();
            return true;
        }
        if (pos_ + 1 < text_.size())
            scriptError("エラー", "表示文中の、/の次は改行文字でなければなりません。");
        pos_ = text_.size();
        noFinalLineFeed_ = true;
        return false;
    }

    int readDigits() {
        long long value = 0;
        while (pos_ < text_.size() && isDigit(text_[pos_])) {
            // Stops at 2147483647 instead of overflowing: 99999999999 gives that value. The 64-bit
            // sum has room for one more digit on top of the limit. Without digits the result is 0.
            value = std::min<long long>(value * 10 + (text_[pos_] - '0'), 0x7fffffff);
            ++pos_;
        }
        return static_cast<int>(value);
    }

    // !w, !d and !s; false when the '!' is plain text.
    bool bang() {
        if (pos_ + 1 >= text_.size()) return false;
        const char kind = text_[pos_ + 1];
        // Returns before pos_ moves, so step() can still draw the '!' as an ordinary character.
        if (kind != 'w' && kind != 'd' && kind != 's') return false;
        pos_ += 2;
        if (kind == 's') {
            if (pos_ < text_.size() && text_[pos_] == 'd') {
                ++pos_;
                w_.settings.textSpeed = flow_.speedFromMenuDialog ? flow_.speedTable[0] : -1;
            } else {
                w_.settings.textSpeed = readDigits();
            }
            return true;
        }
        const int ms = readDigits();
        // Shows what has been drawn so far, which at speed 0 or on an instant page may not be
        // visible yet when the pause begins.
        presentText(s_);
        timedWait(s_, ms, kind == 'd');
        return true;
    }

    void colourMark() {
        ++pos_;
        std::uint32_t colour = 0;
        int digits = 0;
        while (digits < 6 && pos_ < text_.size() && hexValue(text_[pos_]) >= 0) {
            colour = colour << 4 | static_cast<std::uint32_t>(hexValue(text_[pos_]));
            ++pos_;
            ++digits;
        }
        // Fewer than six hex digits are still consumed but leave the colour as it was. The digits
        // shift in from the right, so #ff8000 gives 0xff8000.
        if (digits == 6) w_.textColour = colour;
    }

    void tableColourMark() {
        ++pos_;
        const int n = readDigits();
        // A number above 255 keeps the current colour; a '&' without digits selects entry 0.
        if (n >= 0 && n <= 255) w_.textColour = w_.colourTable[n];
    }

    // Base and reading units between '(' '/' and ')', counted as drawn.
    static int unitsIn(std::string_view part) { return static_cast<int>((part.size() + 1) / 2); }

    void rubyOpen() {
        ++pos_;
        const size_t slash = text_.find('/', pos_);
        const size_t close = slash == std::string_view::npos ? slash : text_.find(')', slash);
        if (!replay_) s_.messageLog.append("(");
        ruby_ = RubyGroup{};
        ruby_.open = true;
        if (close == std::string_view::npos) return;  // unterminated: the rest is plain base text
        const int base = unitsIn(text_.substr(pos_, slash - pos_));
        const int reading = unitsIn(text_.substr(slash + 1, close - slash - 1));
        const auto& set = w_.settings;
        const bool defaultSize = w_.rubyWidth == -1;
        const int rw = defaultSize ? set.fontWidth / 2 : w_.rubyWidth;
        const int rh = defaultSize ? set.fontHeight / 2 : w_.rubyHeight;
        if (w_.vertical) {
            const int wanted = reading * rh;
            ruby_.extra = base * set.fontHeight < wanted ? wanted - base * set.fontHeight : 0;
        } else {
            const int x = nextCellPosition(s_).x;
            const int lineEnd = set.textLeft + set.pitchX * set.columns;
            const int wanted = reading * rw;
            if (base * set.pitchX < wanted) {
                // The break comes before the first base cell, so the base and its reading stay on
                // one line. It must also come before ruby_.start is taken, since it moves the
                // position.
                if (x + wanted + set.pitchX >= lineEnd) newLine(true);
                // With fontWidth 24, pitchX 26 and readings 12 wide, one base unit under five
                // reading units wants 60 pixels against a pitch of 26, so extra is 60 - 24 = 36.
                ruby_.extra = wanted - base * set.fontWidth;
            } else {
                if (x + set.pitchX * (base + 1) >= lineEnd) newLine(true);
                ruby_.extra = 0;
            }
        }
        // Taken before the shift is added, so the reading starts at the group's edge while the
        // base moves in by half the extra width and ends up centred below it.
        ruby_.start = nextCellPosition(s_);
        w_.rubyShift += ruby_.extra / 2;
        ruby_.baseWidth = ruby_.extra + (2 * base + 1) * (w_.vertical ? set.pitchY : set.pitchX) / 2;
    }

    void rubySlash() {
        ++pos_;
        ruby_.inReading = true;
        if (!replay_) s_.messageLog.append("/");
    }

    void rubyClose() {
        ++pos_;
        if (!replay_) s_.messageLog.append(")");
        const auto& set = w_.settings;
        const int pitch = w_.vertical ? set.pitchY : set.pitchX;
        // Whole cells of the extra width become columns and the rest stays as a shift. An extra of
        // 36 at pitch 26 gives one column; the shift, 18 since rubyOpen, gains 18 - 26 and ends at
        // 10, and 26 + 10 is 36 again.
        const int cells = pitch > 0 ? ruby_.extra / pitch : 0;
        flow_.column += cells;
        w_.rubyShift += ruby_.extra / 2 - cells * pitch;
        drawRuby(s_, ruby_.start.x, ruby_.start.y, ruby_.reading, ruby_.baseWidth, !replay_ && showsEachCell());
        ruby_ = RubyGroup{};
    }

    void buttonOpen() {
        ++pos_;
        TextButton button;
        // Digits right after '<' are the button's number and are consumed here, so they are
        // neither drawn nor part of its text.
        if (pos_ < text_.size() && isDigit(text_[pos_])) button.number = readDigits();
        else button.number = flow_.nextTextButton == -2000 ? flow_.textButtonStart : flow_.nextTextButton;
        const CellPosition cell = nextCellPosition(s_);
        button.left = cell.x;
        button.top = cell.y;
        button.endTop = cell.y;
        const size_t close = text_.find('>', pos_);
        // The raw text up to '>', with any marks in it; without a '>' it runs to the end of the
        // text.
        button.text = std::string(text_.substr(pos_, close == std::string_view::npos ? std::string_view::npos : close - pos_));
        // The next number wraps as script arithmetic does: a button numbered
        // 2147483647 is followed by -2147483648, never by undefined behaviour.
        flow_.nextTextButton = static_cast<int>(static_cast<unsigned>(button.number) + 1u);
        // Kept so that buttonClose can restore it; a colour mark inside the button therefore lasts
        // only up to its '>'.
        buttonColour_ = w_.textColour;
        w_.textColour = w_.linkColour;
        button_ = std::move(button);
        inButton_ = true;
    }

    void buttonClose() {
        ++pos_;
        // The last pixel, not the one after it: a last cell at x 100 with fontWidth 24 gives 123.
        button_.right = w_.lastCellX + w_.settings.fontWidth - 1;
        // The maximum keeps an empty button, whose last drawn cell may lie on the line above, from
        // ending above its own top.
        button_.endTop = std::max(button_.top, w_.lastCellY);
        button_.extra.clear();
        w_.textColour = buttonColour_;
        flow_.textButtons.push_back(std::move(button_));
        button_ = {};
        inButton_ = false;
    }

    // {%n,value,$n,text,...}: assignments while the text is shown.
    void assignments() {
        ++pos_;
        auto expect = [&](char wanted) {
            if (pos_ >= text_.size() || text_[pos_] != wanted) braceError();
            ++pos_;
        };
        while (pos_ < text_.size() && text_[pos_] != '}') {
            const char kind = text_[pos_++];
            if (kind != '%' && kind != '$') braceError();
            if (pos_ >= text_.size() || !isDigit(text_[pos_])) braceError();
            const int number = readDigits();
            expect(',');
            if (kind == '%') {
                if (number < 0 || number >= kVariableCount) scriptError("エラー", "変数番号が範囲外をさしています。");
                const bool negative = pos_ < text_.size() && text_[pos_] == '-';
                if (negative) ++pos_;
                if (pos_ >= text_.size() || !isDigit(text_[pos_])) braceError();
                const int value = readDigits();
                // Negating cannot overflow, because readDigits gives at most 2147483647.
                s_.variables.numbers[number] = negative ? -value : value;
            } else {
                if (number < 0 || number >= kVariableCount) scriptError("エラー", "文字列変数番号が範囲外です。");
                std::string value;
                while (pos_ < text_.size() && text_[pos_] != ',' && text_[pos_] != '}') {
                    // A two-byte character is taken whole, since its second byte can equal '}' and
                    // would otherwise end the string in the middle of a character.
                    const size_t bytes = isLead(text_[pos_]) && pos_ + 1 < text_.size() ? 2 : 1;
                    value += text_.substr(pos_, bytes);
                    pos_ += bytes;
                }
                s_.variables.strings[number] = std::move(value);
            }
            // The comma is skipped when present, so one just before the '}' is accepted as well.
            if (pos_ < text_.size() && text_[pos_] == ',') ++pos_;
        }
        if (pos_ < text_.size()) ++pos_;  // the '}'; an unterminated group ends with the text
    }

    EngineState& s_;
    TextWindowState& w_;
    TextFlowState& flow_;
    std::string_view text_;
    bool fromScript_;
    const Replay* replay_;
    // Used in a replay: the last move was an automatic break, so a stored line feed coming next is
    // swallowed.
    bool justBroke_ = false;
    size_t pos_ = 0;
    bool pageCleared_ = false;
    bool noFinalLineFeed_ = false;
    bool delaysEnded_ = false;  // a click asked for the rest of the text at once
    bool suppressClickStr_ = false;
    RubyGroup ruby_;
    bool inButton_ = false;
    TextButton button_;
    std::uint32_t buttonColour_ = 0;
};

}  // namespace

// The bytes that share one cell: two for a two-byte character or a pair of single-byte ones. A
// single byte stands alone before a lead byte, '@' or '\', so "ab" gives 2 and the "a" of "a@"
// gives 1. A byte at the text's end gives 0, which unit() takes as the end.
size_t textUnitBytes(std::string_view text, size_t at) {
    if (at + 1 >= text.size()) return 0;
    if (isLead(text[at])) return 2;
    const char next = text[at + 1];
    return isLead(next) || next == '@' || next == '\\' ? 1 : 2;
}

void displayText(EngineState& s, std::string_view text, bool fromScript) {
    TextWalker(s, text, fromScript).run();
}

void drawLogPage(EngineState& s, std::string_view page, std::uint32_t colour, bool postPointer) {
    auto& w = s.textWindow;
    auto& flow = s.textFlow;
    // The text being shown keeps its place, colour and ruby layout.
    const int column = flow.column, line = flow.line;
    const int rubyShift = w.rubyShift, lastCellX = w.lastCellX, lastCellY = w.lastCellY;
    const bool brokeInText = w.brokeInText;
    const RubySpace rubySpace = w.rubySpace;
    const std::uint32_t textColour = w.textColour;
    // The page is laid out from the window's first cell, whatever place the live text has reached.
    flow.column = flow.line = 0;
    w.rubyShift = 0;
    w.textColour = colour;
    const Replay replay{colour, postPointer};
    TextWalker(s, page, false, &replay).run();
    // Layout state that a replay changes has to be saved above and put back here; otherwise the
    // live text would go on from where the log page ended.
    flow.column = column;
    flow.line = line;
    w.rubyShift = rubyShift;
    w.lastCellX = lastCellX;
    w.lastCellY = lastCellY;
    w.brokeInText = brokeInText;
    w.rubySpace = rubySpace;
    w.textColour = textColour;
}
