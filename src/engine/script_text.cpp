#include "engine/script_text.h"

#include <algorithm>
#include <cstdlib>
#include <cstring>
#include <string_view>

#include "engine/script_keys.h"
#include "platform/files.h"

namespace {

constexpr int kNoFileEnd = 0xFFFFFF;
constexpr int kSlack = 2048;               // room after the text
constexpr int kExternalCommandGap = 512;   // the outside-command area starts here past the text

std::string numberedName(int i) { return std::to_string(i) + ".txt"; }
std::string zeroPaddedName(int i) { return "0" + std::to_string(i) + ".txt"; }

void startBuffer(ScriptState& script, size_t sourceSize) {
    script.buffer.assign(sourceSize + kSlack, '\0');
    script.externalCommandOffset = static_cast<int>(sourceSize) + kExternalCommandGap;
    script.length = 0;
    script.cursor = 0;
    script.externalCommandSavedCursor = 0;
}

// Appends as a text-mode read delivers the file: CR LF arrives as LF and a
// Ctrl-Z ends the file.
void appendTextMode(ScriptState& script, const platform::Bytes& data) {
    for (size_t i = 0; i < data.size(); ++i) {
        unsigned char c = data[i];
        if (c == 0x1A) break;
        if (c == '\r' && i + 1 < data.size() && data[i + 1] == '\n') continue;
        script.buffer[script.length++] = static_cast<char>(c);
    }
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

std::optional<std::filesystem::path> numberedFile(int i) {
    if (auto path = platform::resolveExisting(numberedName(i)); path && platform::fileExists(numberedName(i)))
        return path;
    if (i < 10 && platform::fileExists(zeroPaddedName(i))) return platform::resolveExisting(zeroPaddedName(i));
    return std::nullopt;
}

size_t numberedSourceSize() {
    size_t size = 0;
    auto add = [&](const std::string& name) {
        if (!platform::fileExists(name)) return;
        if (auto s = platform::fileSize(*platform::resolveExisting(name))) size += *s;
    };
    for (int i = 0; i < kScriptFileCount; ++i) {
        add(numberedName(i));
        if (i < 10) add(zeroPaddedName(i));
    }
    return size;
}

void loadNumbered(ScriptState& script) {
    size_t budget = numberedSourceSize();
    startBuffer(script, budget);
    script.fromTextFiles = true;
    for (int i = 0; i < kScriptFileCount; ++i) {
        if (auto path = numberedFile(i)) {
            if (auto data = platform::readFile(*path)) {
                // The sizes were taken before reading; a file that grew meanwhile is cut.
                if (data->size() > budget) data->resize(budget);
                budget -= data->size();
                appendTextMode(script, *data);
            }
        }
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
    const bool haveFirstFile = platform::fileExists("0.txt") || platform::fileExists("00.txt");
    if (!haveFirstFile && platform::fileExists("qscript.zat"))
        loadScrambled(script, *platform::resolveExisting("qscript.zat"), kScrambleKeyZat);
    else if (!haveFirstFile && platform::fileExists("qscript.dat"))
        loadScrambled(script, *platform::resolveExisting("qscript.dat"), kScrambleKeyDat);
    else
        loadNumbered(script);
    return readFirstLine(script);
}

void loadScriptFromText(ScriptState& script, std::string_view text) {
    clearFileTable(script);
    startBuffer(script, text.size());
    script.fromTextFiles = true;
    platform::Bytes bytes(text.begin(), text.end());
    appendTextMode(script, bytes);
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
