/*
 * Interprets a sprite string in one pass: a letter picks the command, and its method reads its own
 * arguments from the position that all methods share. Each command acts as soon as its arguments
 * are read, so an error later in the text leaves the earlier commands done. Errors leave through
 * scriptError and do not return.
 */
#include "graphics/sprite_string.h"

#include <cctype>
#include <cstdint>
#include <string>

#include "engine/engine_state.h"
#include "engine/readers.h"
#include "engine/script_error.h"
#include "graphics/sprite_access.h"

namespace {

// Holds only a view of the text, so the caller's string must outlive run().
class SpriteStringReader {
public:
    SpriteStringReader(EngineState& s, std::string_view text) : s_(s), text_(text) {}

    void run() {
        while (skipBlanks()) {
            // The cast matters: tolower is undefined for negative values, which bytes of Japanese
            // text can have as plain char.
            const char op = static_cast<char>(std::tolower(static_cast<unsigned char>(text_[at_++])));
            switch (op) {
                case 'c': hide(); break;
                case 'm': move(); break;
                case 'p': show(); break;
                case 's': sound(); break;
                default: fail();
            }
        }
    }

private:
    [[noreturn]] void fail() const {
        scriptError("エラー", "拡張ボタン指定が間違っています：" + std::string(text_));
    }

    // False at the end of the text.
    bool skipBlanks() {
        while (at_ < text_.size() && (text_[at_] == ' ' || text_[at_] == '\t')) ++at_;
        return at_ < text_.size();
    }

    // Steps past the character only on a match, so optional parts can be tried; leading blanks are
    // used up either way.
    bool take(char wanted) {
        if (!skipBlanks() || text_[at_] != wanted) return false;
        ++at_;
        return true;
    }

    void expect(char wanted) {
        if (!take(wanted)) fail();
    }

    std::int64_t number() {
        if (!skipBlanks() || !std::isdigit(static_cast<unsigned char>(text_[at_]))) fail();
        std::int64_t value = 0;
        int digits = 0;
        for (; at_ < text_.size() && std::isdigit(static_cast<unsigned char>(text_[at_])); ++at_) {
            // At most 18 digits keeps the value below 10^18, so the 64-bit sum cannot overflow.
            // Leading zeros count as digits.
            if (++digits > kMaxSpriteStringDigits)
                scriptError("構文エラー", "数字が長すぎます。:" + std::string(text_));
            value = value * 10 + (text_[at_] - '0');
        }
        return value;
    }

    int spriteNumber() {
        const std::int64_t n = number();
        if (n >= kLspCount) fail();
        return static_cast<int>(n);
    }

    int coordinate() {
        const std::int64_t v = number();
        return v > INT32_MAX ? INT32_MAX : static_cast<int>(v);
    }

    SpriteSlot& slot(int n) { return lspSlot(s_, n); }

    void hide() {
        const int first = spriteNumber();
        // Without a range, a sprite that is not shown is left alone. The range form adds the area
        // of each sprite in it, and a backward range such as 12-10 does nothing.
        if (!take('-')) {
            SpriteSlot& sprite = slot(first);
            if (!sprite.shown()) return;
            sprite.visible = 0;
            addLspArea(s_, sprite);
            return;
        }
        const int last = spriteNumber();
        for (int n = first; n <= last; ++n) {
            slot(n).visible = 0;
            addLspArea(s_, slot(n));
        }
    }

    void move() {
        SpriteSlot& sprite = slot(spriteNumber());
        expect(',');
        const int x = coordinate();
        expect(',');
        const int y = coordinate();
        // Tested only after all arguments are read, so the next command starts at the right place
        // even when the sprite is empty.
        if (!sprite.hasTag()) return;
        sprite.visible = 1;
        // The area is added before and after the move: once for the place it leaves, once for the
        // new one.
        addLspArea(s_, sprite);
        sprite.x = x;
        sprite.y = y;
        addLspArea(s_, sprite);
    }

    void show() {
        SpriteSlot& sprite = slot(spriteNumber());
        const int cell = take(',') ? coordinate() : 0;
        if (!sprite.hasTag()) return;
        const bool changed = !sprite.visible || sprite.surface.cell != cell;
        sprite.visible = 1;
        sprite.surface.cell = cell;
        if (changed) addLspArea(s_, sprite);
    }

    void sound() {
        const std::int64_t channel = number();
        if (channel >= kSpriteStringChannels) fail();
        expect(',');
        if (at_ >= text_.size() || text_[at_] != '(') fail();
        // The name runs to the first closing bracket and is taken as it stands, blanks included.
        const size_t close = text_.find(')', ++at_);
        if (close == std::string_view::npos) fail();
        const std::string file(text_.substr(at_, close - at_));
        at_ = close + 1;
        if (!s_.hooks.playSpriteStringSound) scriptError("命令エラー", "unimplemented command: spstr S");
        s_.hooks.playSpriteStringSound(s_, static_cast<int>(channel), file);
    }

    EngineState& s_;
    std::string_view text_;
    size_t at_ = 0;
};

}  // namespace

void runSpriteString(EngineState& s, std::string_view text) { SpriteStringReader(s, text).run(); }

void cmdSpstr(EngineState& s) {
    const std::string text = readStringExpression(s);
    runSpriteString(s, text);
}
