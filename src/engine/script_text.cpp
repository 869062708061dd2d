#include "engine/script_text.h"

#include <algorithm>
#include <cstdlib>
#include <cstring>
#include <optional>
#include <string_view>
#include <unordered_map>

#include "engine/script_keys.h"
#include "platform/files.h"

namespace {

constexpr int kNoFileEnd = 0xFFFFFF;
constexpr int kSlack = 2048;               // room after the text
constexpr int kExternalCommandGap = 512;   // the outside-command area starts here past the text

std::string numberedName(int i) { return std::to_string(i) + ".txt"; }

std::string foldedAscii(std::string name) {
    for (char& c : name)
        if (c >= 'A' && c <= 'Z') c = static_cast<char>(c - 'A' + 'a');
    return name;
}

// The script's candidate files are looked up among the game folder's files,
// listed once, instead of asking the disk for each of the 110 names.  Names
// match without regard to letter case, as everywhere.
class ScriptFiles {
public:
    ScriptFiles() {
        for (std::string& name : platform::filesInFolder("."))
            byFoldedName_.emplace(foldedAscii(name), std::move(name));
    }
    std::optional<std::filesystem::path> find(const std::string& name) const {
        auto it = byFoldedName_.find(foldedAscii(name));
        if (it == byFoldedName_.end()) return std::nullopt;
        return std::filesystem::path(it->second);
    }
    bool has(const std::string& name) const { return byFoldedName_.count(foldedAscii(name)) > 0; }

private:
    std::unordered_map<std::string, std::string> byFoldedName_;
};
std::string zeroPaddedName(int i) { return "0" + std::to_string(i) + ".txt"; }

void startBuffer(ScriptState& script, size_t sourceSize) {
    script.buffer.clear();
    script.buffer.resize(sourceSize + kSlack, '\0');
    script.externalCommandOffset = static_cast<int>(sourceSize) + kExternalCommandGap;
    script.length = 0;
    script.cursor = 0;
    script.externalCommandSavedCursor = 0;
}

// Text-mode reading in place: CR LF becomes LF and a Ctrl-Z ends the file.
// Returns the new length of the LENGTH bytes at TEXT.
size_t foldTextMode(char* text, size_t length) {
    if (const void* stop = std::memchr(text, 0x1A, length)) length = static_cast<const char*>(stop) - text;
    const void* firstCr = std::memchr(text, '\r', length);
    if (!firstCr) return length;
    char* out = const_cast<char*>(static_cast<const char*>(firstCr));
    const char* in = out;
    const char* end = text + length;
    while (in < end) {
        // *in is a CR: drop it when a LF follows, then move the run up to the next CR.
        if (!(in + 1 < end && in[1] == '\n')) *out++ = '\r';
        ++in;
        const void* next = std::memchr(in, '\r', static_cast<size_t>(end - in));
        const char* runEnd = next ? static_cast<const char*>(next) : end;
        std::memmove(out, in, static_cast<size_t>(runEnd - in));
        out += runEnd - in;
        in = runEnd;
    }
    return static_cast<size_t>(out - text);
}

// Reads the file at PATH straight into the buffer, at most BUDGET bytes.
size_t appendFileTextMode(ScriptState& script, const std::filesystem::path& path, size_t budget) {
    platform::File file;
    if (!file.open(path, "rb")) return 0;
    char* at = script.buffer.data() + script.length;
    size_t got = file.read(at, budget);
    script.length += static_cast<int>(foldTextMode(at, got));
    return got;
}

void appendByte(ScriptState& script, char c) { script.buffer[script.length++] = c; }

void finish(ScriptState& script) { script.buffer[script.length] = '\0'; }

void loadScrambled(ScriptState& script, const std::filesystem::path& path, unsigned char key) {
    auto data = platform::readFile(path);
    startBuffer(script, data ? data->size() : 0);
    if (data)
        for (unsigned char c : *data) appendByte(script, static_cast<char>(c ^ key));
    appendByte(script, '\n');
    finish(script);
}

std::optional<std::filesystem::path> numberedFile(const ScriptFiles& files, int i) {
    if (auto path = files.find(numberedName(i))) return path;
    if (i < 10) return files.find(zeroPaddedName(i));
    return std::nullopt;
}

size_t numberedSourceSize(const ScriptFiles& files) {
    size_t size = 0;
    auto add = [&](const std::string& name) {
        if (auto path = files.find(name))
            if (auto s = platform::fileSize(*path)) size += *s;
    };
    for (int i = 0; i < kScriptFileCount; ++i) {
        add(numberedName(i));
        if (i < 10) add(zeroPaddedName(i));
    }
    return size;
}

void loadNumbered(ScriptState& script, const ScriptFiles& files) {
    size_t budget = numberedSourceSize(files);
    startBuffer(script, budget);
    script.fromTextFiles = true;
    for (int i = 0; i < kScriptFileCount; ++i) {
        // The sizes were taken before reading; a file that grew meanwhile is cut.
        if (auto path = numberedFile(files, i)) budget -= appendFileTextMode(script, *path, budget);
        script.fileEndTable[i] = script.length;
        appendByte(script, '\n');
    }
    finish(script);
}

bool startsWith(const ScriptState& script, int offset, std::string_view prefix) {
    if (offset + static_cast<int>(prefix.size()) > script.length) return false;
    return std::memcmp(script.buffer.data() + offset, prefix.data(), prefix.size()) == 0;
}

ScriptLoadResult readFirstLine(ScriptState& script) {
    struct Mode { std::string_view tag; int width, height; };
    static constexpr Mode kModes[] = {{";mode800", 800, 600}, {";mode400", 400, 300}, {";mode320", 320, 240}};
    for (const auto& mode : kModes) {
        if (startsWith(script, 0, mode.tag)) {
            script.screenWidth = mode.width;
            script.screenHeight = mode.height;
        }
    }
    const char* number = nullptr;
    if (startsWith(script, 0, ";value"))
        number = script.buffer.data() + 6;
    else if (script.screenWidth != 640 && startsWith(script, 8, ",value"))
        number = script.buffer.data() + 14;
    if (!number) return ScriptLoadResult::Loaded;
    long border = std::strtol(number, nullptr, 10);
    if (border > 4094) return ScriptLoadResult::GlobalBorderTooLarge;
    // A negative border would make every variable global and index below the
    // store; it counts as 0.
    script.globalBorder = static_cast<int>(std::max(0L, border));
    return ScriptLoadResult::Loaded;
}

void clearFileTable(ScriptState& script) {
    script.fileEndTable.fill(0);
    script.fileEndTable[kScriptFileCount - 1] = kNoFileEnd;
    script.fromTextFiles = false;
}

}  // namespace

