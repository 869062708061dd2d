// What the data commands keep between commands: the result code and text
// that `getret` reads (set by `csvread`, save and load, plug-ins, input
// fields), the base of `gettimer`, and the one open CSV file.
#pragma once

#include <cstdint>
#include <filesystem>
#include <optional>
#include <string>

#include "platform/files.h"

struct CsvFile {
    platform::File file;
    std::string name;  // as the script gave it, for messages
    bool writing = false;
    bool scrambled = false;
    bool noRecordWritten = true;
    bool failureReported = false;  // a failed write is reported once
    // A copy extracted from an archive; removed when the file is closed.
    std::optional<std::filesystem::path> temporaryCopy;

    bool isOpen() const { return file.isOpen(); }
};

struct DataCommandState {
    std::int32_t resultCode = 0;
    std::string resultString;
    std::uint32_t timerBase = 0;
    CsvFile csv;

    // Closes the CSV file and removes its temporary copy.  Data that could not
    // be written is reported on stderr and sets the result code to 1.
    void closeCsv();
    // A game reset closes the CSV file.
    void resetPerGame() { closeCsv(); }
    // A write that failed is never passed over silently: a message on stderr,
    // and the result code 1 for the script.
    void reportWriteFailure(std::string_view what, std::string_view name);
};
