// `gettag` reads the tag whose line called the pretextgosub routine.  The
// tag starts at the return offset of the top call frame; reading it moves
// that offset, so that `return` continues behind the tag.
//
// The tag is "[field/field/...]".  The reader never passes the end of the
// tag's line, so a tag without its closing bracket cannot read into the
// next statements.
#include "engine/tag_commands.h"

#include "engine/command_arguments.h"
#include "engine/engine_state.h"
#include "engine/readers.h"
#include "engine/script_error.h"
#include "platform/text_encoding.h"

namespace {

bool endsLine(char c) { return c == '\0' || c == '\n'; }

int skipBlanksAt(const EngineState& s, int position) {
    while (s.script.at(position) == ' ' || s.script.at(position) == '\t') ++position;
    return position;
}

// Passes the blanks, one separator byte and the blanks after it; true when
// the tag ended there (the byte was the closing ']', or the line ends).
bool passSeparator(const EngineState& s, int& position) {
    position = skipBlanksAt(s, position);
    char separator = s.script.at(position);
    if (endsLine(separator)) return true;
    position = skipBlanksAt(s, position + 1);
    return separator == ']';
}

// A text field runs to '/', ']' or the line end; two-byte characters are
// taken whole, so a second byte that equals ']' does not end it.
std::string readTextField(const EngineState& s, int& position) {
    std::string text;
    for (;;) {
        char c = s.script.at(position);
        if (c == '/' || c == ']' || endsLine(c)) break;
        int length = platform::isSjisLeadByte(static_cast<unsigned char>(c)) && !endsLine(s.script.at(position + 1)) ? 2 : 1;
        if (text.size() + length <= kMaxStringBytes) text.append(s.script.buffer.data() + position, length);
        position += length;
    }
    return text;
}

// A numeric field is a numeric term, read where the field stands.
std::int32_t readNumberField(EngineState& s, int& position) {
    const int commandCursor = s.script.cursor;
    s.script.cursor = position;
    std::int32_t value = readNumericTerm(s);
    position = s.script.cursor;
    s.script.cursor = commandCursor;
    return value;
}

void readField(EngineState& s, const FieldVariable& variable, int& position) {
    if (variable.isString)
        s.variables.strings[variable.number] = readTextField(s, position);
    else
        s.variables.numbers[variable.number] = readNumberField(s, position);
}

// Standing on the closing bracket, `return` is to go on behind it and
// behind the second bracket of a "[[...]]" tag.
int returnOffsetAfter(const EngineState& s, int position) {
    while (s.script.at(position) == ']') ++position;
    return position;
}

void cmdGettag(EngineState& s) {
    auto& stack = s.callStack;
    const bool hasTag = stack.depth > 0 && s.script.at(stack.top()) == '[';
    int position = hasTag ? stack.top() + 1 : 0;
    bool ended = !hasTag;
    bool first = true;
    do {
        FieldVariable variable = readFieldVariable(s, "エラー", "gettag指定が間違っています。");
        if (!ended && !first) ended = passSeparator(s, position);
        first = false;
        if (ended)
            storeField(s, variable, "");
        else
            readField(s, variable, position);
    } while (readOptionalComma(s));
    if (hasTag) stack.items[stack.depth - 1] = returnOffsetAfter(s, position);
}

const CommandSpec kTagCommands[] = {
    {"gettag", cmdGettag},
};

}  // namespace

CommandList tagCommands() { return kTagCommands; }
