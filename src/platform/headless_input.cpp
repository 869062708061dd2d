/*
 * Turns the text of an input file into a list of steps, or into one error that names its line.
 * parseInputSteps cuts the text into lines and splitWords cuts a line into words; parseStep then
 * picks the step kind by the first word and has LineParser check and convert the rest. An `after`
 * line makes no step: its time is held back and stamped on the next step. The helpers put their
 * messages into one error string per line, and the first line that sets it ends the parse.
 */
#include "platform/headless_input.h"

#include <charconv>
#include <sstream>

#include "platform/stop_signals.h"

namespace platform {
namespace {

// A '#' starts a comment only where a word could start, so a#b is one word. A closing quote ends
// its word even with no blank after it: "ab"cd gives ab and cd. An unclosed quote sets error and
// returns no words, so the caller has to look at error before it takes an empty list for a blank
// line.
std::vector<std::string> splitWords(std::string_view line, std::string& error) {
    std::vector<std::string> words;
    size_t i = 0;
    while (i < line.size()) {
        while (i < line.size() && (line[i] == ' ' || line[i] == '\t')) ++i;
        if (i >= line.size() || line[i] == '#') break;
        std::string word;
        if (line[i] == '"') {
            // A quoted word: \" and \\ stand for themselves.
            ++i;
            while (i < line.size() && line[i] != '"') {
                // For \" this skips the backslash, and the quote is then added as text instead of
                // ending the word. A backslash at the very end of the line is kept as it is, and
                // the missing quote is reported.
                if (line[i] == '\\' && i + 1 < line.size()) ++i;
                word += line[i++];
            }
            if (i >= line.size()) {
                error = "unterminated quoted text";
                return {};
            }
            ++i;
        } else {
            while (i < line.size() && line[i] != ' ' && line[i] != '\t') word += line[i++];
        }
        words.push_back(std::move(word));
    }
    return words;
}

// The whole word has to be a decimal number that fits an int: "-3" gives -3, while "12x", "+5" and
// an empty word give nothing.
std::optional<int> toInt(const std::string& word) {
    int value = 0;
    auto [end, ec] = std::from_chars(word.data(), word.data() + word.size(), value);
    if (ec != std::errc() || end != word.data() + word.size()) return std::nullopt;
    return value;
}

// Holds references only, so words and error must outlive it. The methods index words without a
// check of their own, so argCount has to pass first, and words must never be empty because
// argCount subtracts one from its size.
struct LineParser {
    const std::vector<std::string>& words;
    std::string& error;

