// Whole files and questions about files: names resolve in the game folder
// (files.h), and reading falls back on the archives.
#include "engine/file_commands.h"

#include <system_error>

#include "engine/command_arguments.h"
#include "engine/engine_state.h"
#include "engine/ini_reader.h"
#include "engine/labels.h"
#include "engine/readable_file.h"
#include "engine/readers.h"
#include "engine/save_slots.h"
#include "engine/script_error.h"
#include "platform/files.h"
#include "platform/text_encoding.h"
#include "resources/resource_lookup.h"

namespace {

constexpr std::uint64_t kMaxReadFileBytes = 8191;
// One byte less than the buffer, so that the NUL still fits.
constexpr size_t kIniValueBytes = 255;  // the value buffer holds 256 bytes with its NUL

// The text of a file as a script string: it ends at the first NUL byte.
std::string scriptStringOf(const platform::Bytes& bytes) {
    std::string text(bytes.begin(), bytes.end());
    // Without a NUL, find returns npos and substr keeps the whole text.
    return text.substr(0, text.find('\0'));
}

// A file found nowhere reads as the empty string.
std::string readWholeFile(EngineState& s, const std::string& name) {
    auto file = findReadableFile(s, name);
    if (!file) return std::string();
    auto size = platform::fileSize(file->path);
    std::optional<platform::Bytes> bytes;
    // The size is tested before reading, so an oversized file is never loaded: 8191 bytes are
    // read, 8192 raise the error below.
    if (size && *size <= kMaxReadFileBytes) bytes = platform::readFile(file->path);
    // The temporary copy has to go before the size error is raised, because scriptError does not
    // return and the copy would be left on disk.
    if (file->temporaryCopy) platform::removeFile(file->path);
    if (size && *size > kMaxReadFileBytes) scriptError("エラー", "読み込もうとしているファイルが大きすぎます。");
    return bytes ? scriptStringOf(*bytes) : std::string();
}

void cmdReadfile(EngineState& s) {
    int variable = readStringVariable(s, "readfileの第一引数は文字変数です。");
    readComma(s);
    std::string name = readStringExpression(s);
    s.variables.strings[variable] = readWholeFile(s, name);
}

// Mode "wb" makes an empty file and also empties one that exists.
void cmdFilecreate(EngineState& s) {
    std::string name = readStringExpression(s);
    platform::File file;
    bool ok = file.open(platform::resolveForWriting(name), "wb");
    // close stands on the left so that it runs even when the open failed; a failure of either one
    // is reported.
    ok = file.close() && ok;
    if (!ok) s.data.reportWriteFailure("file", name);
}

void cmdFileremove(EngineState& s) {
    std::string name = readStringExpression(s);
    std::error_code ec;
    // A missing file and a directory are both passed over without an error. The error_code
    // overload keeps is_directory from throwing.
    if (auto path = platform::resolveExisting(name); path && !std::filesystem::is_directory(*path, ec))
        platform::removeFile(*path);
}

// %v, then one more argument that decides v (1 or 0).
template <typename Test>
void answerWithFlag(EngineState& s, std::string_view message, Test test) {
    // The variable and the comma are consumed first, because the test itself reads the next
    // argument from the script. The variable is written only once the test has returned, so an
    // error in that argument leaves it unchanged.
    int variable = readNumberVariable(s, message);
    readComma(s);
    s.variables.numbers[variable] = test() ? 1 : 0;
}

void cmdFileexist(EngineState& s) {
    answerWithFlag(s, "fileexistの第一引数は数字変数です。",
                   [&] { return openResource(s, readStringExpression(s)).has_value(); });
}

void cmdLabelexist(EngineState& s) {
    // The label is lower-cased before the lookup, so the case used in the script does not matter;
    // a negative index means that there is no such label.
    answerWithFlag(s, "labelexistの第一引数は数字変数です。",
                   [&] { return s.labels.find(lowerCased(readLabel(s))) >= 0; });
}

void cmdSavefileexist(EngineState& s) {
    answerWithFlag(s, "savefileexistの第一引数は数字変数です。",
                   [&] { return existingSaveFile(s, readIntegerExpression(s)).has_value(); });
}

// A missing file, an unreadable one and one without a description end alike: the variable becomes
// empty and the result code 1. An empty description that was found still gives 0, so getret can
// tell the two apart.
void cmdGetsavestr(EngineState& s) {
    int variable = readStringVariableByExpression(s, "getsavestrの第一引数は文字変数です。");
    readComma(s);
    std::int32_t slot = readIntegerExpression(s);
    auto file = existingSaveFile(s, slot);
    auto bytes = file ? platform::readFile(*file) : std::nullopt;
    auto description = bytes ? saveFileDescription(*bytes) : std::nullopt;
    s.variables.strings[variable] = description.value_or(std::string());
    s.data.resultCode = description ? 0 : 1;
}

// All four arguments are read before the file is touched, so a syntax error comes up whether or
// not the file exists. A missing file or value stores the empty string.
void cmdGetini(EngineState& s) {
    int variable = readStringVariableByExpression(s, "getiniの第一引数は文字変数です。");
    readComma(s);
    std::string file = readStringExpression(s);
    readComma(s);
    std::string section = readStringExpression(s);
    readComma(s);
    std::string key = readStringExpression(s);
    auto bytes = platform::readNamedFile(file);
    std::optional<std::string> value;
    if (bytes) value = iniValue(scriptStringOf(*bytes), section, key);
    // The cut falls on a character boundary, so a two-byte character that would straddle byte 255
    // is not split in half.
    s.variables.strings[variable] = std::string(platform::cutOnCharBoundary(value.value_or(""), kIniValueBytes));
}

const CommandSpec kFileCommands[] = {
    {"readfile", cmdReadfile},       {"filecreate", cmdFilecreate},   {"fileremove", cmdFileremove},
    {"fileexist", cmdFileexist},     {"labelexist", cmdLabelexist},   {"savefileexist", cmdSavefileexist},
    {"getsavestr", cmdGetsavestr},   {"getini", cmdGetini},
};

}  // namespace

CommandList fileCommands() { return kFileCommands; }
