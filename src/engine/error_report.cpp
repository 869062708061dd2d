/*
 * Composes the text of the error box from the script state and the raised error. After the message
 * comes either the external command being run or the file, line and excerpt that lead up to the
 * cursor, and the whole is cut to kReportLimit bytes.
 */
#include "engine/error_report.h"

#include "engine/engine_state.h"
#include "engine/script_error.h"

namespace {

constexpr size_t kReportLimit = 204800 - 1;

std::string excerpt(const EngineState& s, const ScriptPosition& position) {
    const int cursor = std::min(s.script.cursor, s.script.length);
    int start = position.lastLineFeeds[2] >= 0 ? position.lastLineFeeds[2] : 0;
    std::string out;
    for (int i = start; i < cursor; ++i) {
        char c = s.script.buffer[i];
        out += c;
        // The mark follows the line feed, so it heads the next line; only the line after
        // lastLineFeeds[0] gets '>'.
        if (c == '\n') out += (i == position.lastLineFeeds[0]) ? '>' : '|';
    }
    return fromScript(out);
}

}  // namespace

std::string composeErrorReport(const EngineState& s, const ScriptErrorRaised& error) {
    std::string text = error.message + "\n\n";
    // A nonzero saved cursor selects the external command, whose text runs from its offset to a
    // NUL.
    if (s.script.externalCommandSavedCursor != 0) {
        const auto& buffer = s.script.buffer;
        size_t start = static_cast<size_t>(s.script.externalCommandOffset);
        std::string command;
        for (size_t i = start; i < buffer.size() && buffer[i] != '\0'; ++i) command += buffer[i];
        text = error.message + "\n\nQLExec呼び出し:" + fromScript(command);
    } else if (!s.script.buffer.empty()) {
        ScriptPosition position = positionToFileLine(s.script, s.script.cursor);
        if (position.fileName.empty())
            text += formatMessage("line:%d\n", position.line);
        else
            text += formatMessage("%s line:%d\n", position.fileName.c_str(), position.line);
        text += excerpt(s, position);
    }
    if (text.size() > kReportLimit) text.resize(kReportLimit);
    return text;
}
