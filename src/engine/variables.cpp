/*
 * Carries out the script's variable operations: resetting and limiting values, resolving array
 * elements, and running the six commands in the table at the end. A command parses its target into
 * a Destination or ArrayReference first, and the store and load functions then act on it. Arrays
 * live in one vector, with a map from array number to position that must change together with it.
 * Index checks report through scriptError, and the code after each such call relies on it not
 * returning.
 */
#include "engine/variables.h"

#include "engine/engine_state.h"
#include "engine/readers.h"
#include "engine/script_error.h"

// Arrays and their index are cleared together, since the index holds positions in the vector.
// Variable values and globalsOn are left as they are.
void VariableStore::resetPerRun() {
    lowerLimits.fill(-1);
    upperLimits.fill(-1);
    anyLimit = false;
    aliases.numeric.clear();
    aliases.strings.clear();
    arrays.clear();
    arrayIndex.clear();
}

// A border of 0 or less clears nothing, and one above kVariableCount clears everything.
void VariableStore::clearGameVariables(int border) {
    for (int i = 0; i < border && i < kVariableCount; ++i) {
        numbers[i] = 0;
        strings[i].clear();
    }
}

// The pointer leads into the arrays vector, so it holds only until the next declaration, which may
// move the records.
ArrayRecord* VariableStore::findArray(std::int32_t number) {
    auto it = arrayIndex.find(number);
    return it == arrayIndex.end() ? nullptr : &arrays[it->second];
}

// An upper limit of -1 switches off the variable's lower limit too. The lower limit is applied
// last and so wins when the two cross: with limits 10 to 5, a value of 7 becomes 5 and then 10.
void clampAll(VariableStore& v) {
    if (!v.anyLimit) return;
    for (int i = 0; i < kVariableCount; ++i) {
        if (v.upperLimits[i] == -1) continue;
        if (v.numbers[i] > v.upperLimits[i]) v.numbers[i] = v.upperLimits[i];
        if (v.numbers[i] < v.lowerLimits[i]) v.numbers[i] = v.lowerLimits[i];
    }
}

// Callers index the variable arrays with the result and check nothing further.
int checkedNumericIndex(std::int32_t number) {
    if (number < 0 || number >= kVariableCount) scriptError("エラー", "変数番号が範囲外をさしています。");
    return number;
}

int checkedStringIndex(std::int32_t number) {
    if (number < 0 || number >= kVariableCount) scriptError("エラー", "文字列変数番号が範囲外です。");
    return number;
}

// Without brackets the index list stays empty, which movl needs to name a one-dimensional array.
// The cursor ends just behind the last ']', and a further '[' must follow that directly. A 21st
// index is refused.
ArrayReference readArrayReference(EngineState& s) {
    ArrayReference ref;
    ref.number = readNumericTerm(s);
    skipBlanks(s);
    while (s.script.current() == '[') {
        ++s.script.cursor;
        ref.indices.push_back(readIntegerExpression(s));
        skipBlanks(s);
        if (s.script.current() != ']') scriptError("エラー", "配列変数指定が間違っています。");
        ++s.script.cursor;
        if (ref.indices.size() > kMaxArrayDimensions) scriptError("エラー", "配列変数指定が間違っています。");
    }
    return ref;
}

