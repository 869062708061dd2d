/*
 * Runs the script pass by pass, choosing a handler from the byte under the cursor: whitespace,
 * label, comment, tag, English line, command, or else text. Plain statements go through the
 * statement cache first, and the passes it declines come to runPass(). The handlers share the
 * script cursor, which each leaves where the next pass is to read, and the mode flags in the
 * dispatch state. Text is gathered into one segment and then given to the Lua callback or the
 * output hook. A tag may first divert to the pretext routine, and a flag then stops the text after
 * it from being given an empty tag.
 */
#include "engine/statement_loop.h"

#include "engine/dispatcher.h"
#include "engine/engine_state.h"
#include "engine/game_reset.h"
#include "engine/labels.h"
#include "engine/readers.h"
#include "engine/script_error.h"
#include "engine/statement_cache.h"
#include "platform/event_log.h"
#include "platform/text_encoding.h"

namespace {

constexpr unsigned char kFullWidthOpen[2] = {0x81, 0x79};   // 【
constexpr unsigned char kFullWidthClose[2] = {0x81, 0x7A};  // 】
constexpr char kFullWidthSpace[] = "\x81\x40";
constexpr const char* kFullWidthDigits[] = {"\x82\x4f", "\x82\x50", "\x82\x51", "\x82\x52", "\x82\x53",
                                            "\x82\x54", "\x82\x55", "\x82\x56", "\x82\x57", "\x82\x58"};
constexpr char kFullWidthMinus[] = "\x81\x7c";

// State for one run of the loop: definition stays fixed, while savedThisPass is cleared at the
// start of each runPass() and lets later steps see that a savepoint was already taken.
struct Pass {
    bool definition;
    bool savedThisPass = false;
};

bool pageIsFresh(const EngineState& s) { return s.textFlow.column == 0 && s.textFlow.line == 0; }

bool savePointWanted(const EngineState& s) { return s.dispatch.autoSaveOff || s.dispatch.savePointPending; }

// The page that `texec2` deferred starts now.
void startDeferredPage(EngineState& s, Pass& pass) {
    if (!s.textFlow.deferredNewPage) return;
    // Cleared before the hook runs, so a later call finds nothing to do. The position is zeroed
    // first too, so the hook already sees a fresh page.
    s.textFlow.deferredNewPage = false;
    s.textFlow.column = 0;
    s.textFlow.line = 0;
    if (s.hooks.newPage) s.hooks.newPage(s);
    if (!s.dispatch.luaTextMode && !pass.savedThisPass && savePointWanted(s)) takeSavepoint(s);
}

// Calls the pretext label as a subroutine. The cursor is pushed unmoved, so the return address is
// the tag's last opening bracket, or the first byte of the text when the line has no tag.
void enterPretextRoutine(EngineState& s) {
    s.callStack.push(s.script.cursor);
    jumpToLabel(s, s.hooks.pretextLabel ? s.hooks.pretextLabel(s) : std::string());
    s.dispatch.savePointPending = false;
    // Keeps lineStartTagStep() from calling the routine again once it returns to the same line;
    // runTextLine() clears it when the text is really shown.
    s.dispatch.tagHandled = true;
}

int findByte(const EngineState& s, int from, char wanted) {
    for (int i = from; i < s.script.length; ++i) {
        char c = s.script.at(i);
        if (c == wanted) return i;
    }
    return -1;
}

void runTagLine(EngineState& s, Pass& pass) {
    const bool hasCallback = s.dispatch.callbacks.count(":tag") > 0;
    if (!s.dispatch.luaTextMode && savePointWanted(s)) {
        takeSavepoint(s);
        // Makes startDeferredPage() below skip its own savepoint.
        pass.savedThisPass = true;
    }
    startDeferredPage(s, pass);
    // For "[[abc]]" the cursor moves to the second bracket, the tag is "abc", and after a callback
    // both closing brackets are skipped.
    const bool doubled = s.script.at(s.script.cursor + 1) == '[';
    if (doubled) ++s.script.cursor;
    // A tag without its closing bracket runs to the end of the line.
    int close = findByte(s, s.script.cursor + 1, ']');
    int lineEnd = findByte(s, s.script.cursor + 1, '\n');
    if (close < 0 || (lineEnd >= 0 && lineEnd < close)) close = lineEnd >= 0 ? lineEnd : s.script.length;
    std::string tag(s.script.buffer.data() + s.script.cursor + 1, s.script.buffer.data() + close);
    if (s.hooks.tagSeen) s.hooks.tagSeen(s, tag);
    if (hasCallback) {
        if (!s.hooks.luaCallback || !s.hooks.luaCallback(s, ":tag", tag))
            scriptError("エラー", "タグ処理コールバックでエラーになりました。");
        // When the line end closed the tag, the cursor stays on the newline for the next pass to
        // consume.
        s.script.cursor = close < s.script.length && s.script.at(close) == ']' ? close + 1 : close;
        if (doubled && s.script.current() == ']') ++s.script.cursor;
        s.dispatch.tagHandled = true;
        return;
    }
    enterPretextRoutine(s);
}

void runFullWidthTagLine(EngineState& s, Pass& pass) {
    invalidateStatementCache(s);  // the brackets are rewritten in the script itself
    char* text = s.script.buffer.data();
    const int open = s.script.cursor;
    // A full-width bracket takes two bytes in Shift-JIS and so does "[[", so the script keeps its
    // length and every offset stays valid. On a later visit the line starts with '[' and goes
    // straight to runTagLine().
    text[open] = '[';
    text[open + 1] = '[';
    for (int i = open + 2; i + 1 < s.script.length && text[i] != '\n'; ++i) {
        if (static_cast<unsigned char>(text[i]) == kFullWidthClose[0] &&
            static_cast<unsigned char>(text[i + 1]) == kFullWidthClose[1]) {
            text[i] = ']';
            text[i + 1] = ']';
            break;
        }
    }
    runTagLine(s, pass);
}

void appendFullWidthNumber(std::string& out, std::int32_t value) {
    // Widened so that -2147483648 can be negated without overflow.
    std::int64_t v = value;
    if (v < 0) {
        out += kFullWidthMinus;
        v = -v;
    }
    std::string digits = std::to_string(v);
    for (char d : digits) out += kFullWidthDigits[d - '0'];
}

// Counts characters, not bytes or width: a two-byte character and a half-width letter each count
// as one.
int fullWidthLength(const std::string& segment) {
    int count = 0;
    for (size_t i = 0; i < segment.size(); ++i) {
        if (platform::isSjisLeadByte(static_cast<unsigned char>(segment[i]))) ++i;
        ++count;
    }
    return count;
}

// Appends without passing the segment's size; a longer text is cut on a
// character boundary.
void appendBounded(std::string& segment, std::string_view more) {
    // Limits the segment to kTextSegmentBytes - 1 bytes. The comparison comes first because the
    // unsigned subtraction would wrap on a full segment.
    size_t room = kTextSegmentBytes - 1 > segment.size() ? kTextSegmentBytes - 1 - segment.size() : 0;
    segment += platform::cutOnCharBoundary(more, room);
}

void runEnglishLine(EngineState& s) {
    ++s.script.cursor;
    std::string segment;
    for (;;) {
        char c = s.script.current();
        if (c == '\n' || c == '\0' || c == '\r' || c == '@' || c == '\\') break;
        // Bytes beyond the limit are dropped, but the cursor still moves on. The three bytes held
        // back leave room for the padding space and the closing mark within the same limit as
        // appendBounded().
        if (segment.size() < kTextSegmentBytes - 3) segment += c;
        ++s.script.cursor;
    }
    // Pads to an even number of bytes: "abc" becomes "abc " before any mark is added.
    if (segment.size() % 2) segment += ' ';
    char c = s.script.current();
    if (c == '@' || c == '\\') {
        segment += c;
        ++s.script.cursor;
    }
    if (s.hooks.textOutput) s.hooks.textOutput(s, segment);
    platform::logEvent("text", {{"text", platform::sjisToUtf8(segment)}});
}

void handOverSegment(EngineState& s, const std::string& segment) {
    platform::logEvent("text", {{"text", platform::sjisToUtf8(segment)}});
    if (s.dispatch.callbacks.count(":text")) {
        if (!s.hooks.luaCallback || !s.hooks.luaCallback(s, ":text", segment))
            scriptError("エラー", "textのコールバックでエラーが発生しました。");
    } else if (s.hooks.textOutput) {
        s.hooks.textOutput(s, segment);
    }
    // A reset requested during the output is carried out at once, before another statement runs.
    if (s.dispatch.systemResetRequest) gameReset(s);
}

// Gives a text line without a tag an empty one. Returns true when the cursor has gone to the
// pretext routine, so the caller must leave the text for later; false means the text can be read
// now.
bool lineStartTagStep(EngineState& s, Pass& pass) {
    if (s.dispatch.tagHandled || !s.dispatch.tagMode) return false;
    if (!(s.script.atLineStart() || s.script.at(s.script.cursor - 1) == '\r')) return false;
    if (!s.dispatch.luaTextMode && !pass.savedThisPass && !pass.definition && pageIsFresh(s) && savePointWanted(s)) {
        takeSavepoint(s);
        pass.savedThisPass = true;
    }
    if (s.hooks.tagSeen) s.hooks.tagSeen(s, "");
    if (s.dispatch.callbacks.count(":tag")) {
        if (!s.hooks.luaCallback || !s.hooks.luaCallback(s, ":tag", ""))
            scriptError("エラー", "タグ処理コールバックでエラーになりました。");
        // The callback has run in place, so there is no routine to return from and the text
        // follows in the same pass.
        return false;
    }
    enterPretextRoutine(s);
    return true;
}

void runTextLine(EngineState& s, Pass& pass) {
    if (s.textFlow.deferredNewPage) {
        startDeferredPage(s, pass);
        if (!s.dispatch.luaTextMode && savePointWanted(s)) {
            takeSavepoint(s);
            pass.savedThisPass = true;
        }
    }
    if (lineStartTagStep(s, pass)) return;
    if (pass.definition) scriptError("定義ブロックエラー", "*defineブロックには、表示文はおけません。");
    // The next line start is due its own tag step again.
    s.dispatch.tagHandled = false;
    // Without tag mode, a fresh page gets a savepoint even if none was asked for.
    if (!s.dispatch.luaTextMode && !s.dispatch.tagMode && !pass.savedThisPass && pageIsFresh(s)) takeSavepoint(s);
    if (s.dispatch.callbacks.count(":text0")) {
        int end = s.script.cursor;
        while (s.script.at(end) != '\n' && s.script.at(end) != '\0') ++end;
        std::string line(s.script.buffer.data() + s.script.cursor, s.script.buffer.data() + end);
        // Moved past the line before the callback runs, so the callback finds the cursor at the
        // start of the next line.
        s.script.cursor = s.script.at(end) == '\n' ? end + 1 : end;
        if (!s.hooks.luaCallback || !s.hooks.luaCallback(s, ":text0", line))
            scriptError("エラー", "text0のコールバックでエラーが発生しました。");
        if (s.dispatch.systemResetRequest) gameReset(s);
        return;
    }
    handOverSegment(s, assembleTextSegment(s));
}

void runLabelLine(EngineState& s) {
    std::string name = readLabel(s);
    if (s.hooks.labelVisited) s.hooks.labelVisited(s, name);
}

// Stops on the newline or the terminator without consuming it; runPass() then skips the one and
// reports the other as the end of the file.
void skipComment(EngineState& s) {
    while (s.script.current() != '\n' && s.script.current() != '\0') ++s.script.cursor;
}

void runCommand(EngineState& s) {
    std::string name = readCommandName(s);
    if (!s.dispatch.autoSaveOff && s.dispatch.savePointPending) takeSavepoint(s);
    dispatchCommand(s, name);
    if (s.debug.windowOpen) stepAfterCommand(s);
}

}  // namespace

