/*
 * Turns a bare file name into a decoded picture in a Surface. loadImageFile tries a real file
 * first, then the QL2 archive, then the QLA archive, and last extractResource, which unpacks an
 * entry into a temporary file. Real and unpacked files are decoded by loadByExtension, direct
 * archive entries by decodeQl2Entry and decodeQlaEntry or a plug-in. A failed decode may just
 * leave the image empty, so Finished does not mean that a picture exists and the caller has to
 * check. The settings in s.images decide whether a missing file is an error, a silent stop or a
 * blank picture.
 */
#include "graphics/image_loader.h"

#include <cctype>
#include <optional>

#include "engine/engine_state.h"
#include "engine/script_error.h"
#include "graphics/bmp.h"
#include "graphics/picture_decoder.h"
#include "graphics/png_decoder.h"
#include "graphics/spb_decoder.h"
#include "graphics/spi_plugin.h"
#include "graphics/surface.h"
#include "platform/files.h"
#include "resources/resource_lookup.h"

namespace {

// ---- Where the bytes come from.  Everything the archives know reaches the
// loader through lookUpInArchives() and, for step 4, extractResource().

enum class ArchiveKind { None, Ql2, Qla };

struct ArchiveEntry {
    ArchiveKind kind = ArchiveKind::None;
    Compression compression = Compression::Stored;  // Spb: an SPB stream; Lzss arrives unpacked
    platform::Bytes bytes;
};

// The in-use flags are kept apart from the entry because an archive in use that lacks a picture
// name triggers applyNotFoundRule, while one not in use is passed over.
struct ArchiveLookup {
    bool ql2InUse = false;
    bool qlaInUse = false;
    std::optional<ArchiveEntry> entry;
};

ArchiveLookup lookUpInArchives(EngineState& s, std::string_view name) {
    ArchiveLookup lookup{s.archives.ql2Mode, s.archives.qlaMode, std::nullopt};
    auto found = readResource(s, name);
    // A plain file is not an archive entry, so it counts as not found here.
    if (!found || found->location.kind == ResourceLocation::Kind::PlainFile) return lookup;
    const bool inQl2 = found->location.kind == ResourceLocation::Kind::Ql2Entry;
    lookup.entry = ArchiveEntry{inQl2 ? ArchiveKind::Ql2 : ArchiveKind::Qla, found->location.compression,
                                std::move(found->bytes)};
    return lookup;
}

// Any archive, the `arc` registrations included, unpacked into a temporary
// file that lives as long as this object.
struct ExtractedFile {
    std::filesystem::path path;
    ~ExtractedFile() {
        if (!path.empty()) platform::removeFile(path);
    }
};

// ---- Messages.

std::string lastThreeLowered(std::string_view name) {
    // Takes the last three bytes whether or not a dot precedes them: COVER.JPG gives jpg,
    // photo.jpeg gives peg, and a name shorter than three bytes is taken whole.
    std::string ext(name.substr(name.size() >= 3 ? name.size() - 3 : 0));
    for (char& c : ext) c = static_cast<char>(std::tolower(static_cast<unsigned char>(c)));
    return ext;
}

bool messagesSuppressed(const ImageState& images) { return images.jpegMode || images.noLoadError; }

[[noreturn]] void reportCannotOpen(std::string_view name) {
    scriptError("ロードエラー", formatMessage("ファイル%sを開けません。", fromScript(name).c_str()));
}

void makeMissingBlank(Surface& surface) { surface.createBlank(2, 2, 24); }

// A jpg, png or bmp name the archives were asked for and do not hold.
void applyNotFoundRule(const ImageState& images, Surface& surface, std::string_view name, std::string_view ext) {
    // The order of the tests differs by extension. With both noLoadError and missingImagesBlank
    // set, a missing x.bmp becomes the 2x2 blank, while x.jpg stays empty because suppression is
    // tested first.
    const bool blankFirst = ext != "jpg";
    if (blankFirst && images.missingImagesBlank) return makeMissingBlank(surface);
    if (messagesSuppressed(images)) return;
    if (images.missingImagesBlank) return makeMissingBlank(surface);
    scriptError("エラー", formatMessage("QLAアーカイブからファイル%sがみつかりません", fromScript(name).c_str()));
}

// The first registration for an extension wins. The pointer goes into images.plugins and is good
// only until that vector changes.
const SpiRegistration* pluginFor(const ImageState& images, std::string_view ext) {
    for (const SpiRegistration& r : images.plugins)
        if (r.extension == ext) return &r;
    return nullptr;
}

// ---- Decoding by extension.

bool decodePngFor(Surface& surface, const platform::Bytes& bytes) {
    return decodePng(surface.image, bytes.data(), bytes.size(), surface.transMode == kTransAlphaMask,
                     surface.cellCount);
}

bool decodeSpbInto(Surface& surface, const platform::Bytes& bytes) {
    auto picture = decodeSpb(bytes.data(), bytes.size());
    // Cleared first, so that a failed decode leaves no old picture behind.
    surface.image.clear();
    return picture && surface.image.adoptBgr24(picture->width, picture->height, std::move(picture->pixels));
}

// The error does not ask messagesSuppressed: the file was found, but its contents could not be
// decoded.
void decodeJpegOrReport(Surface& surface, const platform::Bytes& bytes, const char* failure) {
    if (!decodeAnyPicture(surface.image, bytes.data(), bytes.size())) scriptError("エラー", failure);
}

constexpr const char* kOleFailure = "JPEGがロード出来ません。OLEが使えません";

// Step 5: a file of the game folder (or an unpacked entry), by the extension
// after its last '.'.  PATH is set for a real file, which plug-ins open
// themselves.
LoadOutcome loadByExtension(EngineState& s, Surface& surface, std::string_view name, const platform::Bytes& bytes,
                            const std::filesystem::path* path) {
    const std::string ext = fileExtension(name);
    if (ext == "png") {
        // The results of the png, spb, bmp and plug-in readers are dropped here; loadImageTag
        // looks at hasImage afterwards.
        decodePngFor(surface, bytes);
    } else if (ext == "jpg" || ext == "jpeg") {
        decodeJpegOrReport(surface, bytes, kOleFailure);
    } else if (ext == "spb") {
        decodeSpbInto(surface, bytes);
    } else if (ext == "bmp") {
        readBmpMemory(surface.image, bytes.data(), bytes.size());
    } else if (const SpiRegistration* plugin = pluginFor(s.images, ext)) {
        if (path)
            readSpiFile(surface.image, path->string(), plugin->pluginPath);
        else
            readSpiMemory(surface.image, bytes.data(), bytes.size(), plugin->pluginPath);
    } else {
        if (messagesSuppressed(s.images)) return LoadOutcome::EndedSilently;
        reportCannotOpen(name);
    }
    return LoadOutcome::Finished;
}

// Step 4: the name is in no archive the loader reads directly.
LoadOutcome loadFromOtherArchives(EngineState& s, Surface& surface, std::string_view name) {
    if (auto path = extractResource(s, name)) {
        // Stays alive until loadByExtension has returned, since a plug-in opens the temporary file
        // by its path.
        ExtractedFile extracted{*path};
        auto bytes = platform::readFile(extracted.path);
        if (!bytes) return LoadOutcome::Finished;
        return loadByExtension(s, surface, name, *bytes, &extracted.path);
    }
    // Blank comes before suppression here for every extension, jpg included, unlike in
    // applyNotFoundRule.
    if (s.images.missingImagesBlank) {
        makeMissingBlank(surface);
        return LoadOutcome::Finished;
    }
    if (messagesSuppressed(s.images)) return LoadOutcome::EndedSilently;
    reportCannotOpen(name);
}

bool isArchivePictureExtension(std::string_view ext) { return ext == "jpg" || ext == "png" || ext == "bmp"; }

void decodeQl2Entry(Surface& surface, const ArchiveEntry& entry, std::string_view ext) {
    if (ext == "jpg") return decodeJpegOrReport(surface, entry.bytes, "JPEGのロードに失敗しました。");
    if (ext == "png") return static_cast<void>(decodePngFor(surface, entry.bytes));
    // Only bmp is left: loadImageFile calls this for jpg, png and bmp alone.
    readBmpMemory(surface.image, entry.bytes.data(), entry.bytes.size());
}

void decodeQlaEntry(Surface& surface, const ArchiveEntry& entry, std::string_view ext) {
    if (ext == "jpg") return decodeJpegOrReport(surface, entry.bytes, kOleFailure);
    if (ext == "png") return static_cast<void>(decodePngFor(surface, entry.bytes));
    // A bmp entry may hold an SPB stream, a stored file or LZSS data already unpacked: the first
    // goes to the SPB decoder, the second is an error and the third is read as a BMP.
    if (entry.compression == Compression::Spb) return static_cast<void>(decodeSpbInto(surface, entry.bytes));
    if (entry.compression == Compression::Stored) scriptError("エラー", "BMPが圧縮されていません");
    readBmpMemory(surface.image, entry.bytes.data(), entry.bytes.size());
}

// Step 3 for names other than jpg, png and bmp: a registered plug-in reads
// the entry; without one the file cannot be opened.
LoadOutcome loadQlaEntryWithPlugin(EngineState& s, Surface& surface, std::string_view name,
                                   const ArchiveEntry& entry, std::string_view ext) {
    const SpiRegistration* plugin = pluginFor(s.images, ext);
    if (!plugin) {
        if (messagesSuppressed(s.images)) return LoadOutcome::EndedSilently;
        reportCannotOpen(name);
    }
    if (readSpiMemory(surface.image, entry.bytes.data(), entry.bytes.size(), plugin->pluginPath))
        return LoadOutcome::Finished;
    // A plug-in that cannot read the entry is not the end; the name still gets its try in the
    // other archives.
    return loadFromOtherArchives(s, surface, name);
}

}  // namespace

