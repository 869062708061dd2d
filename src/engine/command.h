// What a command is: a name and a function of the engine state.  Each part of
// the program exports its commands as a table beside their code; the
// dispatcher binds them to the built-in name table once.
#pragma once

#include <span>
#include <string_view>

struct EngineState;

using CommandFn = void (*)(EngineState&);

struct CommandSpec {
    std::string_view name;
    CommandFn run;
};

using CommandList = std::span<const CommandSpec>;
