// quillorn-pack: the authors' archive tool.  Creates, lists and extracts the
// interpreter's archives (QLA with 0 to 3 leading bytes and per-entry
// compression, QL2, and the simple external format read by the built-in
// unpacker), and scrambles scripts into "qscript.zat" / "qscript.dat".
//
// Archives are built with the interpreter's own encoders and writers, and
// read back with its own table readers, so what this tool makes is what the
// interpreter reads.
#include <algorithm>
#include <cstdio>
#include <cstring>
#include <exception>
#include <filesystem>
#include <map>
#include <optional>
#include <stdexcept>
#include <string>
#include <vector>

#include "engine/script_keys.h"
#include "graphics/spb_decoder.h"
#include "platform/files.h"
#include "platform/text_encoding.h"
#include "resources/archive_formats.h"
#include "resources/archive_names.h"
#include "resources/archive_writer.h"
#include "resources/lzss.h"
#include "resources/spb_encoder.h"

namespace fs = std::filesystem;
using archive_formats::Compression;
using archive_writer::PackedEntry;

namespace {

// Parses one command with its options and runs it, with failures carried by exceptions up to main.
// Packing collects files, turns their paths into Shift-JIS entry names, codes the data and hands
// the whole list to the writer of the chosen format. Reading loads the table into a list, which is
// either printed or used to cut entries out of the archive in memory and unpack them. Pictures
// travel between BMP files and the SPB coder as bottom-up 24-bit rows. Scrambling stands apart and
// changes single bytes of a file.
const char* kHelp = R"(quillorn-pack: make and read Quillorn archives and scrambled scripts.

  quillorn-pack create-qla ARCHIVE [options] FILE|FOLDER...
      A QLA archive ("arc.qla", "arc1.qla" ... "arc9.qla").
      --leading N     N extra bytes (0 to 3) before the table: 1 for games that
                      use the `ql2` command, 2 for `ql3`, 3 for both. Default 0.
      --compress K    0 stored, 1 SPB (24-bit BMP files only), 2 LZSS, or auto
                      (the default): BMP files as the smaller of SPB and LZSS
                      (LZSS when SPB cannot hold them), everything else stored.
                      The interpreter accepts BMP entries only compressed.
      --keep-case     store names as given; by default they are lower-cased,
                      which lookups made during the definition block need.
  quillorn-pack create-ql2 ARCHIVE [--root DIR] FILE|FOLDER...
      A QL2 archive ("00.ql2" ... "99.ql2"); data is always stored.
  quillorn-pack create-arc ARCHIVE [--root DIR] FILE|FOLDER...
      An archive for `arc "ARCHIVE|qlunarc.dll"` (stored, names lower-cased).
  quillorn-pack list ARCHIVE [--format F] [--leading N]
      Name, compression, data position, stored and unpacked size of each entry.
  quillorn-pack extract ARCHIVE DIR [--format F] [--leading N] [NAME...]
      Unpacks all entries (or the NAMEs) below DIR. LZSS entries are unpacked;
      SPB entries become 24-bit BMP files.
  quillorn-pack scramble SCRIPT OUT [--key zat|dat]
  quillorn-pack unscramble IN OUT [--key zat|dat]
      Scrambles a script into "qscript.zat" or "qscript.dat" or turns one back
      into text. The key follows from the scrambled file's name unless --key
      names it.

Common options:
  --root DIR      entry names are the FILE paths relative to DIR (default: the
                  current folder); folders separate with '\' in the archive.
  --format F      qla, ql2 or arc; by default taken from ARCHIVE's extension.
  --help          this text.

Entry names are stored in Shift-JIS: file names are converted from UTF-8.
)";

// Marks a wrong command line. main answers it with a pointer to --help and exit code 2, while
// other exceptions give 1.
struct UsageError : std::runtime_error {
    using std::runtime_error::runtime_error;
};

// One set for all commands: an option that a command does not use is accepted and has no effect.
// The meaning of positional depends on the command, but for those that work on archives its first
// item is the archive.
struct Options {
    std::vector<std::string> positional;
    int leading = 0;
    std::string compress = "auto";
    std::string format;
    std::string key;
    fs::path root = ".";
    bool keepCase = false;
};

