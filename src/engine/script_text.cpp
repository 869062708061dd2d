#include "engine/script_text.h"

#include <algorithm>
#include <cstdlib>
#include <cstring>
#include <optional>
#include <string_view>
#include <unordered_map>

#include "engine/byte_scan.h"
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
    script.buffer.resize(sourceSize + kSlack);  // not zeroed: finish() clears what the text leaves
    script.externalCommandOffset = static_cast<int>(sourceSize) + kExternalCommandGap;
    script.length = 0;
    script.cursor = 0;
    script.externalCommandSavedCursor = 0;
    script.starCandidates.clear();
    script.starCandidatesKnown = false;
    script.firstNulOffset = -1;
}

// Text-mode reading: CR LF becomes LF.  Copies the LENGTH bytes at IN to
// OUT, block by block.  A block with CRs to drop is copied in pieces, each
// stored as a whole block from the byte after the last dropped CR, so the
// next store covers what a piece leaves behind.  Stores may run up to a block
// past the end of what is written: OUT needs that room, and the caller clears
// it.  Returns the length written.
//
// On the way, the offset (from OUT_OFFSET on) of every '*' that follows a
// blank or a line feed, or begins a block, goes to STARS: every '*' that can
// start a line is among them, and the label scan need not read the text again.
// The offset of the first NUL byte is noted as well.
struct FoldFindings {
    std::vector<int>& stars;
    int& firstNul;
};

size_t foldCrLf(char* out, const char* in, size_t length, int outOffset, FoldFindings found) {
    char* const start = out;
    const char* const end = in + length;
    auto offsetOf = [&](const char* at) { return outOffset + static_cast<int>(at - start); };
    // Kept in a local: the stores through OUT could alias it.
    int firstNul = found.firstNul;
    while (static_cast<size_t>(end - in) > 2 * kScanBlock) {
        // Every mask is taken and the common cases run without a branch on
        // the bytes: a block holds at most one line end or one '*' as often
        // as not, and a guess about which would be wrong half the time.
        const ScanBlock block(in);
        const std::uint32_t lineFeedMask = block.mask('\n');
        const std::uint32_t lineFeeds = lineFeedMask >> 1 | static_cast<std::uint32_t>(in[kScanBlock] == '\n') << 31;
        std::uint32_t drops = block.mask('\r') & lineFeeds;
        auto outputOffset = [&](int at) { return offsetOf(out) + at - __builtin_popcount(drops & ((1u << at) - 1)); };
        const std::uint32_t afterSpace = (block.mask(' ') | block.mask('\t') | lineFeedMask) << 1 | 1u;
        for (std::uint32_t stars = block.mask('*') & afterSpace; stars != 0; stars &= stars - 1)
            found.stars.push_back(outputOffset(lowestBit(stars)));
        if (firstNul < 0 && block.anyZero()) firstNul = outputOffset(lowestBit(block.mask('\0')));
        // The piece up to the first dropped CR (the whole block when none),
        // the pieces between further ones, and the piece after the last.
        const int first = __builtin_ctzll(drops | (1ull << kScanBlock));
        block.store(out);
        out += first;
        int piece = first + 1;
        for (drops &= drops - 1; drops != 0; drops &= drops - 1) {
            const int dropped = lowestBit(drops);
            ScanBlock(in + piece).store(out);
            out += dropped - piece;
            piece = dropped + 1;
        }
        ScanBlock(in + std::min(piece, static_cast<int>(kScanBlock))).store(out);
        out += std::max(0, static_cast<int>(kScanBlock) - piece);
        in += kScanBlock;
    }
    for (; in < end; ++in) {
        if (*in == '\r' && in + 1 < end && in[1] == '\n') continue;
        if (*in == '*') found.stars.push_back(offsetOf(out));
        if (*in == '\0' && firstNul < 0) firstNul = offsetOf(out);
        *out++ = *in;
    }
    found.firstNul = firstNul;
    return static_cast<size_t>(out - start);
}

FoldFindings findings(ScriptState& script) { return {script.starCandidates, script.firstNulOffset}; }

// Bytes read from a file in text mode go through a small block that stays in
// the cache and are folded from there into the script.
constexpr size_t kReadBlock = 64 * 1024;

// Reads the file at PATH into the buffer in text mode (a Ctrl-Z ends the
// text), at most BUDGET bytes; returns the bytes read, the ones after a
// Ctrl-Z included.
size_t appendFileTextMode(ScriptState& script, const std::filesystem::path& path, size_t budget) {
    platform::File file;
    if (!file.open(path, "rb")) return 0;
    std::vector<char> block(kReadBlock + 1);
    size_t got = 0, carried = 0;
    bool stopped = false;
    while (got < budget) {
        const size_t n = file.read(block.data() + carried, std::min(kReadBlock, budget - got));
        if (n == 0) break;
        got += n;
        if (stopped) continue;
        size_t ready = carried + n;
        if (const void* stop = std::memchr(block.data() + carried, 0x1A, n)) {
            ready = static_cast<size_t>(static_cast<const char*>(stop) - block.data());
            stopped = true;
        }
        // A CR at the end of a block waits for the byte after it.
        carried = !stopped && ready > 0 && block[ready - 1] == '\r' ? 1 : 0;
        script.length += static_cast<int>(foldCrLf(script.buffer.data() + script.length, block.data(), ready - carried,
                                                   script.length, findings(script)));
        if (carried) block[0] = '\r';
    }
    if (carried) script.buffer[script.length++] = '\r';
    return got;
}

void appendByte(ScriptState& script, char c) { script.buffer[script.length++] = c; }

// The buffer is zero after the text.
void finish(ScriptState& script) {
    const size_t from = static_cast<size_t>(script.length);
    std::memset(script.buffer.data() + from, 0, script.buffer.size() - from);
}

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
    script.starCandidatesKnown = true;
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
    const void* stop = std::memchr(text.data(), 0x1A, text.size());
    const size_t length = stop ? static_cast<size_t>(static_cast<const char*>(stop) - text.data()) : text.size();
    script.length = static_cast<int>(foldCrLf(script.buffer.data(), text.data(), length, 0, findings(script)));
    script.starCandidatesKnown = true;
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
