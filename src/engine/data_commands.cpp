// Assignment and arithmetic on variables: mov, mov3..mov10, add, sub, mul,
// div, mod, inc, dec, and getret.  Arithmetic wraps at 32 bits; every
// command that stores a number here runs the value limits afterwards.
#include "engine/data_commands.h"

#include <cstdint>
#include <limits>

#include "engine/command_arguments.h"
#include "engine/engine_state.h"
#include "engine/readers.h"
#include "engine/script_error.h"
#include "engine/variables.h"

namespace {

constexpr std::int32_t kMinInt = std::numeric_limits<std::int32_t>::min();

// Keeps the low 32 bits of a 64-bit result: 2147483647 + 1 arrives as 2147483648 and comes back as
// -2147483648.
std::int32_t wrap(std::int64_t value) { return static_cast<std::int32_t>(static_cast<std::uint32_t>(value)); }

// Multiplies as unsigned, where overflow is defined to wrap, since signed overflow is undefined:
// 65536 * 65536 gives 0.
std::int32_t wrappingProduct(std::int32_t a, std::int32_t b) {
    return static_cast<std::int32_t>(static_cast<std::uint32_t>(a) * static_cast<std::uint32_t>(b));
}

// The smallest value divided by -1 does not fit; it wraps to itself.
std::int32_t quotient(std::int32_t a, std::int32_t b) {
    if (b == 0) scriptError("０除算エラー", "０で除算しました。");
    return (a == kMinInt && b == -1) ? kMinInt : a / b;
}

std::int32_t remainder(std::int32_t a, std::int32_t b) {
    if (b == 0) scriptError("０除算エラー", "０で剰余演算しました。");
    // Dividing by -1 leaves no remainder; answering 0 here keeps kMinInt % -1, which is undefined,
    // from being computed. Otherwise the sign follows the dividend: -7 mod 3 is -1.
    return b == -1 ? 0 : a % b;
}

// Takes a value already wrapped to 32 bits; the limits then run over the whole variable store, not
// just this variable.
void storeAndClamp(EngineState& s, int variable, std::int32_t value) {
    s.variables.numbers[variable] = value;
    clampAll(s.variables);
}

void cmdMov(EngineState& s) {
    Destination d = readDestination(s, "構文エラー", "movの第一引数は数字／文字変数／配列です。");
    readComma(s);
    if (d.kind == Destination::Kind::String) {
        storeString(s, d, readStringExpression(s));
        return;
    }
    storeNumber(s, d, readIntegerExpression(s));
    clampAll(s.variables);
}

// movN %v, e1, ..., eN: the values go to v, v+1, ... v+N-1.
template <int Count>
void cmdMovMany(EngineState& s) {
    int first = readNumberVariable(s, formatMessage("mov%dの第一引数は数字変数です。", Count));
    // The last target is first + Count - 1, so mov3 may start at kVariableCount - 3 at the
    // highest. Checking before the loop means that a bad range stores nothing.
    if (first > kVariableCount - Count) scriptError("エラー", "変数番号が範囲外をさしています。");
    for (int i = 0; i < Count; ++i) {
        readComma(s);
        // Each value is stored before the next expression is read, so later expressions see
        // earlier results: mov3 %1,5,%1,%2 leaves 5 in all three. The limits wait until the last
        // value is in.
        s.variables.numbers[first + i] = readIntegerExpression(s);
    }
    clampAll(s.variables);
}

void appendToString(EngineState& s, int variable) {
    std::string& text = s.variables.strings[variable];
    std::string more = readStringExpression(s);
    // The joined length must stay below kMaxStringBytes; a sum equal to it is already an error.
    // The check comes before the append, so the variable keeps its old text when it fails.
    if (text.size() + more.size() >= kMaxStringBytes) scriptError("エラー", "足し合わせた結果の文字列が長すぎます。");
    text += more;
}

void cmdAdd(EngineState& s) {
    FieldVariable variable = readFieldVariable(s, "構文エラー", "addの第一引数は数字／文字変数です。");
    readComma(s);
    if (variable.isString) {
        appendToString(s, variable.number);
        return;
    }
    // One side is widened first, so the addition itself cannot overflow; wrap then brings the sum
    // back to 32 bits.
    std::int64_t sum = static_cast<std::int64_t>(s.variables.numbers[variable.number]) + readIntegerExpression(s);
    storeAndClamp(s, variable.number, wrap(sum));
}

using Operation = std::int32_t (*)(std::int32_t, std::int32_t);

// %v, expr: v = OPERATION(v, expr).
void applyOperation(EngineState& s, std::string_view message, Operation operation) {
    int variable = readNumberVariable(s, message);
    readComma(s);
    // The operand is read in full before the variable is touched, so an error in the expression
    // leaves the old value in place.
    std::int32_t operand = readIntegerExpression(s);
    storeAndClamp(s, variable, operation(s.variables.numbers[variable], operand));
}

void cmdSub(EngineState& s) {
    applyOperation(s, "subの第一引数は数字変数です。",
                   [](std::int32_t a, std::int32_t b) { return wrap(static_cast<std::int64_t>(a) - b); });
}
void cmdMul(EngineState& s) { applyOperation(s, "mulの第一引数は数字変数です。", wrappingProduct); }
void cmdDiv(EngineState& s) { applyOperation(s, "divの第一引数は数字変数です。", quotient); }
void cmdMod(EngineState& s) { applyOperation(s, "modの第一引数は数字変数です。", remainder); }

// Shared by inc and dec. The wrap comes before the limits: inc on 2147483647 hands -2147483648 to
// storeAndClamp.
void step(EngineState& s, std::string_view message, int by) {
    int variable = readNumberVariable(s, message);
    storeAndClamp(s, variable, wrap(static_cast<std::int64_t>(s.variables.numbers[variable]) + by));
}

void cmdInc(EngineState& s) { step(s, "incの引数は数字変数です。", 1); }
void cmdDec(EngineState& s) { step(s, "decの引数は数字変数です。", -1); }

// The kind of the destination picks the result: a string destination gets resultString, a numeric
// one resultCode. Neither is cleared by reading, so getret can fetch both in turn.
void cmdGetret(EngineState& s) {
    Destination d = readDestination(s, "構文エラー", "getretの第一引数は数字／文字変数／配列です。");
    if (d.kind == Destination::Kind::String) {
        storeString(s, d, s.data.resultString);
        return;
    }
    storeNumber(s, d, s.data.resultCode);
    if (d.kind == Destination::Kind::Number) clampAll(s.variables);
}

const CommandSpec kDataCommands[] = {
    {"mov", cmdMov},
    {"mov3", cmdMovMany<3>},
    {"mov4", cmdMovMany<4>},
    {"mov5", cmdMovMany<5>},
    {"mov6", cmdMovMany<6>},
    {"mov7", cmdMovMany<7>},
    {"mov8", cmdMovMany<8>},
    {"mov9", cmdMovMany<9>},
    {"mov10", cmdMovMany<10>},
    {"add", cmdAdd},
    {"sub", cmdSub},
    {"mul", cmdMul},
    {"div", cmdDiv},
    {"mod", cmdMod},
    {"inc", cmdInc},
    {"dec", cmdDec},
    {"getret", cmdGetret},
};

}  // namespace

CommandList dataCommands() { return kDataCommands; }
