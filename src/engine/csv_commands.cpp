// CSV files: one open at a time, read or written field by field.  Fields are
// separated by ',' and records by a line end; there is no quoting.  In the
// scrambled modes "rc" and "wc" every byte of the file is exclusive-ored
// with the key of the "qscript.dat" script.
#include "engine/csv_commands.h"

#include <cstdio>

#include "engine/command_arguments.h"
#include "engine/engine_state.h"
#include "engine/readable_file.h"
#include "engine/readers.h"
#include "engine/script_error.h"
#include "engine/script_keys.h"
#include "engine/variables.h"
#include "platform/text_encoding.h"

namespace {

[[noreturn]] void cannotOpen() { scriptError("エラー", "csvファイルが開けません。"); }

CsvFile& openCsv(EngineState& s) {
    if (!s.data.csv.isOpen()) scriptError("エラー", "csvファイルを開いていません。");
    return s.data.csv;
}

void openForReading(EngineState& s, CsvFile& csv) {
    auto found = findReadableFile(s, csv.name);
    if (!found) cannotOpen();
    if (found->temporaryCopy) csv.temporaryCopy = found->path;
    if (!csv.file.open(found->path, "rb")) {
        if (csv.temporaryCopy) platform::removeFile(*csv.temporaryCopy);
        cannotOpen();
    }
}

void cmdCsvopen(EngineState& s) {
    std::string name = readStringExpression(s);
    readComma(s);
    std::string mode = readStringExpression(s);
    if (s.data.csv.isOpen()) scriptError("エラー", "CSVファイルを二つ同時に開こうとしました。");
    CsvFile csv;
    csv.name = name;
    csv.scrambled = mode == "rc" || mode == "wc";
    csv.writing = !mode.empty() && mode[0] == 'w';
    if (!csv.writing && (mode.empty() || mode[0] != 'r')) cannotOpen();
    if (csv.writing) {
        if (!csv.file.open(platform::resolveForWriting(name), "wb")) cannotOpen();
    } else {
        openForReading(s, csv);
    }
    s.data.csv = std::move(csv);
}

void cmdCsvclose(EngineState& s) { s.data.closeCsv(); }

int nextByte(CsvFile& csv) {
    int c = csv.file.getc();
    if (c == EOF || !csv.scrambled) return c;
    return c ^ kScrambleKeyDat;
}

// The bytes up to the next ',' or line feed (both consumed), carriage
// returns dropped, two-byte characters taken whole.  Nothing when the file
// had no byte left for this field.
std::optional<std::string> readCsvField(CsvFile& csv) {
    std::string field;
    int c = nextByte(csv);
    if (c == EOF) return std::nullopt;
    for (; c != EOF && c != ',' && c != '\n'; c = nextByte(csv)) {
        if (c == '\r') continue;
        field += static_cast<char>(c);
        if (platform::isSjisLeadByte(static_cast<unsigned char>(c))) {
            int second = nextByte(csv);
            if (second == EOF) break;
            field += static_cast<char>(second);
        }
        if (field.size() > kMaxStringBytes) scriptError("エラー", "文字列が長すぎます。");
    }
    return field;
}

// The result code tells whether the file ended before the last field.
void cmdCsvread(EngineState& s) {
    CsvFile& csv = openCsv(s);
    bool complete = true;
    do {
        FieldVariable variable = readFieldVariable(s, "構文エラー", "csvreadの引数は数字変数か文字変数です。");
        auto field = readCsvField(csv);
        complete = complete && field.has_value();
        storeField(s, variable, field.value_or(std::string()));
    } while (readOptionalComma(s));
    s.data.resultCode = complete ? 0 : 1;
}

// No byte left to read; a file open for writing has none.
void cmdCsveof(EngineState& s) {
    int variable = readNumberVariable(s, "csveofの第一引数は数字変数です。");
    CsvFile& csv = openCsv(s);
    s.variables.numbers[variable] = (csv.writing || csv.file.atEnd()) ? 1 : 0;
    clampAll(s.variables);
}

bool startsNumber(char c) { return c == '%' || c == '+' || c == '-' || (c >= '0' && c <= '9'); }

// A number (an integer expression, written in decimal) or a text.
std::string readCsvValue(EngineState& s) {
    char c = peekAfterBlanks(s);
    if (startsNumber(c)) return std::to_string(readIntegerExpression(s));
    if (c == '"' || c == '$') return readStringExpression(s);
    const int start = s.script.cursor;
    std::string name = readCommandName(s);
    s.script.cursor = start;
    if (!name.empty() && s.variables.aliases.numeric.find(name)) return std::to_string(readIntegerExpression(s));
    if (!name.empty() && s.variables.aliases.strings.find(name)) return readStringExpression(s);
    scriptError("エラー", "csvwriteの指定が間違っています。");
}

void cmdCsvwrite(EngineState& s) {
    CsvFile& csv = openCsv(s);
    std::string record = csv.noRecordWritten ? "" : "\r\n";
    record += readCsvValue(s);
    while (readOptionalComma(s)) record += "," + readCsvValue(s);
    csv.noRecordWritten = false;
    if (csv.scrambled)
        for (char& c : record) c = static_cast<char>(c ^ kScrambleKeyDat);
    if (!csv.file.write(record) && !csv.failureReported) {
        csv.failureReported = true;
        s.data.reportWriteFailure("CSV file", csv.name);
    }
}

const CommandSpec kCsvCommands[] = {
    {"csvopen", cmdCsvopen}, {"csvclose", cmdCsvclose}, {"csvread", cmdCsvread},
    {"csveof", cmdCsveof},   {"csvwrite", cmdCsvwrite},
};

}  // namespace

CommandList csvCommands() { return kCsvCommands; }
