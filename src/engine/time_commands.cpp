// The wall clock (date, time, the times of save files) and the millisecond
// timer of the platform clock, which is virtual in a headless run.
#include "engine/time_commands.h"

#include <array>
#include <cstdio>

#include "engine/command_arguments.h"
#include "engine/engine_state.h"
#include "engine/readers.h"
#include "engine/save_slots.h"
#include "engine/script_error.h"
#include "engine/variables.h"
#include "platform/platform.h"
#include "text/event_loop.h"

namespace {

// Three variables %a, %b, %c whose numbers are integer expressions; the
// second and third share one error text.
std::array<int, 3> readThreeVariables(EngineState& s, std::string_view name) {
    std::string first = std::string(name) + "の第一引数は数字変数です。";
    std::string later = std::string(name) + "の第ニ引数は数字変数です。";
    std::array<int, 3> variables{};
    variables[0] = readNumberVariableByExpression(s, first);
    readComma(s);
    variables[1] = readNumberVariableByExpression(s, later);
    readComma(s);
    variables[2] = readNumberVariableByExpression(s, later);
    return variables;
}

void storeThree(EngineState& s, const std::array<int, 3>& variables, int a, int b, int c) {
    s.variables.numbers[variables[0]] = a;
    s.variables.numbers[variables[1]] = b;
    s.variables.numbers[variables[2]] = c;
}

void cmdDate(EngineState& s) {
    auto variables = readThreeVariables(s, "date");
    platform::LocalTime now = wallClock(s);
    storeThree(s, variables, now.year % 100, now.month, now.day);
}

void cmdTime(EngineState& s) {
    auto variables = readThreeVariables(s, "time");
    platform::LocalTime now = wallClock(s);
    storeThree(s, variables, now.hour, now.minute, now.second);
}

// savetime slot, %month, %day, %hour, %minute; savetime2 puts %year first
// (years since 1900).  The errors name the commands "savedate" and "savedate2".
void saveTime(EngineState& s, bool withYear) {
    static constexpr const char* kOrdinals[] = {"第二", "第三", "第四", "第五", "第六"};
    const char* name = withYear ? "savedate2" : "savedate";
    std::int32_t slot = readIntegerExpression(s);
    std::vector<int> variables;
    for (int i = 0; i < (withYear ? 5 : 4); ++i) {
        readComma(s);
        variables.push_back(readNumberVariable(s, formatMessage("%sの%s引数は数字変数です。", name, kOrdinals[i])));
    }
    auto file = existingSaveFile(s, slot);
    auto time = file ? platform::modificationLocalTime(*file) : std::nullopt;
    size_t monthAt = withYear ? 1 : 0;
    if (!time) {
        s.variables.numbers[variables[monthAt]] = 0;
        return;
    }
    if (withYear) s.variables.numbers[variables[0]] = time->year - 1900;
    const int values[] = {time->month, time->day, time->hour, time->minute};
    for (size_t i = 0; i < 4; ++i) s.variables.numbers[variables[monthAt + i]] = values[i];
}

void cmdSavetime(EngineState& s) { saveTime(s, false); }
void cmdSavetime2(EngineState& s) { saveTime(s, true); }

void cmdResettimer(EngineState& s) { s.data.timerBase = s.platform->now(); }

std::uint32_t elapsed(EngineState& s) { return s.platform->now() - s.data.timerBase; }

void cmdGettimer(EngineState& s) {
    int variable = readNumberVariable(s, "gettimerの引数は数字変数です。");
    s.variables.numbers[variable] = static_cast<std::int32_t>(elapsed(s));
    clampAll(s.variables);
}

// Waits by the time elapsed since `resettimer`, so that a wrap of the clock
// does not end the wait early; a negative time does not wait (as an
// unsigned deadline it would be 49 days away).  The window's messages are
// handled meanwhile: a click sets the flags a trap looks at when the wait is
// over, and a quit, reset or load request ends the wait at once.
void cmdWaittimer(EngineState& s) {
    std::int32_t duration = readIntegerExpression(s);
    if (duration <= 0) return;
    const std::uint32_t wanted = static_cast<std::uint32_t>(duration);
    if (elapsed(s) >= wanted) return;
    waitUntil(s, s.data.timerBase + wanted);
}

const CommandSpec kTimeCommands[] = {
    {"date", cmdDate},
    {"time", cmdTime},
    {"savetime", cmdSavetime},
    {"savetime2", cmdSavetime2},
    {"resettimer", cmdResettimer},
    {"gettimer", cmdGettimer},
    {"waittimer", cmdWaittimer},
};

}  // namespace

platform::LocalTime wallClock(const EngineState& s) {
    if (s.options.fakeNow) {
        if (auto fixed = platform::parseLocalTime(*s.options.fakeNow)) return *fixed;
        static bool warned = false;
        if (!warned)
            std::fprintf(stderr, "quillorn: --fake-now \"%s\" is not YYYY-MM-DD HH:MM:SS; using the real clock\n",
                         s.options.fakeNow->c_str());
        warned = true;
    }
    return platform::currentLocalTime();
}

CommandList timeCommands() { return kTimeCommands; }
