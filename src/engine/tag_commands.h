#pragma once

#include "engine/command.h"

// gettag: the fields of the tag that called the pretextgosub routine.
CommandList tagCommands();
