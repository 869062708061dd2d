// Placeholder integer expressions: terms joined by + - * / with parentheses.
// Replaced by the full expression reader.
#include "engine/engine_state.h"
#include "engine/readers.h"
#include "engine/script_error.h"

namespace {

std::int32_t wrapAdd(std::int32_t a, std::int32_t b) {
    return static_cast<std::int32_t>(static_cast<std::uint32_t>(a) + static_cast<std::uint32_t>(b));
}

std::int32_t readFactor(EngineState& s) {
    skipBlanks(s);
    if (s.script.current() == '(') {
        ++s.script.cursor;
        std::int32_t v = readIntegerExpression(s);
        skipBlanks(s);
        if (s.script.current() == ')') ++s.script.cursor;
        return v;
    }
    return readNumericTerm(s);
}

std::int32_t readProduct(EngineState& s) {
    std::int32_t v = readFactor(s);
    for (;;) {
        skipBlanks(s);
        char c = s.script.current();
        if (c != '*' && c != '/') return v;
        ++s.script.cursor;
        std::int32_t r = readFactor(s);
        if (c == '*') v = static_cast<std::int32_t>(static_cast<std::uint32_t>(v) * static_cast<std::uint32_t>(r));
        else if (r == 0) scriptError("０除算エラー", "０で除算しました。");
        else v = (r == -1) ? static_cast<std::int32_t>(0u - static_cast<std::uint32_t>(v)) : v / r;
    }
}

}  // namespace

std::int32_t readIntegerExpression(EngineState& s) {
    std::int32_t v = readProduct(s);
    for (;;) {
        skipBlanks(s);
        char c = s.script.current();
        if (c != '+' && c != '-') return v;
        ++s.script.cursor;
        std::int32_t r = readProduct(s);
        v = wrapAdd(v, c == '+' ? r : static_cast<std::int32_t>(0u - static_cast<std::uint32_t>(r)));
    }
}
