// The commands of the message log: logging on and off, its limits and the
// lookback's looks, and the getters that read pages into variables.
#include <string>

#include "engine/command_arguments.h"
#include "engine/engine_state.h"
#include "engine/readers.h"
#include "platform/text_encoding.h"
#include "text/message_log.h"
#include "text/text_part.h"

namespace {

// The getters below all store through here, so text longer than kMaxStringBytes is cut in one
// place and without splitting a two-byte character.
void storeString(EngineState& s, int variable, std::string_view text) {
    s.variables.strings[variable] = std::string(platform::cutOnCharBoundary(text, kMaxStringBytes));
}

int readPageNumber(EngineState& s) {
    readComma(s);
    return readIntegerExpression(s);
}

// Reads the page still being written, whether or not it has been committed; getlogtext with page 0
// gives the same text.
void cmdGettext(EngineState& s) {
    const int v = readStringVariable(s, "gettextの引数は文字変数です。");
    storeString(s, v, withoutLineFeeds(s.messageLog.current));
}

// The variable is read in a statement of its own because the script names it before the page
// number. The page keeps its line feeds, and a number outside the log stores an empty string.
void cmdGetlog(EngineState& s) {
    const int v = readStringVariable(s, "getlogの引数は文字変数です。");
    storeString(s, v, s.messageLog.page(readPageNumber(s)));
}

void cmdGetlogtext(EngineState& s) {
    const int v = readStringVariable(s, "getlogtextの引数は文字変数です。");
    storeString(s, v, withoutLineFeeds(s.messageLog.page(readPageNumber(s))));
}

void cmdGettaglog(EngineState& s) {
    const int v = readStringVariable(s, "gettaglogの引数は文字変数です。");
    storeString(s, v, s.messageLog.tag(readPageNumber(s)));
}

// With 3 pages committed, 3 gives 1 and 4 gives 0.
void cmdCheckpage(EngineState& s) {
    const int v = readNumberVariable(s, "checkpageの第１引数は数字変数です。");
    const int n = readPageNumber(s);
    s.variables.numbers[v] = n <= s.messageLog.committedCount() ? 1 : 0;
}

void cmdTextcommit(EngineState& s) { s.messageLog.commit(); }
void cmdLookbackon(EngineState& s) { s.messageLog.enabled = true; }
// While logging is off, commit returns early, but append still extends the current page and the
// stored pages remain. A commit after lookbackon therefore takes in text written meanwhile, if the
// page has not been started again.
void cmdLookbackoff(EngineState& s) { s.messageLog.enabled = false; }
void cmdLookbackflush(EngineState& s) { s.messageLog.empty(); }

// A lower limit trims the log at the next commit, not here. A negative number becomes 0, with
// which commit drops each page as soon as it is stored.
void cmdMaxkaisoupage(EngineState& s) { s.messageLog.maxPages = std::max(0, readIntegerExpression(s)); }
void cmdLookbackcolor(EngineState& s) { s.messageLog.lookbackColour = readColor(s); }
void cmdLookbackvoice(EngineState& s) { s.messageLog.lookbackVoice = readStringExpression(s); }

void cmdLookbackbutton(EngineState& s) {
    auto& log = s.messageLog;
    // The order of this array is the order of the script's arguments.
    std::string* images[] = {&log.upOn, &log.upOff, &log.downOn, &log.downOff};
    for (int i = 0; i < 4; ++i) {
        if (i > 0) readComma(s);
        *images[i] = readStringExpression(s);
    }
}

void cmdLookbacksp(EngineState& s) {
    s.messageLog.upSprite = readIntegerExpression(s);
    readComma(s);
    s.messageLog.downSprite = readIntegerExpression(s);
}

const CommandSpec kMessageLogCommands[] = {
    {"maxkaisoupage", cmdMaxkaisoupage}, {"lookbacksp", cmdLookbacksp},
    {"lookbackbutton", cmdLookbackbutton}, {"lookbackcolor", cmdLookbackcolor},
    {"lookbackvoice", cmdLookbackvoice}, {"lookbackon", cmdLookbackon},
    {"lookbackoff", cmdLookbackoff},     {"textcommit", cmdTextcommit},
    {"checkpage", cmdCheckpage},         {"gettext", cmdGettext},
    {"getlog", cmdGetlog},               {"gettaglog", cmdGettaglog},
    {"getlogtext", cmdGetlogtext},       {"lookbackflush", cmdLookbackflush},
};

}  // namespace

CommandList messageLogCommands() { return kMessageLogCommands; }