// Demanding exactly one character refuses "01", "-1" and an empty value without any number
// parsing.
int parseLeading(const std::string& text) {
    if (text.size() != 1 || text[0] < '0' || text[0] > '3') throw UsageError("--leading takes 0, 1, 2 or 3");
    return text[0] - '0';
}

// Options and names may come in any order, as whatever does not begin with "--" is kept as
// positional in the order given. When an option is repeated, the last value stands.
Options parseOptions(int argc, char** argv, int first) {
    Options options;
    for (int i = first; i < argc; ++i) {
        std::string arg = argv[i];
        // Takes the next argument and moves the loop's own index past it, so the value is not read
        // again as an option or a file. The value may itself begin with "--".
        auto value = [&]() -> std::string {
            if (i + 1 >= argc) throw UsageError(arg + " needs a value");
            return argv[++i];
        };
        if (arg == "--leading") options.leading = parseLeading(value());
        else if (arg == "--compress") options.compress = value();
        else if (arg == "--format") options.format = value();
        else if (arg == "--key") options.key = value();
        else if (arg == "--root") options.root = value();
        else if (arg == "--keep-case") options.keepCase = true;
        else if (arg.starts_with("--")) throw UsageError("unknown option " + arg);
        else options.positional.push_back(arg);
    }
    return options;
}

// Turns a failed read into an exception, so callers can use the bytes without a check.
platform::Bytes readInput(const fs::path& path) {
    auto bytes = platform::readFile(path);
    if (!bytes) throw std::runtime_error("cannot read " + path.string());
    return *bytes;
}

void writeOutput(const fs::path& path, const platform::Bytes& bytes) {
    if (!platform::writeFile(path, bytes.data(), bytes.size()))
        throw std::runtime_error("cannot write " + path.string());
}

// Changes only A to Z and does not depend on the locale. The results are used for comparing
// extensions, never as stored names; those go through archive_names::foldCase.
std::string lowerAscii(std::string text) {
    for (char& c : text)
        if (c >= 'A' && c <= 'Z') c = static_cast<char>(c - 'A' + 'a');
    return text;
}

// ---- BMP, as much as packing needs -------------------------------------

std::uint32_t le(const platform::Bytes& b, size_t at, int bytes) {
    // Reads little-endian by starting at the highest byte: 36 00 00 00 in hex gives 54. The caller
    // must make sure that the bytes exist, as read24BitBmp does with its size check.
    std::uint32_t v = 0;
    for (int i = bytes - 1; i >= 0; --i) v = (v << 8) | b[at + static_cast<size_t>(i)];
    return v;
}

// Bytes in a row, rounded up to a multiple of 4. A width of 5 needs 15 bytes and gets 16, while a
// width of 4 needs 12 and stays at 12.
size_t dibStride(int width) { return (static_cast<size_t>(width) * 3 + 3) / 4 * 4; }

struct Picture {
    int width = 0, height = 0;
    platform::Bytes pixels;  // 24-bit, bottom-up, DIB stride
};

// An uncompressed 24-bit BMP; anything else cannot be SPB-coded.
std::optional<Picture> read24BitBmp(const platform::Bytes& file) {
    // The two BMP headers take 14 + 40 = 54 bytes, so this check covers all the fixed offsets read
    // below.
    if (file.size() < 54 || file[0] != 'B' || file[1] != 'M') return std::nullopt;
    const std::uint32_t pixelStart = le(file, 10, 4);
    const auto width = static_cast<std::int32_t>(le(file, 18, 4));
    // The height is signed: a negative value means that the rows are stored from the top down.
    const auto height = static_cast<std::int32_t>(le(file, 22, 4));
    // Accepts 24 bits a pixel with compression 0. The limit of 65535 also means that a negative
    // height can be negated without overflow.
    if (le(file, 28, 2) != 24 || le(file, 30, 4) != 0 || width <= 0 || height == 0 || width > 65535 ||
        height < -65535 || height > 65535)
        return std::nullopt;
    Picture picture{width, height < 0 ? -height : height, {}};
    const size_t stride = dibStride(width);
    const size_t size = stride * static_cast<size_t>(picture.height);
    // The start is compared first, so the subtraction cannot wrap below zero. Extra bytes after
    // the pixels are allowed.
    if (pixelStart > file.size() || file.size() - pixelStart < size) return std::nullopt;
    picture.pixels.assign(file.begin() + pixelStart, file.begin() + static_cast<std::ptrdiff_t>(pixelStart + size));
    // Swaps the outer rows inwards. With 3 rows only the first and the last change places, and the
    // middle one stays.
    if (height < 0)  // top-down: turn the rows round
        for (int y = 0; y < picture.height / 2; ++y)
            std::swap_ranges(picture.pixels.begin() + static_cast<std::ptrdiff_t>(stride * y),
                             picture.pixels.begin() + static_cast<std::ptrdiff_t>(stride * (y + 1)),
                             picture.pixels.begin() + static_cast<std::ptrdiff_t>(stride * (picture.height - 1 - y)));
    return picture;
}

