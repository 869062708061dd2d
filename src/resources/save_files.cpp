/*
 * Decides where save files live and reads and writes the ones that outlast a single game: global
 * variables, read marks, settings and the two name logs. File access goes through readSaveFile and
 * writeSaveFile, which get their paths from the save folder and the fallback switch in the saving
 * state. chooseSaveLocation therefore has to run before them, and the settings have to be read
 * before files that depend on the stored save folder. Settings are taken in two steps, with the
 * raw bytes kept in between.
 */
#include "resources/save_files.h"

#include <algorithm>
#include <cstdio>

#include "engine/engine_state.h"
#include "engine/readers.h"
#include "engine/time_commands.h"
#include "platform/durable_files.h"
#include "platform/sjis_names.h"
#include "resources/default_save_items.h"
#include "resources/save_stream.h"
#include "text/window_menu.h"

namespace fs = std::filesystem;

namespace {

// Only a NUL becomes '"' under this mask, and names hold no NUL, so an
// entry's quotes are never mistaken.
constexpr std::uint8_t kLogMask = 0x22;
// Stands in the file for an auto mode time of 0; writeEnvironment puts it in and decodeEnvironment
// turns it back.
constexpr std::int32_t kAutoTimeZero = 99999;
constexpr size_t kMaxFaceBytes = 255;

bool fallbackInUse(const EngineState& s) { return s.saving.useFallback; }

// In the path functions below, the parameter inSaveFolder hides the function of that name, so they
// join folder and name through this helper.
std::string relativeName(const EngineState& s, std::string_view name, bool useSaveFolder) {
    return useSaveFolder ? inSaveFolder(s.saving.saveFolder, name) : std::string(name);
}

}  // namespace

// The hash covers the whole path, so /games/one/demo and /games/two/demo get different folders
// although both names begin with "demo-".
fs::path fallbackFolderFor(const fs::path& gameFolder) {
    fs::path absolute = fs::absolute(gameFolder).lexically_normal();
    // Normalising keeps a final '/', which leaves the filename empty. Dropping it gives
    // /games/demo/ and /games/demo the same name and the same hash.
    if (absolute.filename().empty()) absolute = absolute.parent_path();  // a trailing '/'
    std::string leaf = absolute.filename().string();
    // The root folder has no name even after that step.
    if (leaf.empty()) leaf = "game";
    return platform::userDataFolder() / "quillorn" / (leaf + "-" + platform::hashText(absolute.string()));
}

// Takes the current directory as the game folder. The path functions rely on the switch set here,
// so it must come before any save file is read or written.
void chooseSaveLocation(EngineState& s) {
    std::error_code ec;
    const fs::path game = fs::current_path(ec);
    s.saving.useFallback = !platform::folderWritable(game);
    if (!s.saving.useFallback) return;
    s.saving.fallbackFolder = fallbackFolderFor(game);
    fs::create_directories(s.saving.fallbackFolder, ec);
}

// The length limit applies before the separator is dropped. One separator at most goes: "sav\\"
// with two becomes "sav\" with one.
std::optional<std::string> normalisedSaveFolder(std::string_view folder) {
    if (folder.size() > kMaxSaveFolderBytes) return std::nullopt;
    // The last character, found by walking from the start: a '\' that is
    // the second byte of a two-byte character is no separator.
    size_t lastStart = std::string_view::npos, lastLength = 0;
    platform::forEachSjisCharacter(folder, [&](size_t at, size_t length) {
        lastStart = at;
        lastLength = length;
    });
    // An empty folder leaves lastStart at npos, and this test keeps it from being used as an
    // index.
    if (lastStart != std::string_view::npos && lastLength == 1 && platform::isNameSeparator(folder[lastStart]))
        folder.remove_suffix(1);
    return std::string(folder);
}

