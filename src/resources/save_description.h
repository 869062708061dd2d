// The state description: the 92 items of a snapshot in their fixed order,
// each group written and read by the record that owns it; then the parts
// appended when a slot is written (the logs and the script position).
#pragma once

#include <cstdint>
#include <optional>
#include <string>

#include "engine/variable_save_items.h"
#include "graphics/scene_save_items.h"
#include "graphics/sprite_save_items.h"
#include "resources/default_save_items.h"
#include "text/text_save_items.h"

class SaveWriter;
class SaveReader;
struct EngineState;
struct ScriptState;

// A script position as line ends before it and ':' separators on its line
// before it, so that a script edited elsewhere resumes at the same statement.
struct SavedPosition {
    std::int32_t lineEnds = 0;
    std::int32_t separators = 0;
};

SavedPosition encodePosition(const ScriptState& script, int offset);
// The offset after the counted separator of the counted line; nothing when
// the walk runs past the end of the script or of the line.
std::optional<int> decodePosition(const ScriptState& script, SavedPosition position);

// Everything a slot holds, read aside from the live state.
struct LoadedGame {
    TextSaveItems text;
    SceneSaveItems scene;
    SpriteSaveItems sprites;
    VariableSaveItems variables;
    SavedWave wave;
    SavedMusic music;
    std::string buttonImage;
    SavedMessageLog log;
    SavedPosition position;
};

void writeStateDescription(SaveWriter& w, const EngineState& s);
// Appended once to a snapshot before its first slot is written.
void writeSnapshotTail(SaveWriter& w, const EngineState& s, int offset);

// Reads a whole slot; the fault that makes it unusable, or nothing.
std::optional<std::string> readSlot(SaveReader& r, const EngineState& s, LoadedGame& game);