// The counterpart of le: appends the lowest byte first, so 54 in four bytes becomes 36 00 00 00 in
// hex.
void putLe(platform::Bytes& out, std::uint32_t value, int bytes) {
    for (int i = 0; i < bytes; ++i) out.push_back(static_cast<std::uint8_t>(value >> (8 * i)));
}

// Expects rows that are already bottom-up and padded to the DIB stride, since they are appended
// unchanged. The positive height in the header declares that order.
platform::Bytes write24BitBmp(int width, int height, const platform::Bytes& pixels) {
    platform::Bytes out = {'B', 'M'};
    putLe(out, static_cast<std::uint32_t>(54 + pixels.size()), 4);
    putLe(out, 0, 4);
    putLe(out, 54, 4);
    putLe(out, 40, 4);
    putLe(out, static_cast<std::uint32_t>(width), 4);
    putLe(out, static_cast<std::uint32_t>(height), 4);
    putLe(out, 1, 2);
    putLe(out, 24, 2);
    // Six zero fields of 4 bytes end the header: compression, image size, two resolutions and two
    // colour counts. They bring it to the 54 bytes given above as the pixel position.
    for (int i = 0; i < 6; ++i) putLe(out, 0, 4);
    out.insert(out.end(), pixels.begin(), pixels.end());
    return out;
}

// ---- Creating ------------------------------------------------------------

struct InputFile {
    fs::path path;
    std::string name;  // Shift-JIS, '\' separators
};

// Makes the stored name from the path relative to the root: "game/bmp/a.bmp" under "game" becomes
// "bmp\a.bmp".
std::string entryNameOf(const fs::path& file, const fs::path& root) {
    fs::path relative = fs::relative(file, root);
    // An empty result means that no relative path exists, and a leading ".." that the file lies
    // outside the root. Neither can be an entry name.
    if (relative.empty() || *relative.begin() == "..")
        throw UsageError(file.string() + " is not inside " + root.string());
    std::string name;
    for (const auto& part : relative) {
        if (!name.empty()) name += '\\';
        // Each part is converted by itself, and the separators are added as plain bytes between
        // the converted parts.
        name += platform::utf8ToSjis(part.string());
    }
    return name;
}

// Arguments keep their order and a folder is replaced by the files in it. A file named twice, or
// named along with its folder, is listed twice.
std::vector<InputFile> collectInputs(const Options& options, size_t first) {
    std::vector<InputFile> inputs;
    for (size_t i = first; i < options.positional.size(); ++i) {
        fs::path given = options.positional[i];
        std::vector<fs::path> files;
        if (fs::is_directory(given)) {
            for (const auto& entry : fs::recursive_directory_iterator(given))
                if (entry.is_regular_file()) files.push_back(entry.path());
            // A directory is walked in no set order, so sorting makes the same folder give the
            // same sequence of entries on each run.
            std::sort(files.begin(), files.end());
        } else if (fs::is_regular_file(given)) {
            files.push_back(given);
        } else {
            throw std::runtime_error("no such file: " + given.string());
        }
        for (const auto& file : files) inputs.push_back({file, entryNameOf(file, options.root)});
    }
    // Reached when the folders given hold no regular files.
    if (inputs.empty()) throw UsageError("no files to pack");
    return inputs;
}

