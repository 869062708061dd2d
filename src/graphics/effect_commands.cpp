/*
 * Reads the effect commands from the script and either stores settings in the scene state or runs
 * a shake or flash at once. `effect` and `windoweffect` share one definition reader and only
 * record what to do; no transition is run here. The quake and flash commands pass their numbers
 * straight to the routines that perform them.
 */
#include "graphics/effect_commands.h"

#include "engine/command_arguments.h"
#include "engine/engine_state.h"
#include "engine/readers.h"
#include "engine/script_error.h"
#include "graphics/quake.h"
#include "graphics/scene_state.h"

namespace {

constexpr int kTypeInstant = 1;

// type[, duration[, mask]]: type 1 takes nothing more; the mask (or the
// plug-in path) is read only for the types that use one.
EffectSpec readEffectDefinition(EngineState& s) {
    EffectSpec effect;
    effect.type = readIntegerExpression(s);
    // For type 1 the test stops before readOptionalComma, so a comma that follows is left unread.
    // When the definition ends after the type, duration and mask keep the defaults of EffectSpec.
    if (effect.type == kTypeInstant || !readOptionalComma(s)) return effect;
    effect.duration = readIntegerExpression(s);
    const bool takesMask = effect.type == 15 || effect.type == 18 || effect.type == 99;
    if (takesMask && readOptionalComma(s)) effect.mask = readStringExpression(s);
    return effect;
}

void cmdEffect(EngineState& s) {
    const int n = readIntegerExpression(s);
    // Numbers 0 and 1 cannot be defined by a script. As scriptError does not return, the index
    // used below lies within 2 to 255.
    if (n < 2 || n > 255) scriptError("パラメータエラー", "effect命令の第一パラメータは2～255です。");
    readComma(s);
    s.scene.effects[static_cast<size_t>(n)] = readEffectDefinition(s);
}

void cmdWindoweffect(EngineState& s) { s.scene.windowEffect = readEffectDefinition(s); }

void cmdSeteffectspeed(EngineState& s) { s.scene.effectSpeed = readIntegerExpression(s); }

void cmdGeteffectspeed(EngineState& s) {
    // The argument names a variable rather than a value: its number is read here and becomes the
    // destination the speed is stored in.
    const int v = readNumberVariable(s, "geteffectspeedの第一引数は数字変数です。");
    storeNumber(s, Destination{Destination::Kind::Number, v, {}}, s.scene.effectSpeed);
}

void cmdEffectskip(EngineState& s) { s.scene.effectSkip = readIntegerExpression(s) != 0; }
void cmdEffectblank(EngineState& s) { s.scene.effectBlank = readIntegerExpression(s); }
void cmdEffectcut(EngineState& s) { s.scene.effectCut = true; }

// Two numbers: the first, a comma, the second.
std::pair<int, int> readTwo(EngineState& s) {
    const int first = readIntegerExpression(s);
    readComma(s);
    return {first, readIntegerExpression(s)};
}

void cmdQuake(EngineState& s) {
    auto [amplitude, duration] = readTwo(s);
    quake(s, amplitude, duration);
}

void cmdQuakex(EngineState& s) {
    auto [count, duration] = readTwo(s);
    // The last argument is all that separates `quakex` from `quakey`: false here, true there.
    quakeSwing(s, count, duration, false);
}

void cmdQuakey(EngineState& s) {
    auto [count, duration] = readTwo(s);
    quakeSwing(s, count, duration, true);
}

void cmdFlushout(EngineState& s) { flashOut(s, readIntegerExpression(s)); }

// `yugami` runs the same handler as `flushout`, so a change to cmdFlushout affects both words.
const CommandSpec kEffectCommands[] = {
    {"effect", cmdEffect},
    {"effectblank", cmdEffectblank},
    {"effectcut", cmdEffectcut},
    {"effectskip", cmdEffectskip},
    {"flushout", cmdFlushout},
    {"geteffectspeed", cmdGeteffectspeed},
    {"quake", cmdQuake},
    {"quakex", cmdQuakex},
    {"quakey", cmdQuakey},
    {"seteffectspeed", cmdSeteffectspeed},
    {"windoweffect", cmdWindoweffect},
    {"yugami", cmdFlushout},
};

}  // namespace

CommandList effectCommands() { return kEffectCommands; }
