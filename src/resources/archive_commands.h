// The archive commands: `qla`, `ql2`, `ql3`, `qladir`, `addqladir`, `arc`.
// They only record settings; archives are opened by the lookups.
#pragma once

#include "engine/command.h"

CommandList archiveCommands();