    bool argCount(size_t low, size_t high) {
        size_t n = words.size() - 1;
        if (n < low || n > high) {
            error = "wrong number of arguments for '" + words[0] + "'";
            return false;
        }
        return true;
    }
    std::optional<int> number(size_t i) {
        auto v = toInt(words[i]);
        if (!v) error = "not a number: '" + words[i] + "'";
        return v;
    }
    bool position(InputStep& step, size_t first) {
        // A bare click names no place: x and y stay unset, and the click lands wherever the
        // pointer is by then.
        if (words.size() <= first) return true;
        auto x = number(first), y = number(first + 1);
        if (!x || !y) return false;
        step.x = *x;
        step.y = *y;
        return true;
    }
    bool button(InputStep& step) {
        if (words[1] == "L") step.button = MouseButton::Left;
        else if (words[1] == "R") step.button = MouseButton::Right;
        else return error = "button must be L or R", false;
        return true;
    }
    bool key(InputStep& step) {
        step.key = keyFromName(words[1]);
        if (step.key == Key::None) return error = "unknown key '" + words[1] + "'", false;
        return true;
    }
};

// The && chains run from left to right, so the count is checked before a word is read; the comma
// expressions set a field or the error and then yield the result. On false the step may be half
// filled, and the caller drops it.
bool parseStep(const std::vector<std::string>& words, InputStep& step, std::string& error) {
    LineParser p{words, error};
    const std::string& verb = words[0];
    using K = InputStep::Kind;
    if (verb == "click" || verb == "rclick") {
        step.kind = verb == "click" ? K::Click : K::RClick;
        return (words.size() == 1 || p.argCount(2, 2)) && p.position(step, 1);
    }
    if (verb == "move") return step.kind = K::Move, p.argCount(2, 2) && p.position(step, 1);
    if (verb == "down" || verb == "up") {
        step.kind = verb == "down" ? K::Down : K::Up;
        return p.argCount(1, 1) && p.button(step);
    }
    if (verb == "wheel") {
        step.kind = K::Wheel;
        if (!p.argCount(1, 1)) return false;
        auto n = p.number(1);
        return n && (step.amount = *n, true);
    }
    if (verb == "key") {
        step.kind = K::Key;
        if (!p.argCount(1, 2) || !p.key(step)) return false;
        if (words.size() == 3) {
            auto hold = p.number(2);
            // Replaces the message that number() left. A hold of 0 is accepted and acts like no
            // hold at all.
            if (!hold || *hold < 0) return error = "bad hold time", false;
            step.amount = *hold;
        }
        return true;
    }
    if (verb == "keydown" || verb == "keyup") {
        step.kind = verb == "keydown" ? K::KeyDown : K::KeyUp;
        return p.argCount(1, 1) && p.key(step);
    }
    if (verb == "type") return step.kind = K::Type, p.argCount(1, 1) && (step.text = words[1], true);
    if (verb == "menu") {
        step.kind = K::Menu;
        if (!p.argCount(1, 1)) return false;
        auto n = p.number(1);
        return n && (step.amount = *n, true);
    }
    if (verb == "close") return step.kind = K::Close, p.argCount(0, 0);
    if (verb == "focus") {
        step.kind = K::Focus;
        if (!p.argCount(1, 1)) return false;
        if (words[1] != "on" && words[1] != "off") return error = "focus must be on or off", false;
        step.amount = words[1] == "on";
        return true;
    }
    if (verb == "debug") {
        if (words.size() == 2 && words[1] == "close") return step.kind = K::DebugClose, true;
        if (words.size() == 3 && words[1] == "step" && (words[2] == "on" || words[2] == "off")) {
            step.kind = K::DebugStep;
            step.amount = words[2] == "on";
            return true;
        }
        return error = "debug takes 'step on', 'step off' or 'close'", false;
    }
    if (verb == "answer") {
        step.kind = K::Answer;
        if (!p.argCount(1, 1)) return false;
        static const std::pair<const char*, MessageBoxAnswer> answers[] = {
            {"ok", MessageBoxAnswer::Ok}, {"cancel", MessageBoxAnswer::Cancel},
            {"yes", MessageBoxAnswer::Yes}, {"no", MessageBoxAnswer::No}};
        for (auto& [name, answer] : answers)
            if (words[1] == name) return step.answer = answer, true;
        return error = "answer must be ok, cancel, yes or no", false;
    }
    if (verb == "shot") return step.kind = K::Shot, p.argCount(1, 1) && (step.text = words[1], true);
    if (verb == "signal") {
        step.kind = K::Signal;
        if (!p.argCount(1, 1)) return false;
        step.amount = stopSignalNamed(words[1].c_str());
        // Zero counts as an unknown name, so a parsed signal step has an amount other than 0.
        return step.amount != 0 || (error = "signal must be TERM, INT or HUP", false);
    }
    error = "unknown step '" + verb + "'";
    return false;
}

}  // namespace

InputParseResult parseInputSteps(std::string_view text) {
    InputParseResult result;
    // Survives blank and comment lines until a step takes it. A second `after` replaces the first
    // instead of adding to it, and one with no step behind it has no effect.
    std::optional<std::uint32_t> pendingAfter;
    int lineNumber = 0;
    size_t start = 0;
    // For "a\n" start becomes 2, equal to the size, so one last empty line is read before the
    // break at the bottom ends the loop.
    while (start <= text.size()) {
        size_t end = text.find('\n', start);
        if (end == std::string_view::npos) end = text.size();
        std::string_view line = text.substr(start, end - start);
        // splitWords splits only at blanks and tabs, so the '\r' of a CR LF line end would stick
        // to the last word.
        if (!line.empty() && line.back() == '\r') line.remove_suffix(1);
        ++lineNumber;
        start = end + 1;
        std::string error;
        auto words = splitWords(line, error);
        if (error.empty() && !words.empty()) {
            if (words[0] == "after") {
                auto ms = words.size() == 2 ? toInt(words[1]) : std::nullopt;
                if (!ms || *ms < 0) error = "after takes a number of milliseconds";
                else pendingAfter = static_cast<std::uint32_t>(*ms);
            } else {
                InputStep step;
                step.sourceLine = lineNumber;
                if (parseStep(words, step, error)) {
                    step.afterMs = pendingAfter;
                    pendingAfter.reset();
                    result.steps.push_back(std::move(step));
                }
            }
        }
        if (!error.empty()) {
            result.error = "input line " + std::to_string(lineNumber) + ": " + error;
            return result;
        }
        if (end == text.size()) break;
    }
    return result;
}

}  // namespace platform
