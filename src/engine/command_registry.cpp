// The one list of every part's command table.  A part adds its list here.
#include "engine/command_registry.h"

#include "engine/conditions.h"
#include "engine/control_flow.h"
#include "engine/traps.h"
#include "engine/csv_commands.h"
#include "engine/data_commands.h"
#include "engine/dialog_commands.h"
#include "engine/file_commands.h"
#include "engine/math_commands.h"
#include "engine/startup_commands.h"
#include "engine/statement_commands.h"
#include "engine/string_commands.h"
#include "engine/system_commands.h"
#include "engine/tag_commands.h"
#include "engine/time_commands.h"
#include "engine/variables.h"
#include "graphics/drawing_commands.h"
#include "graphics/effect_commands.h"
#include "graphics/image_commands.h"
#include "graphics/scene_commands.h"
#include "graphics/sprite_commands.h"
#include "resources/archive_commands.h"
#include "resources/debug_commands.h"
#include "resources/music_commands.h"
#include "resources/movie_commands.h"
#include "resources/sound_commands.h"
#include "text/button_commands.h"
#include "resources/save_commands.h"
#include "text/menu_customisation.h"
#include "text/right_click_menu.h"
#include "text/system_calls.h"
#include "text/text_part.h"
#include "text/window_commands.h"

// Builds a new vector on each call, but its elements are spans: only a pointer and a length are
// copied for a table, not the command entries. The tables behind them therefore have to outlive
// whatever keeps the result, which static storage gives and a local array inside one of these
// functions would not.
std::vector<CommandList> allCommandLists() {
    // The braces call the functions from top to bottom, so the lists come out in the order written
    // here. A part whose header is included but whose function isn't named below still compiles,
    // and its commands simply don't reach the callers of this function.
    return {
        variableCommands(),
        conditionCommands(),
        controlFlowCommands(),
        trapCommands(),
        statementCommands(),
        startupCommands(),
        dataCommands(),
        mathCommands(),
        stringCommands(),
        tagCommands(),
        timeCommands(),
        fileCommands(),
        csvCommands(),
        dialogCommands(),
        systemCommands(),
        imageCommands(),
        sceneCommands(),
        spriteCommands(),
        effectCommands(),
        drawingCommands(),
        pictureToolCommands(),
        archiveCommands(),
        debugCommands(),
        soundCommands(),
        musicCommands(),
        movieCommands(),
        saveCommands(),
        textWindowCommands(),
        textFlowCommands(),
        messageLogCommands(),
        windowCommands(),
        buttonCommands(),
        selectionCommands(),
        rightClickCommands(),
        systemCallCommands(),
        menuCustomisationCommands(),
    };
}
