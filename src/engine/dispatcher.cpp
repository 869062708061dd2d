/*
 * Turns a command name into a call. dispatchCommand offers the name to the Lua hook, then to the
 * commands declared by the script, then to the built-in table, and last, outside the definition
 * block, to the voice shorthands; a name that none of them takes is a script error. A leading
 * underscore skips the first two, which lets a script reach a built-in whose name it has
 * redefined. The table is built on first use and only read afterwards, and the lookup and listing
 * functions work from the same table.
 */
#include "engine/dispatcher.h"

#include <cstdint>
#include <unordered_map>
#include <vector>

#include "engine/command_registry.h"
#include "engine/engine_state.h"
#include "engine/game_reset.h"
#include "engine/labels.h"
#include "engine/script_error.h"

namespace {

struct BoundCommand {
    Group group;
    CommandFn run;  // nullptr: not built yet
};

// Built once: the first entry of each name in dispatch order, bound to the
// implementation that a part exports under that name.  Every command the
// statement loop meets is looked up here, so the table is open addressing
// over a power-of-two array with a short byte hash: one probe in most cases.
class BuiltinTable {
public:
    BuiltinTable() {
        std::unordered_map<std::string_view, CommandFn> implementations;
        // emplace keeps the entry already there, so if two lists export the same name, the earlier
        // list wins.
        for (CommandList list : allCommandLists())
            for (const CommandSpec& command : list) implementations.emplace(command.name, command.run);
        // The capacity is at least four times the number of names, so free slots always remain.
        // slotIndex needs that, because a free slot is what ends the search for an unknown name.
        size_t capacity = 16;
        while (capacity < kBuiltinNameCount * 4) capacity *= 2;
        slots_.resize(capacity);
        for (size_t i = 0; i < kBuiltinNameCount; ++i) {
            const BuiltinName& entry = kBuiltinNames[i];
            Slot& slot = slots_[slotIndex(entry.name)];
            if (!slot.name.empty()) continue;  // the first entry of a name wins
            auto impl = implementations.find(entry.name);
            slot.name = entry.name;
            // A name without an implementation still gets its slot, with a null function, so that
            // dispatchCommand can report it as unimplemented and not as illegal.
            slot.command = BoundCommand{entry.group, impl == implementations.end() ? nullptr : impl->second};
            order_.push_back(entry.name);
        }
    }

    // The pointer leads into slots_, which is not resized after construction, so it stays valid as
    // long as the table does.
    const BoundCommand* find(std::string_view name) const {
        const Slot& slot = slots_[slotIndex(name)];
        return slot.name.empty() ? nullptr : &slot.command;
    }
    const std::vector<std::string_view>& order() const { return order_; }

private:
    struct Slot {
        std::string_view name;  // empty: free
        BoundCommand command{};
    };

    static std::uint32_t hash(std::string_view name) {
        std::uint32_t h = 2166136261u;  // FNV-1a
        for (char c : name) h = (h ^ static_cast<unsigned char>(c)) * 16777619u;
        return h;
    }

    // The slot holding NAME, or the free slot where it would go.
    size_t slotIndex(std::string_view name) const {
        const size_t mask = slots_.size() - 1;
        // The mask makes the search wrap round: with 16 slots, the one after 15 is 0.
        for (size_t i = hash(name) & mask;; i = (i + 1) & mask) {
            const Slot& slot = slots_[i];
            if (slot.name.empty() || slot.name == name) return i;
        }
    }

