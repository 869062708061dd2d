#pragma once

#include "engine/command.h"

// readfile, filecreate, fileremove, fileexist, labelexist, savefileexist,
// getsavestr, getini.
CommandList fileCommands();
