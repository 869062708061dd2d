/*
 * Writes and reads the body of a save slot as one unlabelled sequence of items, and translates
 * script offsets to and from a line and separator count. Since no item carries a tag, writer and
 * reader must call their groups in the same order. The reader fills a LoadedGame and leaves the
 * engine state untouched, so a faulty slot can be turned down before anything live changes.
 */
#include "resources/save_description.h"

#include "engine/engine_state.h"
#include "resources/default_save_items.h"
#include "resources/save_stream.h"

namespace {

// The first item of a slot. Slots with a lower number lack the bar items, and readSlot then leaves
// that group out.
constexpr std::int32_t kFormatWithBars = 1;

}  // namespace

// In "a\nb:c:d" offset 6, the 'd', becomes one line end and two separators, and decodePosition
// walks back to 6. An offset inside a statement comes back as the start of that statement: offset
// 3, the first ':', gives no separator and decodes to 2. A ':' within quotes counts too, which is
// harmless as both directions count alike.
SavedPosition encodePosition(const ScriptState& script, int offset) {
    SavedPosition position;
    int lineStart = 0;
    for (int i = 0; i < offset && i < script.length; ++i) {
        if (script.buffer[static_cast<size_t>(i)] == '\n') {
            ++position.lineEnds;
            lineStart = i + 1;
        }
    }
    for (int i = lineStart; i < offset && i < script.length; ++i)
        if (script.buffer[static_cast<size_t>(i)] == ':') ++position.separators;
    return position;
}

std::optional<int> decodePosition(const ScriptState& script, SavedPosition position) {
    // Negative counts would skip both loops and pass as the start of the script.
    if (position.lineEnds < 0 || position.separators < 0) return std::nullopt;
    const char* text = script.buffer.data();
    int at = 0;
    for (std::int32_t lines = 0; lines < position.lineEnds; ++lines) {
        while (at < script.length && text[at] != '\n') ++at;
        // A missing line end is a failure, but the place right after a final line end is accepted,
        // so the result can equal the script's length.
        if (at >= script.length) return std::nullopt;
        ++at;
    }
    for (std::int32_t colons = 0; colons < position.separators; ++colons) {
        while (at < script.length && text[at] != ':' && text[at] != '\n') ++at;
        // Stopping at the line end keeps a line that has lost separators from borrowing those of
        // the next line.
        if (at >= script.length || text[at] == '\n') return std::nullopt;
        ++at;
    }
    return at;
}

// The order is the file format. A group added, dropped or moved here shifts each later item, so
// readSlot has to change with it.
void writeStateDescription(SaveWriter& w, const EngineState& s) {
    w.number(kFormatWithBars);                     // 1
    writeTextWindowItems(w, s);                    // 2-35
    writeStandingItems(w, s);                      // 36-46
    writeSpriteItems(w, s);                        // 47
    writeVariableItems(w, s);                      // 48
    writeCallStackItems(w, s);                     // 49
    writeFilterItems(w, s);                        // 50-51
    writeMusicItems(w, s);                         // 52-60
    writeTextShownItems(w, s);                     // 61-62
    writeBarItems(w, s);                           // 63-64
    w.number(0);                                   // 65, reserved
    writeAllSpritesHiddenItem(w, s);               // 66
    writeLookbackItem(w, s);                       // 67
    writeButtonImageItem(w, s);                    // 68
    writeArrayItems(w, s);                         // 69
    writeEffectSpeedItem(w, s);                    // 70
    writeEraseItem(w, s);                          // 71
    writeLoopBgmItems(w, s);                       // 72-73
    writeRubyItems(w, s);                          // 74-78
    writeLsp2Items(w, s);                          // 79
    writeMessageLogItems(w, s);                    // 80-82
    w.number(messageLogItem(s));                   // 83 = 80
    writeAllSpritesHiddenItem(w, s);               // 84 = 66
    writeAllLsp2HiddenItem(w, s);                  // 85
    writeMusicNumberItems(w, s);                   // 86-87
    writeLayoutItems(w, s);                        // 88-92
}

// The position comes last, as readSlot expects. It is counted in the script held now, from the
// offset the caller gives.
void writeSnapshotTail(SaveWriter& w, const EngineState& s, int offset) {
    writeMessageLog(w, s);
    const SavedPosition position = encodePosition(s.script, offset);
    w.number(position.lineEnds);
    w.number(position.separators);
}

std::optional<std::string> readSlot(SaveReader& r, const EngineState& s, LoadedGame& game) {
    const bool withBars = r.number() >= kFormatWithBars;
    readTextWindowItems(r, game.text);
    if (auto fault = textItemsFault(game.text)) return fault;
    readStandingItems(r, game.scene);
    readSpriteItems(r, game.sprites);
    readVariableItems(r, s, game.variables);
    readCallStackItems(r, game.variables);
    // The call stack is checked against the length of the script now loaded, which may differ from
    // the one that was saved.
    if (auto fault = callStackFault(game.variables, s.script.length)) return fault;
    readFilterItems(r, game.scene);
    readMusicItems(r, game.wave, game.music);
    readTextShownItems(r, game.text);
    if (withBars) readBarItems(r);
    // The reserved item 65 is read only to step over it.
    r.number();
    readAllSpritesHiddenItem(r, game.scene);
    readLookbackItem(r, game.text);
    readButtonImageItem(r, game.buttonImage);
    readArrayItems(r, s, game.variables);
    readEffectSpeedItem(r, game.scene);
    readEraseItem(r, game.text);
    readLoopBgmItems(r, game.music);
    readRubyItems(r, game.text);
    readLsp2Items(r, game.sprites);
    readMessageLogItems(r, game.text);
    r.number();  // 83 repeats 80
    r.number();  // 84 repeats 66
    readAllLsp2HiddenItem(r, game.scene);
    readMusicNumberItems(r, game.music);
    readLayoutItems(r, game.scene);
    // Running out of data does not stop the reads above, so one test covers the whole run of
    // items. The log and position that follow need their own.
    if (r.passedEnd()) return "the slot ends inside its state description";
    if (!readMessageLog(r, game.log)) return "message log count larger than the slot";
    game.position.lineEnds = r.number();
    game.position.separators = r.number();
    if (r.passedEnd()) return "the slot ends before its script position";
    // Decoded only as a test; the offset is dropped and the counts stay in the LoadedGame.
    if (!decodePosition(s.script, game.position))
        return "script position (line " + std::to_string(game.position.lineEnds) + ", separator " +
               std::to_string(game.position.separators) + ") outside the script";
    return std::nullopt;
}