    std::vector<Slot> slots_;
    std::vector<std::string_view> order_;
};

const BuiltinTable& builtins() {
    static const BuiltinTable table;
    return table;
}

// Common commands run in both passes, Definition ones only inside the definition block, Game ones
// only outside it.
bool allowedIn(Group group, bool definitionPass) {
    return group == Group::Common || (group == Group::Definition) == definitionPass;
}

[[noreturn]] void illegalCommand(const std::string& name) {
    scriptError("構文エラー", formatMessage("不正な命令\"%s\"です。", fromScript(name).c_str()));
}

// substr stops at the end of a short name, so a name shorter than the prefix simply compares
// unequal.
bool startsWith(std::string_view name, std::string_view prefix) { return name.substr(0, prefix.size()) == prefix; }

// Names beginning with v, dv or mv play a voice file of the rest of the name.
bool tryVoiceShorthand(EngineState& s, std::string_view name) {
    struct Shorthand {
        std::string_view prefix;
        VoiceShorthand kind;
        std::string_view extension;
    };
    static constexpr Shorthand kShorthands[] = {
        {"dv", VoiceShorthand::DirectSound, ".wav"},
        {"mv", VoiceShorthand::Mp3, ".mp3"},
        {"v", VoiceShorthand::Wave, ".wav"},
    };
    for (const auto& shorthand : kShorthands) {
        if (!startsWith(name, shorthand.prefix)) continue;
        // The rest of the name is used as it stands: dv12 gives voice\12.wav and mv12 gives
        // voice\12.mp3.
        std::string file = "voice\\" + std::string(name.substr(shorthand.prefix.size())) + std::string(shorthand.extension);
        if (!s.hooks.playVoice) scriptError("命令エラー", "unimplemented command: " + std::string(name));
        s.hooks.playVoice(s, shorthand.kind, file);
        return true;
    }
    return false;
}

bool tryUserCommand(EngineState& s, std::string_view name) {
    const auto& userCommands = s.dispatch.userCommandSet;
    if (userCommands.empty() || !userCommands.count(std::string(name))) return false;
    // The check comes before the push, so a full stack raises a script error and is not written
    // past its end.
    if (s.callStack.depth > kCallStackSize - 1) scriptError("スタックエラー", "defsub文のせいでスタックが溢れました。");
    // The cursor must be saved before the jump moves it; it is the place to which the user command
    // returns.
    s.callStack.push(s.script.cursor);
    jumpToLabel(s, name);
    return true;
}

}  // namespace

void dispatchCommand(EngineState& s, const std::string& rawName) {
    // A pending system reset takes the place of the command: the game is reset and the command
    // that was met does not run.
    if (s.dispatch.systemResetRequest) {
        gameReset(s);
        return;
    }
    if (s.debug.windowOpen) traceCommand(s, rawName);
    // A view, not a copy: this runs for every command.
    std::string_view name = rawName;
    const bool builtinOnly = !name.empty() && name[0] == '_';
    if (builtinOnly) name.remove_prefix(1);
    if (!builtinOnly) {
        if (s.hooks.luaCommand && s.hooks.luaCommand(s, std::string(name))) return;
        if (tryUserCommand(s, name)) return;
    }
    const bool definitionPass = s.dispatch.inDefineBlock;
    // A built-in met in the wrong pass is treated as not found and goes on to the last step, where
    // it is normally reported as illegal.
    if (const BoundCommand* command = builtins().find(name); command && allowedIn(command->group, definitionPass)) {
        if (!command->run) scriptError("命令エラー", "unimplemented command: " + std::string(name));
        command->run(s);
        return;
    }
    if (definitionPass || !tryVoiceShorthand(s, name)) illegalCommand(rawName);
}

// The group is handed back but not checked against the current pass. When the name is unknown, run
// and group are left unwritten.
bool findBuiltinCommand(std::string_view name, CommandFn* run, Group* group) {
    const BoundCommand* command = builtins().find(name);
    if (!command) return false;
    *run = command->run;
    *group = command->group;
    return true;
}

// Walks order_ and not the slots, because hashing scatters the names; the visitor sees them in
// dispatch order.
void forEachBuiltin(void (*visit)(const BuiltinInfo&, void*), void* context) {
    const auto& table = builtins();
    for (std::string_view name : table.order()) {
        const BoundCommand* command = table.find(name);
        visit(BuiltinInfo{name, command->group, command->run != nullptr}, context);
    }
}

std::string_view groupName(Group group) {
    switch (group) {
        case Group::Common: return "common";
        case Group::Definition: return "definition";
        case Group::Game: return "game";
    }
    return "common";
}
