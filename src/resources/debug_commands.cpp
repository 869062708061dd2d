#include "resources/debug_commands.h"

#include <limits>
#include <string>

#include "engine/engine_state.h"
#include "engine/readers.h"
#include "engine/script_error.h"
#include "platform/platform.h"
#include "resources/debug_trace.h"
#include "text/window_menu.h"

namespace {

constexpr char kNumericCaption[] = "数値入力";

void cmdCreatedebugwindow(EngineState& s) { openDebugWindow(s); }

// `debuglog 1` is traced before it takes effect, so its own record reaches
// the window only; `debuglog 0` still writes its own.
void cmdDebuglog(EngineState& s) { s.debug.traceToFile = readIntegerExpression(s); }

const CommandSpec kDebugCommands[] = {
    {"createdebugwindow", cmdCreatedebugwindow},
    {"debuglog", cmdDebuglog},
};

// The numeric input dialog without a default text, so it cannot be
// cancelled: it asks again until the entry is a number.  Nothing when the
// dialog went away unanswered (a stop signal).
std::optional<std::string> askNumber(EngineState& s, std::string_view prompt) {
    for (;;) {
        std::optional<std::string> entry = s.platform->inputText(kNumericCaption, prompt, "");
        if (!entry) return std::nullopt;
        if (isNumericEntry(*entry)) return entry;
        s.platform->messageBox(kNumericCaption, "数値を入力してください。", platform::MessageBoxButtons::Ok);
    }
}

// Menu command 40005 in debug mode: a variable number, then its value,
// stored as it is (the limits of `intlimit` are not applied).
bool variableSetter(EngineState& s, int id) {
    if (id != menu_id::kVersion || !s.run.debugMode) return false;
    std::optional<std::string> number = askNumber(s, "");
    if (!number) return true;
    const std::int32_t variable = saturatingAtoi(*number);
    if (variable < 0 || variable >= kVariableCount) scriptError("エラー", "変数番号が範囲外をさしています。");
    std::optional<std::string> value = askNumber(s, *number);
    if (!value) return true;
    s.variables.numbers[variable] = saturatingAtoi(*value);
    return true;
}

}  // namespace

std::int32_t saturatingAtoi(std::string_view text) {
    size_t i = 0;
    while (i < text.size() && (text[i] == ' ' || (text[i] >= '\t' && text[i] <= '\r'))) ++i;
    bool negative = false;
    if (i < text.size() && (text[i] == '-' || text[i] == '+')) negative = text[i++] == '-';
    constexpr std::int64_t kMax = std::numeric_limits<std::int32_t>::max();
    std::int64_t magnitude = 0;
    for (; i < text.size() && text[i] >= '0' && text[i] <= '9'; ++i)
        magnitude = std::min<std::int64_t>(magnitude * 10 + (text[i] - '0'), kMax + 1);
    if (negative) return static_cast<std::int32_t>(-magnitude);
    return static_cast<std::int32_t>(std::min(magnitude, kMax));
}

bool isNumericEntry(std::string_view text) {
    if (!text.empty() && text[0] == '-') text.remove_prefix(1);
    if (text.empty()) return false;
    for (char c : text)
        if (c < '0' || c > '9') return false;
    return true;
}

CommandList debugCommands() { return kDebugCommands; }

void installDebugHooks(EngineState& s) {
    s.hooks.openDebugFacility = openDebugWindow;
    s.hooks.debugTrace = traceDebuggerLine;
    s.hooks.menuCommands.push_back(variableSetter);
}
