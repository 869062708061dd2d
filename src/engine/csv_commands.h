#pragma once

#include "engine/command.h"

// csvopen, csvclose, csvread, csveof, csvwrite.
CommandList csvCommands();
