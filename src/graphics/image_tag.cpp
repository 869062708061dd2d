/*
 * Parses an image tag and loads the picture it describes into a Surface. loadPicture is the outer
 * call: it runs loadImageTag and, under jpegmode, runs it again with the extension respelt when no
 * picture came. loadImageTag moves one TagReader over the tag from left to right: filter group,
 * then option, then the rest as a file name or stripe list. Settings go into the Surface, and what
 * must wait for the pixels goes into LoadOptions. Mask and filters are applied after loading, in
 * that order. A mask is itself a tag, so combineWithMask calls loadPicture again.
 */
#include "graphics/image_tag.h"

#include <algorithm>
#include <array>
#include <climits>
#include <optional>
#include <string>

#include "engine/engine_state.h"
#include "engine/nesting_guard.h"
#include "engine/script_error.h"
#include "graphics/image_loader.h"
#include "graphics/surface.h"
#include "graphics/surface_blit.h"
#include "graphics/text_image.h"
#include "platform/text_encoding.h"

namespace {

[[noreturn]] void tagError() { scriptError("タグエラー", "タグの指定がおかしいです。"); }
[[noreturn]] void fillError() { scriptError("エラー", "グラフィックファイルのタグ指定*が間違っています。"); }

// What a tag asks for beyond the Surface's own fields, used while loading.
struct LoadOptions {
    // Factors here and in colourFilter are in 255ths: 255 leaves a channel as it is, 0 makes it
    // black and larger values brighten up to the limit of 255.
    std::optional<int> brightness;
    std::optional<std::array<int, 3>> colourFilter;  // red, green, blue
    std::optional<std::string> maskFile;
    std::optional<TextImageRequest> textImage;
};

// A cursor over the tag that gives '\0' at the end instead of reading past it, so the parsers can
// compare bytes without testing the length first. It holds only a view: the text has to outlive
// the reader.
class TagReader {
public:
    explicit TagReader(std::string_view text) : text_(text) {}

    bool atEnd() const { return position_ >= text_.size(); }
    char peek() const { return atEnd() ? '\0' : text_[position_]; }
    char next() { return atEnd() ? '\0' : text_[position_++]; }
    bool accept(char c) {
        if (peek() != c) return false;
        ++position_;
        return true;
    }
    std::string_view rest() const { return text_.substr(std::min(position_, text_.size())); }
    void skip(std::string_view bytes) {
        while (!atEnd() && bytes.find(peek()) != std::string_view::npos) ++position_;
    }
    std::string_view readUntilAny(std::string_view stops) {
        const size_t start = position_;
        while (!atEnd() && stops.find(peek()) == std::string_view::npos) ++position_;
        return text_.substr(start, position_ - start);
    }

    // A number as atoi reads it: blanks, a sign, digits (none: 0); values
    // beyond the int range stop at its ends.
    int readNumber() {
        skip(" \t");
        const bool negative = peek() == '-';
        if (peek() == '-' || peek() == '+') ++position_;
        // The cap at 1 << 32 keeps long digit strings from overflowing while staying above
        // INT_MAX, so the clamp below still sees them as too large: 99999999999 ends as
        // 2147483647.
        long long value = 0;
        while (isDigit(peek())) value = std::min<long long>(value * 10 + (next() - '0'), 1LL << 32);
        value = negative ? -value : value;
        return static_cast<int>(std::clamp<long long>(value, INT_MIN, INT_MAX));
    }

    // Digits right at the cursor, at least one.
    std::optional<int> readDigits() {
        // Unlike readNumber, this refuses blanks and signs, so a caller can tell a missing number
        // from 0.
        if (!isDigit(peek())) return std::nullopt;
        return readNumber();
    }

    // Six hexadecimal digits after a '#' already read, as 0xRRGGBB.
    std::uint32_t readHexColour() {
        std::uint32_t value = 0;
        for (int i = 0; i < 6; ++i) {
            const int digit = hexValue(peek());
            if (digit < 0)
                scriptError("構文エラー", "カラー指定が間違っています。HTMLと同じ形式（例：#75fe1b）で指定してください。");
            value = value * 16 + static_cast<std::uint32_t>(digit);
            ++position_;
        }
        return value;
    }

private:
    static bool isDigit(char c) { return c >= '0' && c <= '9'; }
    static int hexValue(char c) {
        if (isDigit(c)) return c - '0';
        if (c >= 'a' && c <= 'f') return c - 'a' + 10;
        if (c >= 'A' && c <= 'F') return c - 'A' + 10;
        return -1;
    }