namespace {

// Reads one maximum per index, so the caller must have matched the counts first, as declaredArray
// does.
size_t elementPosition(const ArrayRecord& array, const std::vector<std::int32_t>& indices) {
    size_t position = 0;
    for (size_t k = 0; k < indices.size(); ++k) {
        std::int32_t index = indices[k];
        if (index < 0) scriptError("エラー", "配列の添字指定が間違っています。");
        // The declared maximum is itself a valid index, so a dimension has maximum + 1 places.
        if (index > array.maxima[k])
            scriptError("エラー", formatMessage("配列の添字が宣言された範囲を超えています（第%d次元 最大値%d 指定値%d）",
                                               static_cast<int>(k + 1), array.maxima[k], index));
        // The last index moves fastest. With maxima 2 and 3, the indices [1][2] give 1 and then 1
        // * 4 + 2 = 6, out of 12 elements.
        position = position * (static_cast<size_t>(array.maxima[k]) + 1) + static_cast<size_t>(index);
    }
    return position;
}

// The expected count is passed separately because movl leaves out the last index and so expects
// one more than it has read.
ArrayRecord& declaredArray(EngineState& s, const ArrayReference& ref, size_t expectedIndices) {
    ArrayRecord* array = s.variables.findArray(ref.number);
    if (!array) scriptError("エラー", "未宣言の配列変数を使いました。");
    if (expectedIndices != array->maxima.size()) scriptError("エラー", "配列の添字指定が間違っています。");
    return *array;
}

}  // namespace

// The reference points into the array's own storage, so use it before anything can declare another
// array.
std::int32_t& arrayElement(EngineState& s, const ArrayReference& ref) {
    ArrayRecord& array = declaredArray(s, ref, ref.indices.size());
    return array.elements[elementPosition(array, ref.indices)];
}

// Variable numbers are range-checked here, which lets the store and load functions index directly.
// An array reference is only parsed; its declaration and indices are checked when the element is
// used.
Destination readDestination(EngineState& s, std::string_view caption, std::string_view message) {
    skipBlanks(s);
    Destination d;
    char c = s.script.current();
    if (c == '%') {
        ++s.script.cursor;
        d.kind = Destination::Kind::Number;
        d.variable = checkedNumericIndex(readNumericTerm(s));
    } else if (c == '$') {
        ++s.script.cursor;
        d.kind = Destination::Kind::String;
        d.variable = checkedStringIndex(readNumericTerm(s));
    } else if (c == '?') {
        ++s.script.cursor;
        d.kind = Destination::Kind::ArrayElement;
        d.element = readArrayReference(s);
    } else {
        scriptError(caption, message);
    }
    return d;
}

void storeNumber(EngineState& s, const Destination& d, std::int32_t value) {
    if (d.kind == Destination::Kind::Number)
        s.variables.numbers[d.variable] = value;
    else if (d.kind == Destination::Kind::ArrayElement)
        arrayElement(s, d.element) = value;
    else
        s.variables.strings[d.variable] = std::to_string(value);
}

// For a numeric destination the leading decimal number counts: "12abc" stores 12, and text without
// one stores 0.
void storeString(EngineState& s, const Destination& d, std::string value) {
    if (d.kind == Destination::Kind::String)
        s.variables.strings[d.variable] = std::move(value);
    else
        storeNumber(s, d, static_cast<std::int32_t>(std::strtol(value.c_str(), nullptr, 10)));
}

// A string variable is converted by the same rule as in storeString.
std::int32_t loadNumber(EngineState& s, const Destination& d) {
    if (d.kind == Destination::Kind::Number) return s.variables.numbers[d.variable];
    if (d.kind == Destination::Kind::ArrayElement) return arrayElement(s, d.element);
    return static_cast<std::int32_t>(std::strtol(s.variables.strings[d.variable].c_str(), nullptr, 10));
}