// "sav" and "a.dat" give "sav\a.dat", and so does "sav\" with "a.dat".
std::string inSaveFolder(std::string_view folder, std::string_view name) {
    if (folder.empty()) return std::string(name);
    std::string path(folder);
    // A folder still ending in a separator character (it had two) gets no third.
    size_t lastStart = 0, lastLength = 0;
    platform::forEachSjisCharacter(path, [&](size_t at, size_t length) {
        lastStart = at;
        lastLength = length;
    });
    if (!(lastLength == 1 && platform::isNameSeparator(path[lastStart]))) path += '\\';
    return path + std::string(name);
}

fs::path savePathForWriting(const EngineState& s, std::string_view name, bool inSaveFolder) {
    if (fallbackInUse(s)) {
        const std::string& folder = s.saving.saveFolder;
        // A save folder that begins with a separator is kept even in fallback mode. A relative one
        // is left out of the fallback path, so there the file name alone tells files apart.
        const bool absolute = inSaveFolder && !folder.empty() && platform::isNameSeparator(folder[0]);
        if (!absolute) return s.saving.fallbackFolder / platform::sjisToUtf8(name);
    }
    return platform::resolveForWriting(relativeName(s, name, inSaveFolder));
}

// In fallback mode the user's own copy wins. Without one the game folder is still searched, so
// files that came with the game or were saved there earlier remain readable.
std::optional<fs::path> savePathForReading(const EngineState& s, std::string_view name, bool inSaveFolder) {
    if (fallbackInUse(s)) {
        const fs::path there = savePathForWriting(s, name, inSaveFolder);
        std::error_code ec;
        if (fs::is_regular_file(there, ec)) return there;
    }
    auto path = platform::resolveExisting(relativeName(s, name, inSaveFolder));
    std::error_code ec;
    if (!path || !fs::is_regular_file(*path, ec)) return std::nullopt;
    return path;
}

// A missing file and an unreadable one both give nothing, so callers cannot tell them apart.
std::optional<platform::Bytes> readSaveFile(const EngineState& s, std::string_view name, bool inSaveFolder) {
    auto path = savePathForReading(s, name, inSaveFolder);
    if (!path) return std::nullopt;
    return platform::readFile(*path);
}

bool writeSaveFile(const EngineState& s, std::string_view name, const platform::Bytes& bytes, bool inSaveFolder,
                   bool stampWithClock) {
    std::optional<platform::LocalTime> stamp;
    // The stamp is the engine's wallClock time; without the request it stays empty.
    if (stampWithClock) stamp = wallClock(s);
    return platform::replaceFileDurably(savePathForWriting(s, name, inSaveFolder), bytes.data(), bytes.size(), stamp);
}

std::string slotFileName(int slot) { return "save" + std::to_string(slot) + ".dat"; }
std::string screenshotFileName(int slot) { return "save" + std::to_string(slot) + ".ss"; }

// ---- gloval.sav

void readGlobals(EngineState& s) {
    auto bytes = readSaveFile(s, kGlobalsFile);
    if (!bytes) return;
    SaveReader r(*bytes);
    // The file holds no variable numbers. Its first pair belongs to the border, so with a border
    // of 200 it goes to variable 200, and a script that moves its border reads the same file into
    // other variables. A negative border counts as 0.
    for (int i = std::max(s.script.globalBorder, 0); i < kVariableCount; ++i) {
        s.variables.numbers[static_cast<size_t>(i)] = r.number();
        s.variables.strings[static_cast<size_t>(i)] = r.string(kMaxStringBytes);
    }
}

bool writeGlobals(EngineState& s) {
    // Nothing to write counts as success, so flushPersistentState does not report a failure.
    if (!s.variables.globalsOn) return true;
    SaveWriter w;
    for (int i = std::max(s.script.globalBorder, 0); i < kVariableCount; ++i) {
        w.number(s.variables.numbers[static_cast<size_t>(i)]);
        w.string(s.variables.strings[static_cast<size_t>(i)]);
    }
    return writeSaveFile(s, kGlobalsFile, w.bytes());
}

// ---- kidoku.dat

