/*
 * Closes the CSV file and reports failed writes on stderr, with result code 1 left for the script.
 */
#include "engine/data_command_state.h"

#include <cstdio>

#include "platform/text_encoding.h"

void DataCommandState::closeCsv() {
    if (csv.isOpen() && !csv.file.close() && csv.writing && !csv.failureReported)
        reportWriteFailure("CSV file", csv.name);
    if (csv.temporaryCopy) platform::removeFile(*csv.temporaryCopy);
    // A fresh record clears the flags and the temporary path, so a second call does nothing.
    csv = CsvFile{};
}

void DataCommandState::reportWriteFailure(std::string_view what, std::string_view name) {
    std::string utf8 = platform::sjisToUtf8(name);
    std::fprintf(stderr, "quillorn: could not write the %.*s %s\n", static_cast<int>(what.size()), what.data(),
                 utf8.c_str());
    resultCode = 1;
}
