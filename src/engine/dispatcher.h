// Maps a command name to its implementation: Lua commands, then user
// commands, then the built-in table with its three groups.
#pragma once

#include <string>
#include <string_view>

#include "engine/command.h"
#include "engine/command_names.h"

struct EngineState;

void dispatchCommand(EngineState& s, const std::string& name);

// The built-in NAME as the dispatcher would find it (the first entry of the
// name): its function (nullptr when not built) and group.  False when there
// is none.
bool findBuiltinCommand(std::string_view name, CommandFn* run, Group* group);

// For --list-commands: each built-in name once, with its group and whether
// this build implements it.
struct BuiltinInfo {
    std::string_view name;
    Group group;
    bool implemented;
};
void forEachBuiltin(void (*visit)(const BuiltinInfo&, void*), void* context);

std::string_view groupName(Group group);
