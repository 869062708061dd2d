// Random numbers and the scaled trigonometric functions.  Random values come
// from the program's own generator (0..32767), never the C library's, whose
// range differs between systems.
#include "engine/math_commands.h"

#include <cmath>
#include <cstdint>
#include <limits>

#include "engine/command_arguments.h"
#include "engine/engine_state.h"
#include "engine/readers.h"
#include "engine/script_error.h"
#include "engine/variables.h"

namespace {

// The commands here store their results through this function, so clampAll follows each write.
void storeAndClamp(EngineState& s, int variable, std::int32_t value) {
    s.variables.numbers[variable] = value;
    clampAll(s.variables);
}

// A range of 0 would divide by zero; computed in 64 bits so that a range
// like -2^31..2^31-1 is not mistaken for one.
std::int64_t drawBelow(EngineState& s, std::int64_t range) {
    if (range == 0) scriptError("０除算エラー", "０で剰余演算しました。");
    // The remainder takes the sign of the drawn number, which is never negative, so a range of -5
    // gives 0 to 4 just as 5 does. No result exceeds 32767, however large the range.
    return s.random.next() % range;
}

void cmdRnd(EngineState& s) {
    int variable = readNumberVariable(s, "rndの第一引数は数字変数です。");
    readComma(s);
    std::int32_t range = readIntegerExpression(s);
    storeAndClamp(s, variable, static_cast<std::int32_t>(drawBelow(s, range)));
}

void cmdRnd2(EngineState& s) {
    int variable = readNumberVariable(s, "rnd2の第一引数は数字変数です。");
    readComma(s);
    std::int64_t low = readIntegerExpression(s);
    readComma(s);
    std::int64_t high = readIntegerExpression(s);
    // Both ends are included: for 5 and 10 the range is 6, and a drawn 20 gives 20 % 6 + 5 = 7. A
    // high end one below the low end makes the range 0 and ends in the division error.
    std::int64_t value = drawBelow(s, high - low + 1) + low;
    // When high is below low the sum can pass 2^31-1; the cast through unsigned then keeps its low
    // 32 bits.
    storeAndClamp(s, variable, static_cast<std::int32_t>(static_cast<std::uint32_t>(value)));
}

// The variable is read before the angle because the readers share one cursor and must follow the
// order of the arguments.
void trigonometry(EngineState& s, std::string_view message, double (*f)(double)) {
    int variable = readNumberVariable(s, message);
    readComma(s);
    storeAndClamp(s, variable, scaledTrigonometry(f, readIntegerExpression(s)));
}

// The library functions are overloaded for several types; these wrappers give trigonometry one
// plain function of double to point at.
double sine(double x) { return std::sin(x); }
double cosine(double x) { return std::cos(x); }
double tangent(double x) { return std::tan(x); }

void cmdSin(EngineState& s) { trigonometry(s, "sinの第一引数は数字変数です。", sine); }
void cmdCos(EngineState& s) { trigonometry(s, "cosの第一引数は数字変数です。", cosine); }
void cmdTan(EngineState& s) { trigonometry(s, "tanの第一引数は数字変数です。", tangent); }

const CommandSpec kMathCommands[] = {
    {"rnd", cmdRnd}, {"rnd2", cmdRnd2}, {"sin", cmdSin}, {"cos", cmdCos}, {"tan", cmdTan},
};

}  // namespace

std::int32_t scaledTrigonometry(double (*f)(double), std::int32_t degrees) {
    // The sine of 30 degrees gives 500. For the tangent of 90 the rounded pi lands just past the
    // pole, so the value is about -4.3e10 and is held at -2147483648.
    double value = std::round(f(degrees * 3.1415927 / 180) * 1000);
    constexpr double kLow = std::numeric_limits<std::int32_t>::min();
    constexpr double kHigh = std::numeric_limits<std::int32_t>::max();
    // NaN fails both comparisons below and would reach the cast, which is undefined for it.
    if (std::isnan(value)) return 0;
    if (value <= kLow) return std::numeric_limits<std::int32_t>::min();
    if (value >= kHigh) return std::numeric_limits<std::int32_t>::max();
    return static_cast<std::int32_t>(value);
}

CommandList mathCommands() { return kMathCommands; }
