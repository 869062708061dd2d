// The state of saving: the latest save-point snapshot, the save folder, the
// file and label logs, and where the persistent files live.
#pragma once

#include <cstdint>
#include <filesystem>
#include <string>
#include <unordered_set>
#include <vector>

#include "resources/save_stream.h"

constexpr size_t kMaxSaveFolderBytes = 255;
constexpr size_t kMaxLogEntries = 10000;
constexpr int kErrorSaveSlot = 999;

// A log of names (files shown, labels passed): each once, in the order met.
// Names are compared folded (case and '/' against '\'), by a hash lookup.
struct NameLog {
    bool on = false;  // `filelog` / `labellog`: kept and written
    std::vector<std::string> entries;
    std::unordered_set<std::string> keys;

    void add(std::string_view name);
    bool contains(std::string_view name) const;
    void clear() {
        entries.clear();
        keys.clear();
    }
};

struct SaveState {
    // The latest snapshot: the state description, then, once a slot was
    // written from it, the logs and the position.
    SaveBuffer snapshot;
    bool hasSnapshot = false;
    bool snapshotCompleted = false;
    std::int32_t snapshotOffset = 0;  // the script position it resumes at
    SaveBuffer building;  // the next snapshot, swapped in when whole

    std::string saveFolder;  // Shift-JIS, as `savedir` left it; empty: the game folder
    // Where every file of saving lives when the game folder cannot be written.
    std::filesystem::path fallbackFolder;
    bool useFallback = false;

    NameLog fileLog, labelLog;

    bool errorSaveOn = false;  // `errorsave`
    bool inErrorSave = false;
    // The environment settings read at start, applied at `game`.
    std::vector<std::uint8_t> environment;
    bool flushedThisWait = false;
};

// Names folded for the logs: ASCII letters to lower case and '/' to '\',
// one character at a time, so a second byte is never changed.
std::string foldLogName(std::string_view sjis);