namespace {

void cmdDim(EngineState& s) {
    skipBlanks(s);
    if (s.script.current() != '?') scriptError("エラー", "Dim文の第一引数は~数字です。");
    ++s.script.cursor;
    ArrayReference ref = readArrayReference(s);
    auto& v = s.variables;
    if (v.findArray(ref.number)) scriptError("エラー", "配列変数の二重宣言です。");
    if (static_cast<int>(v.arrays.size()) >= kMaxArrays) scriptError("エラー", "配列変数が多すぎます。");
    // The 64-bit product is checked after every factor. It is at most 2^24 before a multiplication
    // and a factor is at most 2^31, so it cannot overflow. Maxima 2 and 3 give 12 elements; no
    // brackets give one.
    std::int64_t count = 1;
    for (std::int32_t maximum : ref.indices) {
        if (maximum < 0) scriptError("エラー", "配列変数指定が間違っています。");
        count *= static_cast<std::int64_t>(maximum) + 1;
        if (count > kMaxArrayElements) scriptError("エラー", "配列変数指定が間違っています。");
    }
    ArrayRecord array;
    array.number = ref.number;
    array.maxima = std::move(ref.indices);
    array.elements.assign(static_cast<size_t>(count), 0);
    // The index entry comes first because the present size is the position the record is about to
    // take, and the number must be read before the record is moved.
    v.arrayIndex.emplace(array.number, v.arrays.size());
    v.arrays.push_back(std::move(array));
}

// Only records the limits; the variable keeps its value until clampAll runs. An upper limit of -1
// removes the limit again.
void cmdIntlimit(EngineState& s) {
    int number = checkedNumericIndex(readNumericTerm(s));
    readComma(s);
    std::int32_t lower = readIntegerExpression(s);
    readComma(s);
    std::int32_t upper = readIntegerExpression(s);
    s.variables.lowerLimits[number] = lower;
    s.variables.upperLimits[number] = upper;
    s.variables.anyLimit = true;
}

void cmdNumalias(EngineState& s) {
    std::string name = readCommandName(s);
    readComma(s);
    std::int32_t value = readIntegerExpression(s);
    auto& table = s.variables.aliases.numeric;
    if (static_cast<int>(table.list.size()) >= kMaxAliases) scriptError("エラー", "数字エイリアスが多すぎます。");
    if (table.find(name))
        scriptError("エラー", formatMessage("数字エイリアス%sが二重定義されています。", fromScript(name).c_str()));
    // The list size is taken before appending, so it is the new entry's position. The name is
    // copied into the index first because the next line moves it away.
    table.index.emplace(name, table.list.size());
    table.list.emplace_back(std::move(name), value);
}

// Works as cmdNumalias does but on a table of its own, so one name may be both a numeric and a
// string alias.
void cmdStralias(EngineState& s) {
    std::string name = readCommandName(s);
    readComma(s);
    std::string value = readStringExpression(s);
    auto& table = s.variables.aliases.strings;
    if (static_cast<int>(table.list.size()) >= kMaxAliases) scriptError("エラー", "文字列エイリアスが多すぎます。");
    if (table.find(name))
        scriptError("エラー", formatMessage("文字列エイリアス%sが二重定義されています。", fromScript(name).c_str()));
    table.index.emplace(name, table.list.size());
    table.list.emplace_back(std::move(name), std::move(value));
}

void cmdGlobalon(EngineState& s) { s.variables.globalsOn = true; }

void cmdMovl(EngineState& s) {
    skipBlanks(s);
    if (s.script.current() != '?') scriptError("エラー", "movlの第一引数は?数字です。");
    ++s.script.cursor;
    ArrayReference ref = readArrayReference(s);
    // Asking for one more index than was read also ensures at least one dimension, which
    // maxima.back() below needs.
    ArrayRecord& array = declaredArray(s, ref, ref.indices.size() + 1);
    ref.indices.push_back(0);
    size_t rowStart = elementPosition(array, ref.indices);
    std::int32_t rowLength = array.maxima.back() + 1;
    // The row must be filled completely. With maxima 2 and 3, movl on [1] reads four values into
    // elements 4 to 7. Each is stored before the next is read, so a later expression already sees
    // it.
    for (std::int32_t i = 0; i < rowLength; ++i) {
        readComma(s);
        std::int32_t value = readIntegerExpression(s);
        // The array table may not move while reading, but re-find to be safe.
        s.variables.findArray(ref.number)->elements[rowStart + static_cast<size_t>(i)] = value;
    }
}

const CommandSpec kVariableCommands[] = {
    {"movl", cmdMovl},         {"dim", cmdDim},           {"intlimit", cmdIntlimit},
    {"stralias", cmdStralias}, {"numalias", cmdNumalias}, {"globalon", cmdGlobalon},
};

}  // namespace

CommandList variableCommands() { return kVariableCommands; }
