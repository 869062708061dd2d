// The one list of the parts that install hooks into the engine.
#include "engine/hook_registry.h"

#include "engine/control_flow.h"
#include "engine/engine_state.h"
#include "graphics/drawing_commands.h"
#include "graphics/scene_commands.h"
#include "graphics/sprite_commands.h"
#include "resources/debug_commands.h"
#include "resources/music_commands.h"
#include "resources/movie_session.h"
#include "resources/sound_commands.h"
#include "resources/save_game.h"
#include "text/debug_window.h"
#include "text/window_display.h"
#include "text/text_part.h"
#include "text/right_click_menu.h"

// Called once at start-up, before any hook can be used. The order of the calls matters: a single
// hook holds one function, so a part that assigns the same hook later in this list replaces the
// earlier one, while handlers added to menuCommands collect in this order.
void installAllHooks(EngineState& s) {
    installControlFlowHooks(s);
    installWindowHooks(s);
    installTextHooks(s);
    installRightClickHooks(s);
    installSceneHooks(s);
    installSpriteHooks(s);
    installDrawingHooks(s);
    installSoundHooks(s);
    installMusicHooks(s);
    installMovieHooks(s);
    installSaveHooks(s);
    installDebugHooks(s);
    installDebugWindowHooks(s);
}