std::string fileExtension(std::string_view fileName) {
    const size_t dot = fileName.rfind('.');
    // archive.old.PNG gives png; a name without a dot, or with one at its end, gives an empty
    // string.
    std::string ext(dot == std::string_view::npos ? std::string_view{} : fileName.substr(dot + 1));
    for (char& c : ext) c = static_cast<char>(std::tolower(static_cast<unsigned char>(c)));
    return ext;
}

LoadOutcome loadImageFile(EngineState& s, Surface& surface, std::string_view fileName) {
    surface.image.clear();
    if (auto path = platform::resolveExisting(fileName); path && platform::fileExists(fileName)) {
        auto bytes = platform::readFile(*path);
        // An existing file that cannot be read does not fall back to the archives; the surface
        // stays empty.
        if (!bytes) return LoadOutcome::Finished;
        return loadByExtension(s, surface, fileName, *bytes, &*path);
    }

    const ArchiveLookup lookup = lookUpInArchives(s, fileName);
    const std::string ext = lastThreeLowered(fileName);
    const bool pictureExt = isArchivePictureExtension(ext);
    const ArchiveKind found = lookup.entry ? lookup.entry->kind : ArchiveKind::None;

    if (lookup.ql2InUse) {
        // With both archives in use, this block settles every jpg, png and bmp name, so the QLA
        // block sees only other names.
        if (pictureExt) {
            if (found == ArchiveKind::Ql2)
                decodeQl2Entry(surface, *lookup.entry, ext);
            else
                applyNotFoundRule(s.images, surface, fileName, ext);
            return LoadOutcome::Finished;
        }
        if (found == ArchiveKind::Ql2) scriptError("エラー", "QL2形式はBMP,JPEG,PNG以外には対応していません。");
    }
    if (lookup.qlaInUse) {
        if (pictureExt) {
            if (found == ArchiveKind::Qla)
                decodeQlaEntry(surface, *lookup.entry, ext);
            else
                applyNotFoundRule(s.images, surface, fileName, ext);
            return LoadOutcome::Finished;
        }
        if (found == ArchiveKind::Qla) return loadQlaEntryWithPlugin(s, surface, fileName, *lookup.entry, ext);
    }
    return loadFromOtherArchives(s, surface, fileName);
}
