#pragma once

#include "engine/command.h"

// `avi`, `mpegplay`, `mpegplay2`, `movie` (and its stop form) and `swf`.
CommandList movieCommands();
