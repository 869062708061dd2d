#pragma once

#include <vector>

#include "engine/command.h"

// Every part's command list, in one place.
std::vector<CommandList> allCommandLists();
