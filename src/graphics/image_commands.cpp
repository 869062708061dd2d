/*
 * Runs the script commands that change the loader settings in s.images, plus one that draws a
 * picture straight onto the background. Each handler reads its own operand, if it has one, from
 * the script and acts at once; a setting takes effect when a later image load reads it.
 * imageCommands hands out the table that ties names to handlers.
 */
#include "graphics/image_commands.h"

#include <cctype>
#include <string>

#include "engine/engine_state.h"
#include "engine/readers.h"
#include "engine/script_error.h"
#include "graphics/picture_decoder.h"
#include "graphics/surface_blit.h"
#include "platform/files.h"
#include "platform/sjis_names.h"

namespace {

// spi "plugin path|extension"
void cmdSpi(EngineState& s) {
    // The whole operand is folded, extension included, because pluginFor compares extensions
    // exactly.
    const std::string registration = platform::foldNameCase(readStringExpression(s));
    if (static_cast<int>(s.images.plugins.size()) >= kMaxSpiRegistrations)
        scriptError("エラー", "SPI設定が多すぎます。");
    const size_t bar = registration.find('|');
    SpiRegistration plugin;
    // Without a '|', find gives npos: the whole operand is the path and the extension stays empty.
    plugin.pluginPath = registration.substr(0, bar);
    if (bar != std::string::npos) plugin.extension = registration.substr(bar + 1);
    s.images.plugins.push_back(std::move(plugin));
}

void cmdJpegmode(EngineState& s) { s.images.jpegMode = true; }

void cmdNoloaderror(EngineState& s) { s.images.noLoadError = true; }

// convgif "file": the picture's first cell becomes the background's top-left.
void cmdConvgif(EngineState& s) {
    const std::string name = readStringExpression(s);
    Surface picture;
    auto path = platform::resolveExisting(name);
    auto bytes = path ? platform::readFile(*path) : std::nullopt;
    // A missing, unreadable or undecodable file ends in the same message.
    if (!bytes || !decodeAnyPicture(picture.image, bytes->data(), bytes->size()))
        scriptError("エラー", "JPEGがロード出来ません。OLEが使えません");
    blitInto(s.surfaces.background, 0, 0, picture.cellWidth(), picture.image.height, picture, 0, 0);
}

// The word after `transmode`, letters only, lower-cased.
std::string readModeWord(EngineState& s) {
    skipBlanks(s);
    std::string word;
    // Stops at the first non-letter or at kMaxNameBytes, with the cursor on the next unread byte.
    // The casts keep bytes above 0x7F from reaching isalpha and tolower as negative values.
    while (std::isalpha(static_cast<unsigned char>(s.script.current())) && word.size() < kMaxNameBytes) {
        word += static_cast<char>(std::tolower(static_cast<unsigned char>(s.script.current())));
        ++s.script.cursor;
    }
    return word;
}

void cmdTransmode(EngineState& s) {
    const std::string word = readModeWord(s);
    if (word == "leftup")
        s.images.defaultTransMode = kTransTopLeft;
    else if (word == "copy")
        s.images.defaultTransMode = kTransCopy;
    else if (word == "alpha")
        s.images.defaultTransMode = kTransAlphaMask;
    else
        // Any other word means this was not the `transmode` command; no other
        // command has its name, so the dispatcher's verdict follows.
        scriptError("構文エラー", "不正な命令\"transmode\"です。");
}

const CommandSpec kImageCommands[] = {
    {"convgif", cmdConvgif},
    {"jpegmode", cmdJpegmode},
    {"noloaderror", cmdNoloaderror},
    {"spi", cmdSpi},
    {"transmode", cmdTransmode},
};

}  // namespace

CommandList imageCommands() { return kImageCommands; }