void readReadMarks(EngineState& s) {
    auto& bits = s.textFlow.readBits;
    // The marks must have been sized for the script beforehand; with no room for them the file is
    // not even opened.
    if (bits.empty()) return;
    auto bytes = readSaveFile(s, kReadMarksFile);
    if (!bytes) return;
    // A record of a longer script fills only what this one has.
    std::copy_n(bytes->begin(), std::min(bytes->size(), bits.size()), bits.begin());
}

bool writeReadMarks(EngineState& s) {
    const auto& bits = s.textFlow.readBits;
    if (bits.empty()) return true;
    return writeSaveFile(s, kReadMarksFile, platform::Bytes(bits.begin(), bits.end()));
}

// ---- envdata

namespace {

// A decoded "envdata", held aside so that applyEnvironment can test values before they reach the
// engine.
struct Environment {
    bool fullScreen = false;
    std::int32_t speedIndex = 1;
    bool clickSkipsPage = false;
    std::string font;
    SavedSoundSettings sound;
    bool readMarkMode = true;
    std::string saveFolder;
    std::int32_t autoModeTime = 1000;
    std::int32_t windowWidth = 0, windowHeight = 0;
};

// Reads the items in exactly the order writeEnvironment puts them down; change both together.
Environment decodeEnvironment(const platform::Bytes& bytes) {
    SaveReader r(bytes);
    Environment e;
    e.fullScreen = r.flag();
    e.sound.soundOn = r.flag();
    e.speedIndex = r.number();
    e.clickSkipsPage = r.flag();
    e.font = r.string(kMaxFaceBytes);
    e.sound.cdOn = r.flag();
    // Read only to step over it; the items after it would shift otherwise.
    r.string(kMaxStringBytes);
    // Attenuations are forced into 0 to 100, so a damaged file's 250 becomes 100 and -5 becomes 0.
    e.sound.voiceAttenuation = std::clamp(r.number(), 0, 100);
    e.sound.effectAttenuation = std::clamp(r.number(), 0, 100);
    e.sound.musicBaseAttenuation = std::clamp(r.number(), 0, 100);
    e.readMarkMode = r.flag();
    e.sound.ducking = r.flag();
    e.saveFolder = r.string(kMaxSaveFolderBytes);
    e.autoModeTime = r.number();
    if (e.autoModeTime == kAutoTimeZero) e.autoModeTime = 0;
    // Older files end here: the window size reads as 0, never resized.
    e.windowWidth = r.number();
    e.windowHeight = r.number();
    return e;
}

}  // namespace

void readEnvironment(EngineState& s) {
    // Passing false keeps this file out of the save folder, which is itself known only once the
    // file has been read.
    auto bytes = readSaveFile(s, kEnvironmentFile, false);
    if (!bytes) return;
    // The raw bytes are kept because applyEnvironment decodes them again later.
    s.saving.environment = std::move(*bytes);
    if (auto folder = normalisedSaveFolder(decodeEnvironment(s.saving.environment).saveFolder))
        s.saving.saveFolder = *folder;
}

// Does nothing unless readEnvironment found a file. Values out of range are passed over, leaving
// the engine's present setting.
void applyEnvironment(EngineState& s) {
    if (s.saving.environment.empty()) return;
    const Environment e = decodeEnvironment(s.saving.environment);
    // Only switches full screen on; a stored false leaves the window as it is.
    if (e.fullScreen) enterFullScreen(s);
    if (e.speedIndex >= 0 && e.speedIndex < 3) s.textFlow.speedIndex = e.speedIndex;
    s.textFlow.clickSkipsPage = e.clickSkipsPage;
    if (!e.font.empty()) s.textWindow.defaultFace = e.font;
    s.dispatch.readMarkMode = e.readMarkMode;
    if (e.autoModeTime >= 0) s.textFlow.autoModeTime = e.autoModeTime;
    applySoundSettings(s, e.sound);
}

