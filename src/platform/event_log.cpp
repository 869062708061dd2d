/*
 * Writes events as lines of JSON to one log shared by the whole process. openEventLog stores the
 * clock and opens the file; from then until closeEventLog, logEvent builds each line in memory,
 * stamps it with the clock, and writes and flushes it. Before and after that, logEvent returns
 * without doing anything.
 */
#include "platform/event_log.h"

#include "platform/files.h"

namespace platform {
namespace {

struct EventLog {
    File file;
    std::function<std::uint32_t()> clock;
};

EventLog& log() {
    static EventLog l;
    return l;
}

}  // namespace

std::string jsonEscaped(std::string_view text) {
    std::string out;
    for (unsigned char c : text) {
        switch (c) {
            case '"': out += "\\\""; break;
            case '\\': out += "\\\\"; break;
            case '\n': out += "\\n"; break;
            case '\r': out += "\\r"; break;
            case '\t': out += "\\t"; break;
            default:
                if (c < 0x20) {
                    char buffer[8];
                    std::snprintf(buffer, sizeof buffer, "\\u%04x", c);
                    out += buffer;
                } else {
                    out += static_cast<char>(c);
                }
        }
    }
    return out;
}

bool openEventLog(const std::string& path, std::function<std::uint32_t()> clock) {
    log().clock = std::move(clock);
    return log().file.open(path, "wb");
}

bool eventLogOpen() { return log().file.isOpen(); }

namespace {

std::string jsonArray(const std::vector<std::string>& items) {
    std::string out = "[";
    for (size_t i = 0; i < items.size(); ++i) out += (i ? ",\"" : "\"") + jsonEscaped(items[i]) + "\"";
    return out + "]";
}

}  // namespace

void logEvent(std::string_view event, std::initializer_list<EventField> fields) {
    auto& l = log();
    if (!l.file.isOpen()) return;
    // With the clock at 1200, event "save" and a field "slot" of 3 give
    // {"t":1200,"event":"save","slot":3}. Without a clock the time is 0.
    std::string line = "{\"t\":" + std::to_string(l.clock ? l.clock() : 0) + ",\"event\":\"" + jsonEscaped(event) + "\"";
    for (const auto& field : fields) {
        line += ",\"" + jsonEscaped(field.name) + "\":";
        // Raw text goes in unescaped, so the caller must supply valid JSON there; names and plain
        // strings are escaped.
        if (auto* n = std::get_if<std::int64_t>(&field.value)) line += std::to_string(*n);
        else if (auto* b = std::get_if<bool>(&field.value)) line += *b ? "true" : "false";
        else if (auto* list = std::get_if<const std::vector<std::string>*>(&field.value)) line += jsonArray(**list);
        else if (auto* raw = std::get_if<RawJson>(&field.value)) line += raw->text;
        else line += "\"" + jsonEscaped(std::get<std::string_view>(field.value)) + "\"";
    }
    line += "}\n";
    l.file.write(line);
    // Each line is out at once, so that the log can be watched while the
    // program runs.
    l.file.flush();
}

void closeEventLog() { log().file.close(); }

}  // namespace platform
