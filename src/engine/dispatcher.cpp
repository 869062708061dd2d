#include "engine/dispatcher.h"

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
// implementation that a part exports under that name.
class BuiltinTable {
public:
    BuiltinTable() {
        std::unordered_map<std::string_view, CommandFn> implementations;
        for (CommandList list : allCommandLists())
            for (const CommandSpec& spec : list) implementations.emplace(spec.name, spec.run);
        for (size_t i = 0; i < kBuiltinNameCount; ++i) {
            const BuiltinName& entry = kBuiltinNames[i];
            if (table_.count(entry.name)) continue;
            auto impl = implementations.find(entry.name);
            table_.emplace(entry.name, BoundCommand{entry.group, impl == implementations.end() ? nullptr : impl->second});
            order_.push_back(entry.name);
        }
    }

    const BoundCommand* find(std::string_view name) const {
        auto it = table_.find(name);
        return it == table_.end() ? nullptr : &it->second;
    }
    const std::vector<std::string_view>& order() const { return order_; }

private:
    std::unordered_map<std::string_view, BoundCommand> table_;
    std::vector<std::string_view> order_;
};

const BuiltinTable& builtins() {
    static const BuiltinTable table;
    return table;
}

bool allowedIn(Group group, bool definitionPass) {
    return group == Group::Common || (group == Group::Definition) == definitionPass;
}

[[noreturn]] void illegalCommand(const std::string& name) {
    scriptError("構文エラー", formatMessage("不正な命令\"%s\"です。", fromScript(name).c_str()));
}

bool startsWith(std::string_view name, std::string_view prefix) { return name.substr(0, prefix.size()) == prefix; }

// Names beginning with v, dv or mv play a voice file of the rest of the name.
bool tryVoiceShorthand(EngineState& s, const std::string& name) {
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
        std::string file = "voice\\" + name.substr(shorthand.prefix.size()) + std::string(shorthand.extension);
        if (!s.hooks.playVoice) scriptError("命令エラー", "unimplemented command: " + name);
        s.hooks.playVoice(s, shorthand.kind, file);
        return true;
    }
    return false;
}

bool tryUserCommand(EngineState& s, const std::string& name) {
    if (!s.dispatch.userCommandSet.count(name)) return false;
    if (s.callStack.depth > kCallStackSize - 1) scriptError("スタックエラー", "defsub文のせいでスタックが溢れました。");
    s.callStack.push(s.script.cursor);
    jumpToLabel(s, name);
    return true;
}

}  // namespace

void dispatchCommand(EngineState& s, const std::string& rawName) {
    if (s.dispatch.systemResetRequest) {
        gameReset(s);
        return;
    }
    std::string name = rawName;
    bool builtinOnly = !name.empty() && name[0] == '_';
    if (builtinOnly) name.erase(0, 1);
    if (!builtinOnly) {
        if (s.hooks.luaCommand && s.hooks.luaCommand(s, name)) return;
        if (tryUserCommand(s, name)) return;
    }
    const bool definitionPass = s.dispatch.inDefineBlock;
    if (const BoundCommand* command = builtins().find(name); command && allowedIn(command->group, definitionPass)) {
        if (!command->run) scriptError("命令エラー", "unimplemented command: " + name);
        command->run(s);
        return;
    }
    if (definitionPass || !tryVoiceShorthand(s, name)) illegalCommand(rawName);
}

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
