// The one list of every part's command table.  A part adds its list here.
#include "engine/command_registry.h"

#include "engine/startup_commands.h"
#include "engine/statement_commands.h"
#include "engine/variables.h"
#include "graphics/image_commands.h"

std::vector<CommandList> allCommandLists() {
    return {
        variableCommands(),
        statementCommands(),
        startupCommands(),
        imageCommands(),
    };
}