    std::string_view text_;
    size_t position_ = 0;
};

bool isLetter(char c, char lower) { return c == lower || c == lower - 'a' + 'A'; }

// <B128>, <RGB255,128,0>, or both, separated by blanks or commas.
void readFilterGroup(TagReader& r, LoadOptions& options) {
    r.next();  // '<'
    for (;;) {
        r.skip(" \t,");
        const char c = r.next();
        if (c == '>') return;
        if (isLetter(c, 'b')) {
            options.brightness = r.readDigits().value_or(-1);
            if (*options.brightness < 0) tagError();
        } else if (isLetter(c, 'r')) {
            if (!isLetter(r.next(), 'g') || !isLetter(r.next(), 'b')) tagError();
            std::array<int, 3> rgb{};
            for (int k = 0; k < 3; ++k) {
                if (k > 0 && !r.accept(',')) tagError();
                rgb[static_cast<size_t>(k)] = r.readDigits().value_or(-1);
                if (rgb[static_cast<size_t>(k)] < 0) tagError();
            }
            options.colourFilter = rgb;
        } else {
            tagError();  // any other byte, or the end of the tag before '>'
        }
    }
}

// /n,<d1,d2,...,dn>,mode: one delay per cell.
void readDelayList(TagReader& r, Surface& surface) {
    r.next();  // '<'
    // Each round needs a byte still unread, so a huge cell count with a short list ends in
    // tagError rather than a long loop. With /3,<100,50,100>,0 the delays are 100, 50 and 100 and
    // the mode is 0.
    for (int i = 0; i < surface.cellCount; ++i) {
        if (r.atEnd()) tagError();
        surface.cellDelays.push_back(r.readNumber());
        if (i + 1 < surface.cellCount) {
            if (r.atEnd()) tagError();
            r.next();  // the separator
        }
    }
    if (!r.accept('>') || !r.accept(',')) tagError();
    surface.cellDelay = kPerCellDelays;
    surface.animMode = r.readNumber();
}

// /n  /n,delay,mode  /n,<delays>,mode
void readCellSpec(TagReader& r, Surface& surface) {
    r.next();  // '/'
    const int cells = r.readNumber();
    if (cells <= 0) tagError();
    surface.cellCount = cells;
    if (r.peek() == ';') {
        surface.cellDelay = kNoAnimationDelay;
        surface.animMode = 3;
        return;
    }
    if (!r.accept(',')) return;
    if (r.peek() == '<') return readDelayList(r, surface);
    const int delay = r.readNumber();
    if (delay < 0) tagError();  // -1 would claim a delay list that is not there
    surface.cellDelay = delay;
    surface.animMode = r.accept(',') ? r.readNumber() : 0;
    // Mode 3 is no animation, so a delay given with it is dropped: /4,100,3 ends with
    // kNoAnimationDelay.
    if (surface.animMode == 3) surface.cellDelay = kNoAnimationDelay;
}

// Ends the option: bytes that start no cell spec are skipped. Without a ';' the whole tag is
// consumed and the file name comes out empty.
void readCellsToSemicolon(TagReader& r, Surface& surface) {
    while (!r.atEnd() && r.peek() != ';') {
        if (r.peek() == '/')
            readCellSpec(r, surface);
        else
            r.next();
    }
    r.accept(';');
}

// :s[/fw,fh,pitch[,style];]#rrggbb...text
TextImageRequest readTextImage(TagReader& r) {
    TextImageRequest request;
    if (r.accept('/')) {
        request.hasSize = true;
        request.fontWidth = r.readNumber();
        if (!r.accept(',')) tagError();
        request.fontHeight = r.readNumber();
        if (!r.accept(',')) tagError();
        // The stored pitch is the third number plus the font width, so /16,16,2 gives 18. The sum
        // is made in long long because both numbers may be as large as INT_MAX.
        request.pitch = static_cast<int>(std::clamp<long long>(static_cast<long long>(r.readNumber()) + request.fontWidth,
                                                                INT_MIN, INT_MAX));
        if (r.accept(',')) request.style = r.readNumber();
        if (!r.accept(';')) tagError();
    } else {
        r.accept(';');
    }
    // A text that itself begins with '#' is taken for a further colour until the maximum is
    // reached.
    while (r.peek() == '#' && request.colours.size() < kMaxTextImageColours) {
        r.next();
        request.colours.push_back(r.readHexColour());
    }
    if (request.colours.empty()) scriptError("エラー", "画像タグ:sの次は色指定#rrggbbです。");
    const std::string_view text = r.rest();
    // Only a '$' directly followed by a digit names a variable: $12 sets stringVariable to 12,
    // while $x is plain text.
    if (text.size() >= 2 && text[0] == '$' && text[1] >= '0' && text[1] <= '9') {
        r.next();
        request.stringVariable = r.readNumber();
    } else {
        request.text = std::string(text);
    }
    return request;
}

// For example, :a/2,100,0;face.png sets the alpha mask mode, two cells, a delay of 100 and mode 0,
// and leaves face.png as the file name. Option letters count in lower case only.
void readOption(TagReader& r, Surface& surface, LoadOptions& options) {
    r.next();  // ':'
    r.skip(" \t");
    switch (r.next()) {
    case 'l': surface.transMode = kTransTopLeft; break;
    case 'r': surface.transMode = kTransTopRight; break;
    case 'c': surface.transMode = kTransCopy; break;
    case 'a': surface.transMode = kTransAlphaMask; break;
    case '#': {
        const std::uint32_t key = r.readHexColour();
        surface.transMode = kTransKeyColor;
        surface.keyRed = static_cast<int>(key >> 16);
        surface.keyGreen = static_cast<int>((key >> 8) & 0xFF);
        surface.keyBlue = static_cast<int>(key & 0xFF);
        break;
    }
    case '!':
        surface.transMode = kTransKeyColor;
        surface.keyIndex = r.readNumber();
        break;
    case 'm':
        surface.transMode = kTransCopy;
        // The mask's name ends before a '/' or ';', which readCellsToSemicolon then handles.
        options.maskFile = std::string(r.readUntilAny("/;"));
        break;
    // Returns at once because a ';' after the colours belongs to the text.
    case 's': options.textImage = readTextImage(r); return;
    default: break;  // an unknown letter sets nothing
    }
    readCellsToSemicolon(r, surface);
}

// >w,h,#rrggbb[#rrggbb...]: vertical stripes, one per colour, from the left.
void fillStripes(Surface& surface, std::string_view stripes) {
    TagReader r(stripes);
    const int width = r.readNumber();
    if (!r.accept(',')) fillError();
    const int height = r.readNumber();
    // The '#' is required here so that colours is never empty when the width is divided by its
    // size.
    if (!r.accept(',') || r.peek() != '#') fillError();
    std::vector<std::uint32_t> colours;
    while (r.accept('#')) {
        if (colours.size() == kMaxFillColours) scriptError("エラー", "矩形塗りつぶしの数は32個までです");
        colours.push_back(r.readHexColour());
    }
    if (!surface.createBlank(width, height, 24)) return;  // an impossible size: no picture
    // Width 100 with three colours gives stripes of 33 columns, starting at 0, 33 and 66; column
    // 99 keeps what createBlank put there.
    const int stripe = width / static_cast<int>(colours.size());
    for (size_t k = 0; k < colours.size(); ++k) {
        const std::uint32_t c = colours[k];
        const Bgr colour{static_cast<std::uint8_t>(c), static_cast<std::uint8_t>(c >> 8),
                         static_cast<std::uint8_t>(c >> 16)};
        const int left = static_cast<int>(k) * stripe;
        fillRect(surface.image, left, 0, left + stripe, height, colour);
    }
}

// :m: the picture on the left, the mask file on the right, drawn in mode 1.
void combineWithMask(EngineState& s, Surface& surface, const std::string& maskTag) {
    if (surface.cellCount > 1)
        scriptError("エラー", "画像指定タグ:mファイル名のときは複数セル画像はサポートしていません。");
    if (!surface.hasImage()) return;
    Surface mask;
    NestingGuard level(s);  // the mask's tag may hold a mask of its own
    loadPicture(s, mask, maskTag);
    const int cellWidth = surface.cellWidth(), height = surface.image.height;
    DibImage combined;
    if (!combined.create(2 * cellWidth, height, 24)) return surface.reset();
    bitBlt(combined, 0, 0, cellWidth, height, surface.image, 0, 0);
    bitBlt(combined, cellWidth, 0, cellWidth, height, mask.image, 0, 0);
    // The reset comes only after both blits, since the first of them reads surface.image.
    surface.reset();
    surface.image = std::move(combined);
    surface.transMode = kTransAlphaMask;
}

// The filters touch the first cell's picture only.
void applyFilters(Surface& surface, const LoadOptions& options) {
    if ((!options.brightness && !options.colourFilter) || !surface.hasImage()) return;
    DibImage& image = surface.image;
    if (image.bitCount != 24 && image.bitCount != 32)
        scriptError("エラー", "フルカラー画像以外ではフィルタはかけられません");
    const int bytesPerPixel = image.bitCount / 8;
    const int columns = std::min(surface.cellWidth(), image.width);
    // Rounds down: 200 with factor 128 gives 200 * 128 / 255 = 100. long long holds the product
    // for any int factor.
    auto scale = [](std::uint8_t c, int factor) {
        return static_cast<std::uint8_t>(std::min<long long>(255, static_cast<long long>(c) * factor / 255));
    };
    for (int y = 0; y < image.height; ++y) {
        std::uint8_t* p = image.row(y);
        for (int x = 0; x < columns; ++x, p += bytesPerPixel) {
            // Pixels are stored blue, green, red; the fourth byte of a 32-bit pixel is left alone.
            // Brightness comes first and the colour filter scales its result.
            if (options.brightness)
                for (int k = 0; k < 3; ++k) p[k] = scale(p[k], *options.brightness);
            if (options.colourFilter) {
                const auto& [red, green, blue] = *options.colourFilter;
                p[0] = scale(p[0], blue);
                p[1] = scale(p[1], green);
                p[2] = scale(p[2], red);
            }
        }
    }
}

void startTextImage(EngineState& s, Surface& surface, const TextImageRequest& request) {
    surface.isTextImage = 1;
    surface.transMode = kTransAlphaMask;
    surface.cell = 0;
    // Each colour of the request becomes one cell.
    surface.cellCount = static_cast<int>(request.colours.size());
    surface.cellDelay = kTextImageDelay;
    surface.animMode = 3;
    renderTextImage(s, surface, request);
}

}  // namespace

