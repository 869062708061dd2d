#include "text/lookback_viewer.h"

#include <algorithm>

#include "engine/engine_state.h"
#include "platform/text_encoding.h"
#include "text/event_loop.h"
#include "text/text_window.h"
#include "text/window_display.h"

namespace {

bool isLead(char c) { return platform::isSjisLeadByte(static_cast<unsigned char>(c)); }

// Draws log page N as the text output would, without waits: a stored line
// feed starts a new line unless an automatic break has just done so; ruby
// readings are left out.
void drawPage(EngineState& s, int n) {
    auto& w = s.textWindow;
    const auto& set = w.settings;
    recomposeAndShow(s, windowRect(s, 2));
    const std::string page = s.messageLog.page(n);
    const int perLine = w.vertical ? set.lines : set.columns;
    const int lineCount = w.vertical ? set.columns : set.lines;
    int column = 0, line = 0;
    bool justBroke = false;
    bool inReading = false;
    for (size_t i = 0; i < page.size() && line < lineCount;) {
        const char c = page[i];
        if (c == '\n' || c == '\\') {
            if (!justBroke) {
                column = 0;
                ++line;
            }
            justBroke = false;
            ++i;
            continue;
        }
        if (c == '(' || c == ')' || c == '/') {
            inReading = c == '/';
            ++i;
            continue;
        }
        const size_t bytes = isLead(c) || i + 1 < page.size() ? 2 : 1;
        const std::string_view unit(page.data() + i, std::min(bytes, page.size() - i));
        i += bytes;
        if (inReading) continue;
        drawCellAt(s, unit, cellPosition(s, column, line), s.messageLog.lookbackColour);
        justBroke = false;
        if (++column >= perLine) {
            column = 0;
            ++line;
            justBroke = true;
        }
    }
    presentDisplay(s);
}

}  // namespace

void showLookback(EngineState& s) {
    auto& log = s.messageLog;
    auto& w = s.textWindow;
    if (log.committedCount() == 0) return;
    flushPendingCells(s);
    const bool wasShown = w.windowShown;
    int page = 1;
    w.lookbackOpen = true;
    w.windowShown = true;
    drawPage(s, page);
    auto& input = s.input;
    input.lowerClickFlags();
    input.wheelDelta = 0;
    auto turnTo = [&](int next) {
        next = std::clamp(next, 1, log.committedCount());
        if (next == page) return;
        page = next;
        if (!log.lookbackVoice.empty() && s.hooks.playVoice) s.hooks.playVoice(s, VoiceShorthand::Wave, log.lookbackVoice);
        drawPage(s, page);
    };
    waitForInput(s, "lookback", [&] {
        if (input.wheelDelta != 0) {
            turnTo(input.wheelDelta > 0 ? page + 1 : page - 1);
            input.wheelDelta = 0;
        }
        const bool leave = input.click || input.rightClick;
        input.lowerClickFlags();
        return leave;
    });
    w.lookbackOpen = false;
    w.windowShown = wasShown;
    recomposeAndShow(s, windowRect(s, 2));
}
