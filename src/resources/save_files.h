// Where the files of saving live, and the persistent files themselves:
// "gloval.sav" (global variables), "kidoku.dat" (read marks), "envdata"
// (settings), "Quilflog.dat" and "Quilllog.dat" (the file and label logs).
//
// Files go into the save folder of `savedir` (the game folder when it is
// empty; "envdata" always stays in the game folder).  A game folder that
// cannot be written sends all of them to a folder of the user's own,
// $XDG_DATA_HOME/quillorn/<folder name>-<hash of its path>/, which is
// then read first.
#pragma once

#include <cstdint>
#include <filesystem>
#include <optional>
#include <string>
#include <string_view>

#include "platform/files.h"

struct EngineState;

constexpr const char* kGlobalsFile = "gloval.sav";
constexpr const char* kReadMarksFile = "kidoku.dat";
constexpr const char* kEnvironmentFile = "envdata";
constexpr const char* kFileLogFile = "Quilflog.dat";
constexpr const char* kLabelLogFile = "Quilllog.dat";

// The fallback folder of a game folder.
std::filesystem::path fallbackFolderFor(const std::filesystem::path& gameFolder);
// Decides once at start whether the game folder can be written.
void chooseSaveLocation(EngineState& s);

// `savedir`'s folder as stored: one trailing '\' (or '/') dropped unless it
// is the second byte of a two-byte character such as 表; nothing when it is
// longer than 255 bytes.
std::optional<std::string> normalisedSaveFolder(std::string_view folder);
// "FOLDER\NAME", or NAME when the folder is empty; never a doubled separator.
std::string inSaveFolder(std::string_view folder, std::string_view name);

// Where the file NAME of saving is written and read.  INSAVEFOLDER is false
// for "envdata".
std::filesystem::path savePathForWriting(const EngineState& s, std::string_view name, bool inSaveFolder = true);
std::optional<std::filesystem::path> savePathForReading(const EngineState& s, std::string_view name,
                                                        bool inSaveFolder = true);
std::optional<platform::Bytes> readSaveFile(const EngineState& s, std::string_view name, bool inSaveFolder = true);
// Written through a temporary file and renamed; false when any step failed.
bool writeSaveFile(const EngineState& s, std::string_view name, const platform::Bytes& bytes,
                   bool inSaveFolder = true, bool stampWithClock = false);
std::string slotFileName(int slot);
std::string screenshotFileName(int slot);

// The persistent files.  Readers ignore a missing file.
void readGlobals(EngineState& s);
bool writeGlobals(EngineState& s);
void readReadMarks(EngineState& s);
bool writeReadMarks(EngineState& s);
// At start only the save folder is taken; the rest waits for `game`.
void readEnvironment(EngineState& s);
void applyEnvironment(EngineState& s);
bool writeEnvironment(EngineState& s);
void readNameLog(EngineState& s, bool fileLog);
bool writeNameLog(EngineState& s, bool fileLog);

// The log file format: "%d\n", then each entry quoted with its bytes masked.
platform::Bytes encodeNameLog(const std::vector<std::string>& entries);
std::vector<std::string> decodeNameLog(const platform::Bytes& bytes);

// Read marks, globals, settings and the logs; false when any write failed.
bool flushPersistentState(EngineState& s);