bool isBmpName(const std::string& name) {
    return lowerAscii(std::string(archive_names::safeExtension(name))) == ".bmp";
}

PackedEntry packQlaEntry(const InputFile& input, const std::string& compress) {
    platform::Bytes data = readInput(input.path);
    // The unpacked size is taken here, while data is still whole, as some branches below move it
    // away.
    PackedEntry entry{input.name, Compression::Stored, {}, static_cast<std::uint32_t>(data.size())};
    // A lambda, so that SPB coding is tried only in the branches that want it. An empty result
    // means that the file is not a BMP that SPB can hold.
    auto spb = [&]() -> std::optional<platform::Bytes> {
        auto picture = read24BitBmp(data);
        if (!picture) return std::nullopt;
        return encodeSpb(picture->width, picture->height, picture->pixels);
    };
    if (compress == "0") {
        entry.data = std::move(data);
    } else if (compress == "2") {
        entry.compression = Compression::Lzss;
        entry.data = lzss::encode(data);
    } else if (compress == "1") {
        auto packed = spb();
        // When SPB is asked for by number, a file that does not fit stops the whole run. In auto
        // mode the same file falls back to LZSS.
        if (!packed) throw std::runtime_error(input.path.string() + " is not an uncompressed 24-bit BMP");
        entry.compression = Compression::Spb;
        entry.data = std::move(*packed);
    } else if (compress == "auto") {
        // The name decides here, not the content: a BMP file with another extension is stored as
        // it is.
        if (!isBmpName(input.name)) {
            entry.data = std::move(data);
            return entry;
        }
        entry.compression = Compression::Lzss;
        entry.data = lzss::encode(data);
        // SPB must be strictly smaller to win, so a tie stays with LZSS.
        if (auto packed = spb(); packed && packed->size() < entry.data.size()) {
            entry.compression = Compression::Spb;
            entry.data = std::move(*packed);
        }
    } else {
        throw UsageError("--compress takes 0, 1, 2 or auto");
    }
    return entry;
}

// Builds the whole archive in memory before the output is opened, so an unreadable input or a bad
// option leaves an existing archive as it was.
int create(const std::string& format, const Options& options) {
    if (options.positional.size() < 2) throw UsageError("create-" + format + " needs an archive and files");
    const fs::path archive = options.positional[0];
    std::vector<PackedEntry> entries;
    for (const auto& input : collectInputs(options, 1)) {
        InputFile named = input;
        // QL2 names are kept as given. For the other two formats the case is folded unless
        // --keep-case is set.
        if (format != "ql2" && !options.keepCase) named.name = archive_names::foldCase(named.name);
        if (format == "qla") {
            entries.push_back(packQlaEntry(named, options.compress));
        } else {
            platform::Bytes data = readInput(named.path);
            // Taken before the move in the next line, after which data no longer holds the bytes.
            auto size = static_cast<std::uint32_t>(data.size());
            entries.push_back({named.name, Compression::Stored, std::move(data), size});
        }
    }
    // The leading byte count reaches only the QLA writer.
    platform::Bytes bytes = format == "qla"   ? archive_writer::writeQla(entries, options.leading)
                            : format == "ql2" ? archive_writer::writeQl2(entries)
                                              : archive_writer::writeExternal(entries);
    writeOutput(archive, bytes);
    std::printf("%s: %zu entries, %zu bytes\n", archive.string().c_str(), entries.size(), bytes.size());
    return 0;
}

// ---- Reading ---------------------------------------------------------------

std::string formatOf(const Options& options, const fs::path& archive) {
    // An explicit --format wins over the extension. An external archive has no extension of its
    // own here, so it needs --format arc.
    std::string format = options.format;
    if (format.empty()) {
        std::string extension = lowerAscii(archive.extension().string());
        format = extension == ".qla" ? "qla" : extension == ".ql2" ? "ql2" : "";
        if (format.empty()) throw UsageError("say --format qla, ql2 or arc for " + archive.string());
    }
    if (format != "qla" && format != "ql2" && format != "arc") throw UsageError("unknown format " + format);
    return format;
}