ScriptLoadResult loadScript(ScriptState& script) {
    clearFileTable(script);
    const ScriptFiles files;
    const bool haveFirstFile = files.has("0.txt") || files.has("00.txt");
    if (!haveFirstFile && files.has("qscript.zat"))
        loadScrambled(script, *files.find("qscript.zat"), kScrambleKeyZat);
    else if (!haveFirstFile && files.has("qscript.dat"))
        loadScrambled(script, *files.find("qscript.dat"), kScrambleKeyDat);
    else
        loadNumbered(script, files);
    return readFirstLine(script);
}

void loadScriptFromText(ScriptState& script, std::string_view text) {
    clearFileTable(script);
    startBuffer(script, text.size());
    script.fromTextFiles = true;
    std::memcpy(script.buffer.data(), text.data(), text.size());
    script.length = static_cast<int>(foldTextMode(script.buffer.data(), text.size()));
    for (int i = 0; i < kScriptFileCount; ++i) {
        script.fileEndTable[i] = script.length;
        appendByte(script, '\n');
    }
    finish(script);
    readFirstLine(script);
}

ScriptPosition positionToFileLine(const ScriptState& script, int position) {
    ScriptPosition result;
    int file = 0, fileStartLines = 0, lines = 0;
    position = std::min(position, script.length);
    for (int q = 0; q < position; ++q) {
        if (file < kScriptFileCount - 1 && q > script.fileEndTable[file]) {
            ++file;
            fileStartLines = lines;
        }
        if (script.buffer[q] == '\n') {
            ++lines;
            result.lastLineFeeds[2] = result.lastLineFeeds[1];
            result.lastLineFeeds[1] = result.lastLineFeeds[0];
            result.lastLineFeeds[0] = q;
        }
    }
    if (!script.fromTextFiles) {
        result.line = lines + 1;
        return result;
    }
    result.line = lines - fileStartLines + 1;
    result.fileName = platform::fileExists(numberedName(file)) || file >= 10 ? numberedName(file) : zeroPaddedName(file);
    return result;
}
