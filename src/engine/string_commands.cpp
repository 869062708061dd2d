// String commands.  Lengths and positions count bytes, as the script's
// strings are Shift-JIS bytes; `split` alone walks whole characters, so that
// the second byte of a two-byte character never counts as a delimiter.
#include "engine/string_commands.h"

#include <algorithm>
#include <string>
#include <vector>

#include "engine/command_arguments.h"
#include "engine/engine_state.h"
#include "engine/readers.h"
#include "engine/script_error.h"
#include "engine/string_conversions.h"
#include "platform/text_encoding.h"

namespace {

void cmdLen(EngineState& s) {
    int variable = readNumberVariable(s, "lenの第一引数は数字変数です。");
    readComma(s);
    s.variables.numbers[variable] = static_cast<std::int32_t>(readStringExpression(s).size());
}

// A negative start counts from the first byte instead of reaching before it.
std::string byteRange(const std::string& text, std::int32_t start, std::int32_t count) {
    size_t from = static_cast<size_t>(std::max(start, 0));
    if (count <= 0 || from >= text.size()) return std::string();
    return text.substr(from, static_cast<size_t>(count));
}

void cmdMid(EngineState& s) {
    int variable = readStringVariable(s, "midの第一引数は文字変数です。");
    readComma(s);
    std::string text = readStringExpression(s);
    readComma(s);
    std::int32_t start = readIntegerExpression(s);
    readComma(s);
    std::int32_t count = readIntegerExpression(s);
    s.variables.strings[variable] = byteRange(text, start, count);
}

void cmdItoa(EngineState& s) {
    int variable = readStringVariable(s, "itoaの第一引数は文字変数です。");
    readComma(s);
    s.variables.strings[variable] = std::to_string(readIntegerExpression(s));
}

void cmdItoa2(EngineState& s) {
    int variable = readStringVariable(s, "itoaの第一引数は文字変数です。");
    readComma(s);
    s.variables.strings[variable] = fullWidthDecimal(readIntegerExpression(s));
}

void cmdAtoi(EngineState& s) {
    int variable = readNumberVariable(s, "atoiの第一引数は数字変数です。");
    readComma(s);
    s.variables.numbers[variable] = atoiLike(readStringExpression(s));
}

std::vector<std::string> splitAt(std::string_view source, char delimiter) {
    std::vector<std::string> fields(1);
    for (size_t i = 0; i < source.size(); ++i) {
        char c = source[i];
        if (platform::isSjisLeadByte(static_cast<unsigned char>(c)) && i + 1 < source.size()) {
            fields.back() += source.substr(i, 2);
            ++i;
        } else if (c == delimiter) {
            fields.emplace_back();
        } else {
            fields.back() += c;
        }
    }
    return fields;
}

// The source, the delimiter, and (for splitnum) an expression that is read
// and has no effect; then the destinations, one field each.
void splitInto(EngineState& s, bool withUnusedExpression) {
    std::string source = readStringExpression(s);
    readComma(s);
    std::string delimiter = readStringExpression(s);
    if (delimiter.size() != 1) scriptError("エラー", "splitの分割文字は一文字です");
    if (withUnusedExpression) {
        readComma(s);
        readIntegerExpression(s);
    }
    std::vector<std::string> fields = splitAt(source, delimiter[0]);
    size_t next = 0;
    readComma(s);
    do {
        FieldVariable variable =
            readFieldVariable(s, "エラー", "splitに指定できるのは数字変数か文字変数です（配列は現在のところ不可）");
        storeField(s, variable, next < fields.size() ? std::string_view(fields[next]) : std::string_view());
        ++next;
    } while (readOptionalComma(s));
}

void cmdSplit(EngineState& s) { splitInto(s, false); }
void cmdSplitnum(EngineState& s) { splitInto(s, true); }

const CommandSpec kStringCommands[] = {
    {"len", cmdLen},   {"mid", cmdMid},     {"itoa", cmdItoa},         {"itoa2", cmdItoa2},
    {"atoi", cmdAtoi}, {"split", cmdSplit}, {"splitnum", cmdSplitnum},
};

}  // namespace

CommandList stringCommands() { return kStringCommands; }
