// The image commands: `convgif`, `jpegmode`, `noloaderror`, `spi` and
// `transmode`.
#pragma once

#include "engine/command.h"

CommandList imageCommands();