// Skip mode ends at the first unread statement when read marks are in use. The test must come
// before markRead(), or the statement would already count as read. Empty readBits means nothing is
// tracked.
void markStatementRead(EngineState& s) {
    auto& flow = s.textFlow;
    if (flow.readBits.empty()) return;
    const int cursor = s.script.cursor;
    if (s.dispatch.readMarkMode && !flow.isRead(cursor) && flow.skipMode) {
        flow.skipMode = false;
        if (s.hooks.skipEnded) s.hooks.skipEnded(s);
    }
    flow.markRead(cursor);
}

namespace {

bool isStatementStartByte(char c) {
    return c != '\0' && c != '\t' && c != ' ' && c != ':' && c != '~' && c != '*' && c != ';';
}

// One pass; false when the loop is to return.
bool runPass(EngineState& s, Pass& pass) {
    pass.savedThisPass = false;
    if (s.run.restartRequested) return false;
    // Zero or less means no limit. Counted here alone, a budget of 3 lets two passes run and ends
    // the program at the start of the third.
    if (s.run.statementBudget > 0 && --s.run.statementBudget == 0) throw ProgramEnd{0};
    if (s.dispatch.resetRequest) {
        gameReset(s);
        s.dispatch.resetRequest = false;
    }
    if (s.hooks.checkTraps) s.hooks.checkTraps(s);
    // Stands in for the savepoints that the text and tag handlers leave out in Lua text mode.
    if (s.dispatch.luaTextMode && s.dispatch.savePointPending && s.script.atLineStart() &&
        isStatementStartByte(s.script.current()))
        takeSavepoint(s);
    markStatementRead(s);
    // Read only after the reset and the trap hook, since either may have moved the cursor.
    const unsigned char c = s.script.byteAt(s.script.cursor);
    switch (c) {
        // scriptError() does not return, so this case cannot fall into the next.
        case '\0': scriptError("スクリプトエラー", "ファイルの終端に達しました。");
        case '\t': case '\n': case ' ': case ':': case '~': ++s.script.cursor; return true;
        case '*': runLabelLine(s); return true;
        case ';': skipComment(s); return true;
        default: break;
    }
    if (c == '[' && s.dispatch.tagMode) {
        runTagLine(s, pass);
        return true;
    }
    // '[' gets here only when tag mode is off; with both modes on, it opens a tag.
    if ((c == '>' || c == '[') && s.dispatch.englishMode) {
        runEnglishLine(s);
        return true;
    }
    if (s.dispatch.tagMode && s.dispatch.fullWidthBracketMode && c == kFullWidthOpen[0] &&
        s.script.byteAt(s.script.cursor + 1) == kFullWidthOpen[1]) {
        runFullWidthTagLine(s, pass);
        return true;
    }
    // Setting bit 0x20 folds capitals: 'A' (0x41) becomes 'a' (0x61). '[' (0x5B) becomes 0x7B,
    // which lies past 'z', so it is not taken for a command.
    const char lower = static_cast<char>(c | 0x20);
    if ((lower >= 'a' && lower <= 'z' && c < 0x80) || c == '_') {
        runCommand(s);
        // The definition run ends as soon as a command has set gameEntered; executeLines() cleared
        // it beforehand.
        if (pass.definition && s.run.gameEntered) return false;
        return !s.dispatch.quitRequested && !s.run.ended;
    }
    runTextLine(s, pass);
    return !s.dispatch.quitRequested && !s.run.ended;
}

}  // namespace

