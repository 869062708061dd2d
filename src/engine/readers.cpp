/*
 * Reads the script's terms by recursive descent at one shared cursor: the byte at the cursor picks
 * the reader, which moves the cursor past what it took. String and number readers call one
 * another, so the index of a variable may itself be a variable, and NestingGuard bounds the shapes
 * that can contain themselves. Malformed input ends in scriptError. While the debug window is
 * open, the values of variables, array elements, brackets and numeric aliases are traced as they
 * are read.
 */
#include "engine/readers.h"

#include <algorithm>
#include <cctype>

#include "engine/engine_state.h"
#include "engine/nesting_guard.h"
#include "engine/script_error.h"
#include "resources/debug_trace.h"

namespace {

constexpr int kMaxNumberDigits = 18;

char at(EngineState& s) { return s.script.current(); }
void step(EngineState& s, int n = 1) { s.script.cursor += n; }

char asciiLower(char c) { return (c >= 'A' && c <= 'Z') ? static_cast<char>(c + ('a' - 'A')) : c; }

// ASCII letters only, as the "C" locale's tolower sees them.
bool isNameStart(char c) {
    // Setting bit 0x20 turns 'A' (0x41) into 'a' (0x61) and leaves lower-case letters alone; '@'
    // becomes 0x60, just below the range.
    const char lower = static_cast<char>(c | 0x20);
    return (lower >= 'a' && lower <= 'z') || c == '_';
}
bool isNameByte(char c) { return isNameStart(c) || (c >= '0' && c <= '9'); }

// The cast is needed because isxdigit is undefined for a negative char.
bool isHexDigit(char c) { return std::isxdigit(static_cast<unsigned char>(c)) != 0; }

void checkLength(const std::string& text) {
    if (text.size() > kMaxStringBytes) scriptError("エラー", "文字列が長すぎます。");
}

// There is no escape: the first '"' after the opening one ends the text.
std::string readLiteral(EngineState& s) {
    step(s);  // the opening quote
    std::string text;
    for (;;) {
        char c = at(s);
        if (c == '"') break;
        // The end of the text counts as the line end it stands for.
        if (c == '\n' || c == '\0') scriptError("構文エラー", "文字列中に改行が有ります。");
        text += c;
        step(s);
        if (text.size() > kMaxStringBytes)
            scriptError("構文エラー", formatMessage("文字列が長すぎます。:%s", fromScript(text).c_str()));
    }
    step(s);
    skipBlanks(s);
    return text;
}

std::string readStringVariable(EngineState& s) {
    step(s);
    // No guard is held here, because the nested shapes of the index take their own.
    int number = checkedStringIndex(readNumericTerm(s));
    skipBlanks(s);
    const std::string& text = s.variables.strings[number];
    if (s.debug.windowOpen) traceStringVariable(s, number, text);
    return text;
}

void expectClosing(EngineState& s, char closing) {
    if (at(s) != closing)
        scriptError("エラー", "ファイル文字列指定は(\"ファイル名\")という形式です。");
    step(s);
}

// (file)A B and [label]A B: A when the file or label is in its log, else B.
std::string readLogChoice(EngineState& s, bool byFile) {
    NestingGuard level(s);
    step(s);
    std::string key = byFile ? readStringTerm(s) : readLabel(s);
    expectClosing(s, byFile ? ')' : ']');
    // Both texts are read whichever is chosen, so the cursor always ends behind the second one.
    std::string inLog = readStringTerm(s);
    std::string notInLog = readStringTerm(s);
    const auto& hook = byFile ? s.hooks.fileInLog : s.hooks.labelInLog;
    // Without an installed hook nothing counts as logged, and the second text is the result.
    bool found = hook && hook(s, key);
    return found ? inLog : notInLog;
}

std::string readStringAlias(EngineState& s) {
    std::string name = readCommandName(s);
    const std::string* text = s.variables.aliases.strings.find(name);
    if (!text) scriptError("構文エラー", "文字列が来るべきところに文字列がありません。");
    return *text;
}

std::int32_t readNumericVariable(EngineState& s) {
    // References can chain: "%%5" reads variable 5 and uses its value as the index of the outer
    // one, two levels deep.
    NestingGuard level(s);
    step(s);
    int number = checkedNumericIndex(readNumericTerm(s));
    skipBlanks(s);
    const std::int32_t value = s.variables.numbers[number];
    if (s.debug.windowOpen) traceNumericVariable(s, number, value);
    return value;
}

std::int32_t readBracketed(EngineState& s) {
    NestingGuard level(s);
    step(s);
    std::int32_t value = readIntegerExpression(s);
    if (at(s) != ']') scriptError("エラー", "数値の記述に間違いがあります");
    step(s);
    if (s.debug.windowOpen) traceBracket(s, value);
    // The cursor stands right behind the ']'; blanks after it are not skipped here.
    return value;
}

// Up to 18 digits, read as atoi would, times the sign.  A value beyond 32 bits
// saturates before the sign is applied.
std::int32_t readLiteralNumber(EngineState& s) {
    std::int64_t sign = 1;
    if (at(s) == '-') {
        sign = -1;
        step(s);
    } else if (at(s) == '+') {
        step(s);
    }
    // Taken after the sign, so the sign does not count towards the 18 digits, while leading zeros
    // do.
    const int first = s.script.cursor;
    std::int64_t magnitude = 0;
    while (at(s) >= '0' && at(s) <= '9') {
        // Held at 2147483647 after each digit, so "-3000000000" gives -2147483647. The 64-bit type
        // leaves room for the multiplication before the limit is applied.
        magnitude = std::min<std::int64_t>(magnitude * 10 + (at(s) - '0'), INT32_MAX);
        step(s);
        if (s.script.cursor - first > kMaxNumberDigits) {
            std::string digits(s.script.buffer.data() + first, static_cast<size_t>(s.script.cursor - first));
            scriptError("構文エラー", formatMessage("数字が長すぎます。:%s", digits.c_str()));
        }
    }
    skipBlanks(s);
    return static_cast<std::int32_t>(magnitude * sign);
}

std::int32_t readNumericAlias(EngineState& s) {
    // The name comes back in lower case, so aliases are looked up in that form.
    std::string name = readCommandName(s);
    const std::int32_t* value = s.variables.aliases.numeric.find(name);
    if (!value) scriptError("構文エラー", "数字がくるべきところに数字がありません。");
    if (s.debug.windowOpen) traceAlias(s, name, *value);
    return *value;
}

}  // namespace

