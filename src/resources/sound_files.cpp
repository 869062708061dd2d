/*
 * Finds the bytes of a named sound and decides whether they are used as they are or first
 * converted by a registered plug-in. openSoundFile makes that choice from the extension;
 * conversion goes through real files, because the plug-in's `expand` takes two paths.
 * Registrations are stored in lower case and extensions are folded the same way, which is what
 * lets the two be compared. Temporary files made on the way are removed before the bytes are
 * returned.
 */
#include "resources/sound_files.h"

#include <cstdio>

#include "engine/engine_state.h"
#include "engine/script_error.h"
#include "platform/shared_library.h"
#include "platform/temp_folder.h"
#include "resources/archive_names.h"
#include "resources/archive_plugins.h"
#include "resources/resource_lookup.h"

namespace {

// The lower-cased extension after the last '.' of the file's own name.
std::string extensionOf(std::string_view name) {
    const std::string_view file = archive_names::fileNamePart(name);
    const size_t dot = file.rfind('.');
    // A name without a dot gives an empty extension; "a.b.OGG" gives "ogg".
    if (dot == std::string_view::npos) return {};
    return archive_names::foldCase(file.substr(dot + 1));
}

using ExpandFn = int (*)(const char* input, const char* output);

// The `expand` of the plug-in registered for EXTENSION, when one loads.
ExpandFn soundPressFor(const EngineState& s, std::string_view extension) {
    // The first registration for the extension decides: if its library cannot be found the answer
    // is nullptr, and later ones for the same extension are not tried. An entry without '|' is
    // passed over.
    for (const std::string& registration : s.sound.soundPressPlugins) {
        const size_t bar = registration.find('|');
        if (bar == std::string::npos || registration.compare(0, bar, extension) != 0) continue;
        auto library = pluginLibraryPath(std::string_view(registration).substr(bar + 1));
        if (!library) return nullptr;
        return reinterpret_cast<ExpandFn>(platform::sharedLibrarySymbol(*library, "expand"));
    }
    return nullptr;
}

// A real file for the plug-in to read: the plain file itself, or the
// archive entry unpacked to a temporary file (removed by the caller).
struct InputFile {
    std::filesystem::path path;
    bool temporary = false;
};

std::optional<InputFile> inputFileOf(EngineState& s, std::string_view name) {
    auto where = openResource(s, name);
    if (!where) return std::nullopt;
    // The flag must be false here, or convertWithPlugin would delete the game's own file after
    // use.
    if (where->kind == ResourceLocation::Kind::PlainFile) return InputFile{where->path, false};
    auto extracted = extractResource(s, name);
    if (!extracted) return std::nullopt;
    return InputFile{*extracted, true};
}

// The plug-in writes to a new name in the private temporary folder each
// time, so that a conversion that wrote nothing never yields an older sound.
std::optional<platform::Bytes> convertWithPlugin(EngineState& s, std::string_view name, ExpandFn expand,
                                                 const char* outputExtension = ".wav") {
    auto input = inputFileOf(s, name);
    if (!input) return std::nullopt;
    const std::filesystem::path output = platform::uniqueTempPath(outputExtension);
    // The path strings are temporaries that live until the end of this statement, so the pointers
    // are valid for the whole call.
    expand(input->path.string().c_str(), output.string().c_str());  // its result means nothing
    if (input->temporary) platform::removeFile(input->path);
    auto bytes = platform::readFile(output);
    // Removed whether or not it could be read. Success is judged by the content alone: a missing
    // or empty output counts as no sound.
    platform::removeFile(output);
    if (!bytes || bytes->empty()) return std::nullopt;
    return bytes;
}

}  // namespace

// Without a plug-in there is no fallback to the raw bytes, unlike in openSoundFile.
std::optional<platform::Bytes> convertMidiWithSoundPress(EngineState& s, std::string_view name) {
    ExpandFn expand = soundPressFor(s, extensionOf(name));
    if (!expand) return std::nullopt;
    return convertWithPlugin(s, name, expand, ".mid");
}

std::optional<platform::Bytes> readSoundResource(EngineState& s, std::string_view name) {
    auto resource = readResource(s, name);
    if (!resource) return std::nullopt;
    return std::move(resource->bytes);
}

std::optional<SoundBytes> openSoundFile(EngineState& s, std::string_view name, SoundUse use) {
    const std::string extension = extensionOf(name);
    // An "ogg" for the wave player is not direct, so a plug-in registered for it goes first; for a
    // channel that plug-in is never asked.
    const bool direct = extension == "wav" || (use == SoundUse::Channel && extension == "ogg");
    if (!direct) {
        if (ExpandFn expand = soundPressFor(s, extension)) {
            auto converted = convertWithPlugin(s, name, expand);
            // Once a plug-in is found, its failure is final: the raw "ogg" or "mp3" is not tried
            // afterwards.
            if (!converted) return std::nullopt;
            // The kind is fixed to WAV because the name still carries the extension of the
            // unconverted file.
            return SoundBytes{std::move(*converted), SoundFileKind::Wav};
        }
        if (extension != "ogg" && extension != "mp3") return std::nullopt;
    }
    auto bytes = readSoundResource(s, name);
    if (!bytes) return std::nullopt;
    return SoundBytes{std::move(*bytes), soundFileKindOfName(name)};
}

void reportSoundNotOpened(EngineState& s, std::string_view name) {
    if (s.images.noLoadError || s.sound.noVoiceError) return;
    scriptError("ロードエラー", formatMessage("ファイル%sを開けません。", fromScript(name).c_str()));
}

void registerSoundPress(EngineState& s, std::string registration) {
    auto& list = s.sound.soundPressPlugins;
    // Tested before adding, so the list never holds more than 50 entries. A repeated extension
    // takes a place too, though the earlier entry wins.
    if (static_cast<int>(list.size()) >= kMaxSoundPressPlugins) scriptError("エラー", "Sound press plug-in設定が多すぎます。");
    list.push_back(archive_names::foldCase(registration));
}