// Copies the table into a list. The QLA table can be found only if --leading has the value that
// was used to create the archive.
std::vector<archive_formats::TableEntry> readEntries(const Options& options, const fs::path& archive) {
    const std::string format = formatOf(options, archive);
    auto bytes = archive_formats::FileBytes::open(archive);
    if (!bytes) throw std::runtime_error("cannot open " + archive.string());
    std::vector<archive_formats::TableEntry> entries;
    auto collect = [&](const archive_formats::TableEntry& e) {
        entries.push_back(e);
        // Returning true asks the reader to go on to the next entry.
        return true;
    };
    archive_formats::TableEnd end = format == "qla"   ? readQlaTable(*bytes, options.leading, collect)
                                    : format == "ql2" ? readQl2Table(*bytes, collect)
                                                      : readExternalTable(*bytes, collect);
    // Damage is a warning and not an error: the entries read up to that point are returned, and
    // list and extract carry on with them.
    if (end == archive_formats::TableEnd::Damaged)
        std::fprintf(stderr, "%s: the table is damaged after %zu entries\n", archive.string().c_str(), entries.size());
    return entries;
}

int list(const Options& options) {
    if (options.positional.size() != 1) throw UsageError("list needs one archive");
    const fs::path archive = options.positional[0];
    // Fields are separated by tabs and the compression is printed as its number. Names are turned
    // back into UTF-8 for the terminal.
    for (const auto& e : readEntries(options, archive))
        std::printf("%s\t%d\t%llu\t%u\t%u\n", platform::sjisToUtf8(e.name).c_str(), static_cast<int>(e.compression),
                    static_cast<unsigned long long>(e.offset), e.storedSize, e.unpackedSize);
    return 0;
}

// Where an entry goes below FOLDER: its folders kept, nothing that climbs out.
fs::path extractionPath(const fs::path& folder, const std::string& name) {
    fs::path path = folder;
    std::string part;
    // Adds the finished part to the path. A part that is empty, "." or ".." is refused, so
    // "..\a.txt" stops the extraction.
    auto flush = [&] {
        if (part.empty() || part == "." || part == "..")
            throw std::runtime_error("entry name cannot be extracted safely: " + platform::sjisToUtf8(name));
        path /= platform::sjisToUtf8(part);
        part.clear();
    };
    for (size_t i = 0; i < name.size(); ++i) {
        char c = name[i];
        // The second byte of a Shift-JIS character can be 0x5C, the same as a backslash. Taking
        // both bytes together keeps such a character from being split into two folders. A lead
        // byte at the very end has no partner and is handled as a single byte.
        if (platform::isSjisLeadByte(static_cast<unsigned char>(c)) && i + 1 < name.size()) {
            part += c;
            part += name[++i];
        } else if (c == '\\' || c == '/') {
            // Leading and doubled separators are passed over, so "a\\b" with two of them gives
            // a/b.
            if (!part.empty()) flush();
        } else {
            part += c;
        }
    }
    // Adds the file name itself. It is still empty if the name was empty or ended in a separator,
    // and then the entry is refused.
    flush();
    return path;
}

platform::Bytes unpackEntry(const platform::Bytes& archive, const archive_formats::TableEntry& e) {
    // Offsets count from the first byte of the file, so archive must be the complete file, leading
    // bytes included, and the entry must lie within it.
    platform::Bytes stored(archive.begin() + static_cast<std::ptrdiff_t>(e.offset),
                           archive.begin() + static_cast<std::ptrdiff_t>(e.offset + e.storedSize));
    switch (e.compression) {
        case Compression::Stored:
            // Stored data longer than its unpacked size is cut to that size, and shorter data is
            // returned as it is.
            if (stored.size() > e.unpackedSize) stored.resize(e.unpackedSize);
            return stored;
        case Compression::Lzss: return lzss::decode(stored, e.unpackedSize);
        // The archive holds no BMP header for such an entry, so a new one is built from the
        // decoded width and height.
        case Compression::Spb: {
            auto picture = decodeSpb(stored.data(), stored.size());
            if (!picture) throw std::runtime_error("damaged SPB entry " + platform::sjisToUtf8(e.name));
            return write24BitBmp(picture->width, picture->height, picture->pixels);
        }
    }
    // Reached for a compression value outside the three cases, whose bytes are returned unchanged.
    return stored;
}

