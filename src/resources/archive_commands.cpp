/*
 * Each handler reads its arguments, if it has any, and stores the result in s.archives, where the
 * archive lookups find it. The three mode commands only switch flags on, so running several of
 * them adds up. The folder commands replace the earlier value, while arc appends to a list.
 */
#include "resources/archive_commands.h"

#include "engine/engine_state.h"
#include "engine/readers.h"
#include "engine/script_error.h"
#include "resources/archive_names.h"

namespace {

// One trailing separator goes, so that "dir\" and "dir" name the same
// archives.  A '\' that is the second byte of a two-byte character stays.
std::string withoutTrailingSeparator(std::string folder) {
    // The file-name part of an empty folder is empty as well, so the first test keeps pop_back
    // away from an empty string.
    if (!folder.empty() && archive_names::fileNamePart(folder).empty()) folder.pop_back();
    return folder;
}

std::string readFolder(EngineState& s, const char* tooLongMessage) {
    std::string folder = readStringExpression(s);
    // The length is checked as the script wrote it, with a trailing separator still counted.
    if (folder.size() > kMaxArchiveFolderBytes) scriptError("エラー", tooLongMessage);
    return withoutTrailingSeparator(std::move(folder));
}

void cmdQla(EngineState& s) { s.archives.qlaMode = true; }

void cmdQl2(EngineState& s) {
    s.archives.qlaMode = true;
    s.archives.headerSkip1 = true;
}

void cmdQl3(EngineState& s) {
    s.archives.qlaMode = true;
    s.archives.headerSkip2 = true;
}

void cmdQladir(EngineState& s) { s.archives.primaryFolder = readFolder(s, "ディレクトリが長すぎます。"); }

void cmdAddqladir(EngineState& s) { s.archives.addedFolder = readFolder(s, "ディレクトリ名が長すぎます"); }

void cmdArc(EngineState& s) {
    std::string registration = readStringExpression(s);
    if (static_cast<int>(s.archives.externalArchives.size()) >= kMaxExternalArchives)
        scriptError("エラー", "SPI設定が多すぎます。");
    // Folding here lets later code compare the library name with lower-case spellings:
    // "Voice.dat|QLUNARC.DLL" is stored as "voice.dat|qlunarc.dll". List order is search order.
    s.archives.externalArchives.push_back(archive_names::foldCase(registration));
}

const CommandSpec kArchiveCommands[] = {
    {"qla", cmdQla},       {"ql2", cmdQl2},
    {"ql3", cmdQl3},       {"qladir", cmdQladir},
    {"addqladir", cmdAddqladir}, {"arc", cmdArc},
};

}  // namespace

CommandList archiveCommands() { return kArchiveCommands; }
