#pragma once

#include "engine/command.h"

// mesbox, yesnobox, okcancelbox.
CommandList dialogCommands();