void loadImageTag(EngineState& s, Surface& surface, std::string_view fullTag) {
    const std::string_view tag = platform::cutOnCharBoundary(fullTag, kMaxTagBytes);
    // The same tag again keeps the loaded picture and only goes back to the first cell. The
    // comparison uses the cut tag because that is what name holds.
    if (surface.name == tag) {
        surface.cell = 0;
        return;
    }
    surface.reset();
    surface.name = std::string(tag);
    surface.transMode = s.images.defaultTransMode;
    surface.animMode = 3;  // no animation unless the tag gives a delay
    if (!tag.empty() && tag[0] == '*') {
        surface.createBlank(1, 1, 24);
        surface.transMode = kTransTopLeft;
        return;
    }

    TagReader r(tag);
    LoadOptions options;
    if (r.peek() == '<') readFilterGroup(r, options);
    if (r.peek() == ':') readOption(r, surface, options);
    // A text image needs no file and returns here, so a filter group read above has no effect on
    // it.
    if (options.textImage) return startTextImage(s, surface, *options.textImage);

    const std::string_view fileName = r.rest();
    if (!fileName.empty() && fileName[0] == '>')
        fillStripes(surface, fileName.substr(1));
    else if (loadImageFile(s, surface, fileName) == LoadOutcome::EndedSilently)
        return;
    else if (surface.hasImage() && s.hooks.fileLoaded)
        s.hooks.fileLoaded(s, fileName);

    if (options.maskFile) combineWithMask(s, surface, *options.maskFile);
    // combineWithMask can leave the surface empty, so this check follows it. Under jpegmode the
    // empty surface is let through for loadPicture to retry.
    if (!s.images.jpegMode && !surface.hasImage()) scriptError("エラー", "ロード失敗!");
    if (surface.hasImage() && surface.cellWidth() <= 0) tagError();
    applyFilters(surface, options);
}

// photo.bmp becomes photo.jpg letter by letter; only lower-case letters after the last dot are
// changed.
std::string jpegModeSpelling(std::string_view tag) {
    std::string spelt(tag);
    const size_t dot = spelt.rfind('.');
    if (dot == std::string::npos) return spelt;
    size_t i = dot + 1;
    if (i < spelt.size() && spelt[i] == 'b') spelt[i++] = 'j';
    if (i < spelt.size() && spelt[i] == 'm') spelt[i++] = 'p';
    if (i < spelt.size() && spelt[i] == 'p') spelt[i] = 'g';
    return spelt;
}

void loadPicture(EngineState& s, Surface& surface, std::string_view tag) {
    loadImageTag(s, surface, tag);
    // Only jpegmode gets a second try; with noloaderror alone the surface may come back empty
    // without a message.
    if (!s.images.jpegMode || surface.hasImage()) return;
    const std::string retry = jpegModeSpelling(tag);
    loadImageTag(s, surface, retry);
    if (!surface.hasImage()) scriptError("ロードエラー(JPEGMODE)", fromScript(retry));
}