void skipBlanks(EngineState& s) {
    while (at(s) == ' ' || at(s) == '\t') step(s);
}

char skipWhitespace(EngineState& s) {
    while (at(s) == ' ' || at(s) == '\t' || at(s) == '\n') step(s);
    return at(s);
}

void readComma(EngineState& s) {
    skipBlanks(s);
    if (at(s) != ',') scriptError("構文エラー", "コンマが必要なところにコンマが有りません。");
    step(s);
    skipBlanks(s);
}

// The blanks are skipped even when there is no comma, so false can still mean that the cursor
// moved.
bool readOptionalComma(EngineState& s) {
    skipBlanks(s);
    if (at(s) != ',') return false;
    step(s);
    skipBlanks(s);
    return true;
}

// Only the byte is left unread; the blanks before it are consumed.
char peekAfterBlanks(EngineState& s) {
    skipBlanks(s);
    return at(s);
}

// The name's extent is found first and the name made in one piece: this runs
// for every command the statement loop meets.  The text ends in a NUL, which
// is no name byte, so the scan stays inside the buffer.
std::string readCommandName(EngineState& s) {
    skipBlanks(s);
    ScriptState& script = s.script;
    if (script.cursor < 0 || script.cursor >= script.capacity()) return std::string();
    const char* const start = script.buffer.data() + script.cursor;
    const char* end = start;
    if (isNameStart(*end)) {
        // One byte more than a name may have: enough to notice that it is too long without
        // scanning the rest of it.
        const char* const limit = start + kMaxNameBytes + 1;
        ++end;
        while (end < limit && isNameByte(*end)) ++end;
    }
    std::string name(start, end);
    for (char& c : name) c = asciiLower(c);
    if (name.size() > kMaxNameBytes)
        scriptError("命令エラー", formatMessage("長すぎるトークンです:%s", name.c_str()));
    // When no name starts here, end equals start: the result is empty and only blanks were passed.
    // Callers can then look at the byte itself.
    script.cursor += static_cast<int>(end - start);
    skipBlanks(s);
    return name;
}

