// The event log of a run (--events FILE): one JSON object a line, each with
// the clock time "t" and the kind "event".  Without a log file every call is
// a cheap no-op.
#pragma once

#include <cstdint>
#include <functional>
#include <initializer_list>
#include <string>
#include <string_view>
#include <variant>
#include <vector>

namespace platform {

// A value written as it stands (an array the caller composed).
struct RawJson {
    std::string_view text;
};

struct EventField {
    std::string_view name;
    std::variant<std::int64_t, std::string_view, bool, const std::vector<std::string>*, RawJson> value;
    EventField(std::string_view n, std::int64_t v) : name(n), value(v) {}
    EventField(std::string_view n, int v) : name(n), value(static_cast<std::int64_t>(v)) {}
    EventField(std::string_view n, std::uint32_t v) : name(n), value(static_cast<std::int64_t>(v)) {}
    EventField(std::string_view n, std::string_view v) : name(n), value(v) {}
    EventField(std::string_view n, const std::string& v) : name(n), value(std::string_view(v)) {}
    EventField(std::string_view n, const char* v) : name(n), value(std::string_view(v)) {}
    EventField(std::string_view n, bool v) : name(n), value(v) {}
    // An array of strings.
    EventField(std::string_view n, const std::vector<std::string>& v) : name(n), value(&v) {}
    EventField(std::string_view n, RawJson v) : name(n), value(v) {}
};

bool openEventLog(const std::string& path, std::function<std::uint32_t()> clock);
bool eventLogOpen();
// String values must be UTF-8.
void logEvent(std::string_view event, std::initializer_list<EventField> fields = {});
void closeEventLog();

std::string jsonEscaped(std::string_view text);

}  // namespace platform