// Takes the live settings, not the bytes read at start, so changes made since then are what gets
// stored.
bool writeEnvironment(EngineState& s) {
    const SavedSoundSettings sound = currentSoundSettings(s);
    SaveWriter w;
    w.flag(s.window.fullScreen);
    w.flag(sound.soundOn);
    w.number(s.textFlow.speedIndex);
    w.flag(s.textFlow.clickSkipsPage);
    // The face the player picked in the menu; none can be picked yet, and
    // the script's own `defaultfont` must not be stored as the player's.
    w.string("");
    w.flag(sound.cdOn);
    w.string("");
    w.number(sound.voiceAttenuation);
    w.number(sound.effectAttenuation);
    w.number(sound.musicBaseAttenuation);
    w.flag(s.dispatch.readMarkMode);
    w.flag(sound.ducking);
    w.string(s.saving.saveFolder);
    w.number(s.textFlow.autoModeTime == 0 ? kAutoTimeZero : s.textFlow.autoModeTime);
    w.zeros(2);  // the window size: never resized
    return writeSaveFile(s, kEnvironmentFile, w.bytes(), false);
}

// ---- The logs

platform::Bytes encodeNameLog(const std::vector<std::string>& entries) {
    const std::string count = std::to_string(entries.size()) + "\n";
    platform::Bytes bytes(count.begin(), count.end());
    for (const std::string& entry : entries) {
        bytes.push_back('"');
        for (char c : entry) bytes.push_back(static_cast<std::uint8_t>(c) ^ kLogMask);
        bytes.push_back('"');
    }
    return bytes;
}

std::vector<std::string> decodeNameLog(const platform::Bytes& bytes) {
    size_t at = 0;
    long count = 0;
    // The digits stop being taken once the count passes the limit, so a long run of them cannot
    // overflow; the next line then cuts it to the limit.
    while (at < bytes.size() && bytes[at] >= '0' && bytes[at] <= '9' && count <= static_cast<long>(kMaxLogEntries))
        count = count * 10 + (bytes[at++] - '0');
    count = std::min<long>(count, static_cast<long>(kMaxLogEntries));
    std::vector<std::string> entries;
    for (long i = 0; i < count; ++i) {
        while (at < bytes.size() && bytes[at] != '"') ++at;
        // The count is only an upper bound. A file that ends early gives the entries before the
        // break, and one without its closing quote is dropped.
        if (at >= bytes.size()) break;
        const size_t open = ++at;
        while (at < bytes.size() && bytes[at] != '"') ++at;
        if (at >= bytes.size()) break;
        std::string entry;
        // An overlong entry is cut, but the position already stands at its closing quote, so the
        // next entry is still found correctly.
        for (size_t j = open; j < at && entry.size() < kMaxStringBytes; ++j)
            entry += static_cast<char>(bytes[j] ^ kLogMask);
        entries.push_back(std::move(entry));
        ++at;
    }
    return entries;
}

void readNameLog(EngineState& s, bool fileLog) {
    NameLog& log = fileLog ? s.saving.fileLog : s.saving.labelLog;
    // Cleared before the file is looked for, so a missing file leaves an empty log and not the
    // entries of the former one.
    log.clear();
    auto bytes = readSaveFile(s, fileLog ? kFileLogFile : kLabelLogFile);
    if (!bytes) return;
    for (const std::string& entry : decodeNameLog(*bytes)) log.add(entry);
}

bool writeNameLog(EngineState& s, bool fileLog) {
    const NameLog& log = fileLog ? s.saving.fileLog : s.saving.labelLog;
    // A log that was never switched on is not written, which leaves any file already there alone.
    if (!log.on) return true;
    return writeSaveFile(s, fileLog ? kFileLogFile : kLabelLogFile, encodeNameLog(log.entries));
}

bool flushPersistentState(EngineState& s) {
    bool ok = writeReadMarks(s);
    // Each write stands to the left of &&, so it runs even after an earlier one failed; the other
    // way round, one failure would skip all that follow.
    ok = writeGlobals(s) && ok;
    ok = writeEnvironment(s) && ok;
    ok = writeNameLog(s, true) && ok;
    ok = writeNameLog(s, false) && ok;
    return ok;
}