std::string readLabel(EngineState& s) {
    skipBlanks(s);
    char c = at(s);
    if (c == '"' || c == '$') {
        std::string text = readStringExpression(s);
        if (text.empty() || text[0] != '*')
            scriptError("実行時エラー",
                        "ラベル名を指定すべきところで文字列が代わりに指定されましたが、文字列の先頭が*ではありません。");
        // A label given as text keeps its letter case, unlike the '*' form, which readCommandName
        // lower-cases; jumpToLabel folds the case when it looks the name up.
        return text.substr(1);
    }
    if (c == '*') {
        step(s);
        return readCommandName(s);
    }
    scriptError("構文エラー", "ラベル名が来るべきところにラベル名が来ませんでした。");
}

std::uint32_t readColor(EngineState& s) {
    std::string digits;
    if (at(s) == '#') {
        for (int i = 1; i <= 6; ++i) {
            // The six digits are looked at ahead of the cursor, which moves past them and the '#'
            // only when all are valid.
            char c = s.script.at(s.script.cursor + i);
            if (!isHexDigit(c)) scriptError("構文エラー", "カラー指定が間違っています。HTMLと同じ形式（例：#75fe1b）で指定してください。");
            digits += c;
        }
        step(s, 7);
    } else {
        std::string text = readStringExpression(s);
        // A text shorter than seven bytes leaves digits empty, which the size test below turns
        // into the colour error.
        digits = text.size() >= 7 ? text.substr(1, 6) : std::string();
    }
    if (digits.size() != 6) scriptError("構文エラー", "カラー指定が間違っています。HTMLと同じ形式（例：#75fe1b）で指定してください。");
    // Checked before converting, since stoul stops at a byte that is no digit and throws when
    // there is none at all. "#75fe1b" gives 0x75FE1B.
    for (char c : digits)
        if (!isHexDigit(c)) scriptError("構文エラー", "カラー指定が間違っています。HTMLと同じ形式（例：#75fe1b）で指定してください。");
    return static_cast<std::uint32_t>(std::stoul(digits, nullptr, 16));
}

std::string readStringTerm(EngineState& s) {
    skipBlanks(s);
    switch (at(s)) {
        case '"': return readLiteral(s);
        case '$': return readStringVariable(s);
        case '(': return readLogChoice(s, true);
        case '[': return readLogChoice(s, false);
        default: return readStringAlias(s);
    }
}

std::string readStringExpression(EngineState& s) {
    std::string result = readStringTerm(s);
    while (at(s) == '+') {
        step(s);
        // A literal was measured while it was read, but a text from a variable or an alias was
        // not.
        checkLength(result);
        std::string more = readStringTerm(s);
        // Checked before joining, so the result never grows past the limit.
        if (result.size() + more.size() > kMaxStringBytes) scriptError("エラー", "文字列が長すぎます。");
        result += more;
    }
    return result;
}

std::int32_t readNumericTerm(EngineState& s) {
    skipBlanks(s);
    char c = at(s);
    if (c == '%') return readNumericVariable(s);
    if (c == '?') {
        // Held while the whole reference is read, so array references inside the indexes count as
        // deeper levels.
        NestingGuard level(s);
        step(s);
        ArrayReference ref = readArrayReference(s);
        const std::int32_t value = arrayElement(s, ref);
        if (s.debug.windowOpen) traceArrayElement(s, ref.number, value);
        return value;
    }
    if (c == '[') return readBracketed(s);
    // A sign belongs to the literal here; it is taken even when no digit follows, and the value is
    // then 0.
    if ((c >= '0' && c <= '9') || c == '+' || c == '-') return readLiteralNumber(s);
    return readNumericAlias(s);
}