void takeSavepoint(EngineState& s) {
    // The callback comes before the snapshot, so what it changes in the state can still be
    // captured.
    if (!s.dispatch.callbacks.empty() && s.dispatch.callbacks.count(":savepoint")) {
        if (!s.hooks.luaCallback || !s.hooks.luaCallback(s, ":savepoint", std::string()))
            scriptError("エラー", "セーブポイントのコールバック関数でエラーが発生しました。");
    }
    if (s.hooks.takeSnapshot) s.hooks.takeSnapshot(s);
    if (platform::eventLogOpen()) {
        auto position = positionToFileLine(s.script, s.script.cursor);
        platform::logEvent("savepoint", {{"file", position.fileName}, {"line", position.line}});
    }
}

// Reads text from the cursor and expands variables into it. The order of the tests matters:
// two-byte characters go first, so that a trail byte equal to '\\' or '{' is not taken for a mark.
// The cursor ends on the newline or terminator, or just past a mark that closed the segment.
std::string assembleTextSegment(EngineState& s) {
    std::string segment;
    bool inBraces = false;
    auto& script = s.script;
    for (;;) {
        const unsigned char c = script.byteAt(script.cursor);
        if (c == '\0') break;
        if (platform::isSjisLeadByte(c)) {
            if (script.byteAt(script.cursor + 1) == '\0') {
                // A lead byte with nothing after it is dropped, leaving the cursor on the
                // terminator.
                ++script.cursor;
                break;
            }
            appendBounded(segment, std::string_view(script.buffer.data() + script.cursor, 2));
            script.cursor += 2;
            continue;
        }
        if (c == '\n') {
            if (!s.dispatch.pageTagMode) break;
            // Page tag mode joins lines by filling up the row: with 20 characters per row, 23
            // characters get 17 spaces and the next line starts at 40. A full row gets none. The
            // minimum of 1 avoids a division by zero, and the size test ends the loop when the
            // segment is full.
            int perRow = std::max(1, s.textFlow.charsPerRow);
            while (fullWidthLength(segment) % perRow != 0 && segment.size() + 2 < kTextSegmentBytes)
                segment += kFullWidthSpace;
            ++script.cursor;
            continue;
        }
        if (c == '{' || c == '}') {
            // The braces stay in the segment. Between them '@', '\\', '$', '%' and '?' are copied
            // as they are, but a newline is still handled above.
            inBraces = c == '{';
            appendBounded(segment, std::string(1, static_cast<char>(c)));
            ++script.cursor;
            continue;
        }
        if (inBraces) {
            appendBounded(segment, std::string(1, static_cast<char>(c)));
            ++script.cursor;
            continue;
        }
        if (c == '@' || c == '\\') {
            appendBounded(segment, std::string(1, static_cast<char>(c)));
            ++script.cursor;
            // "ab@cd" gives "ab@" here, and a later pass reads "cd" as a new segment. This return
            // also bypasses the marks added at the end of a line.
            if (s.dispatch.textGosubMode || s.dispatch.pageTagMode) return segment;
            continue;
        }
        if (c == '$') {
            // The reader moves the cursor past the expression, so there is no step here; the same
            // holds for numbers below.
            appendBounded(segment, readStringExpression(s));
            continue;
        }
        // A '%' or '?' two bytes after '!' is copied unexpanded, as in "!s%0", leaving the
        // variable for whoever receives the segment.
        if ((c == '%' || c == '?') && !(script.cursor >= 2 && script.at(script.cursor - 2) == '!')) {
            std::string number;
            appendFullWidthNumber(number, readNumericTerm(s));
            appendBounded(segment, number);
            continue;
        }
        appendBounded(segment, std::string(1, static_cast<char>(c)));
        ++script.cursor;
    }
    if (s.dispatch.linePageMode) {
        appendBounded(segment, "\\");
    } else if (s.dispatch.linePage2Mode) {
        bool pageEnd = s.textFlow.line >= s.textFlow.rowCount - s.textFlow.clickStrLines;
        appendBounded(segment, pageEnd ? "\\" : "@");
    }
    return segment;
}

// A definition run starts at the "define" label with gameEntered cleared; any other run goes on
// from the present cursor. It returns when either the cache or runPass() says to stop.
void executeLines(EngineState& s, bool definitionPass) {
    Pass pass{definitionPass};
    if (definitionPass) {
        jumpToLabel(s, "define");
        s.run.gameEntered = false;
        if (s.hooks.clearTrapLabel) s.hooks.clearTrapLabel(s);
    }
    skipBlanks(s);
    // Plain statements run from the cache; the text path takes every other pass.
    while (runCachedPasses(s, definitionPass) && runPass(s, pass)) {
    }
}
