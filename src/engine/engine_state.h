// The one record that holds the whole interpreter state.  Each concern owns a
// record of its own, with resetPerRun() (a new run of the definition block)
// and resetPerGame() (a game reset) where it has such defaults; start-up calls
// them in the order written down in startup.cpp.
#pragma once

#include "engine/call_stack.h"
#include "engine/control_flow.h"
#include "engine/data_command_state.h"
#include "engine/dispatch_state.h"
#include "engine/hooks.h"
#include "engine/labels.h"
#include "engine/nesting_guard.h"
#include "engine/random.h"
#include "engine/run_state.h"
#include "engine/script_text.h"
#include "engine/statement_cache.h"
#include "engine/session_options.h"
#include "engine/variables.h"
#include "graphics/drawing_state.h"
#include "graphics/image_state.h"
#include "graphics/scene_state.h"
#include "graphics/sprite_state.h"
#include "graphics/surface_set.h"
#include "resources/archive_set.h"
#include "resources/debug_trace.h"
#include "resources/music_state.h"
#include "resources/movie_state.h"
#include "resources/sound_state.h"
#include "text/button_state.h"
#include "resources/save_state.h"
#include "text/input_flags.h"
#include "text/text_flow_state.h"
#include "text/text_window.h"
#include "text/message_log.h"
#include "text/window_state.h"
#include "text/right_click_state.h"

namespace platform {
class Platform;
}

struct EngineState {
    platform::Platform* platform = nullptr;
    SessionOptions options;
    RandomGenerator random;

    ScriptState script;
    StatementCache statements;
    NestingDepth nesting;
    LabelTable labels;
    CallStack callStack;
    ControlFlowState controlFlow;
    InputFlags input;
    WindowState window;
    VariableStore variables;
    DispatchState dispatch;
    RunState run;
    EngineHooks hooks;
    TextFlowState textFlow;
    TextWindowState textWindow;
    MessageLog messageLog;
    ArchiveState archives;
    DataCommandState data;
    ImageState images;
    SurfaceSet surfaces;
    SceneState scene;
    SpriteTable sprites;
    DrawingState drawing;
    SoundState sound;
    MusicState music;  // after the sound: its thread ends before the mixer goes
    ButtonState buttons;
    SelectionState selection;
    RightClickState rightClick;
    DebugState debug;
    MovieState movie;
    SaveState saving;
};