int extract(const Options& options) {
    if (options.positional.size() < 2) throw UsageError("extract needs an archive and a folder");
    const fs::path archive = options.positional[0];
    const fs::path folder = options.positional[1];
    std::vector<std::string> wanted;
    // The wanted names pass through the same qlaKey as the entry names below, so both sides are
    // compared in the same form. With no names given, the list stays empty and every entry is
    // extracted.
    for (size_t i = 2; i < options.positional.size(); ++i)
        wanted.push_back(archive_names::qlaKey(platform::utf8ToSjis(options.positional[i])));
    auto entries = readEntries(options, archive);
    // The table was read through a file handle of its own. This second read brings in the whole
    // archive, from which the entries are cut.
    const platform::Bytes bytes = readInput(archive);
    int written = 0;
    for (const auto& e : entries) {
        if (!wanted.empty() && std::find(wanted.begin(), wanted.end(), archive_names::qlaKey(e.name)) == wanted.end())
            continue;
        // The name is checked before anything is created for the entry. A refused name ends the
        // run, but files already written stay in place.
        fs::path target = extractionPath(folder, e.name);
        fs::create_directories(target.parent_path());
        writeOutput(target, unpackEntry(bytes, e));
        ++written;
    }
    std::printf("%d files written below %s\n", written, folder.string().c_str());
    return 0;
}

// ---- Scrambled scripts -----------------------------------------------------

unsigned char keyFor(const Options& options, const fs::path& scrambledFile) {
    std::string key = options.key;
    // The extension without its dot and in lower case: "qscript.ZAT" gives "zat". An explicit
    // --key is compared as typed, so it must be in lower case.
    if (key.empty()) key = lowerAscii(scrambledFile.extension().string()).substr(1);
    if (key == "zat") return kScrambleKeyZat;
    if (key == "dat") return kScrambleKeyDat;
    throw UsageError("say --key zat or dat for " + scrambledFile.string());
}

// Serves both directions, because XOR with the same key twice gives back the first value. The flag
// decides only which of the two file names tells the key.
int scramble(const Options& options, bool toScrambled) {
    if (options.positional.size() != 2) throw UsageError("needs an input and an output file");
    const fs::path in = options.positional[0], out = options.positional[1];
    const unsigned char key = keyFor(options, toScrambled ? out : in);
    platform::Bytes bytes = readInput(in);
    for (auto& b : bytes) b ^= key;
    writeOutput(out, bytes);
    return 0;
}

int run(int argc, char** argv) {
    // With no arguments the help text appears too, but the exit code is 2, so that a script
    // notices the missing command.
    if (argc < 2 || std::strcmp(argv[1], "--help") == 0 || std::strcmp(argv[1], "-h") == 0) {
        std::fputs(kHelp, stdout);
        return argc < 2 ? 2 : 0;
    }
    const std::string command = argv[1];
    // Options are parsed before the command is looked at, so a wrong option is reported even when
    // the command is unknown too.
    const Options options = parseOptions(argc, argv, 2);
    if (command == "create-qla") return create("qla", options);
    if (command == "create-ql2") return create("ql2", options);
    if (command == "create-arc") return create("arc", options);
    if (command == "list") return list(options);
    if (command == "extract") return extract(options);
    if (command == "scramble") return scramble(options, true);
    if (command == "unscramble") return scramble(options, false);
    throw UsageError("unknown command " + command);
}

}  // namespace

// UsageError is caught first because it is a std::exception as well. In the other order its own
// handler would not be reached.
int main(int argc, char** argv) {
    try {
        return run(argc, argv);
    } catch (const UsageError& e) {
        std::fprintf(stderr, "quillorn-pack: %s (see --help)\n", e.what());
        return 2;
    } catch (const std::exception& e) {
        std::fprintf(stderr, "quillorn-pack: %s\n", e.what());
        return 1;
    }
}
