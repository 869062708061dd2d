// One running copy per game folder: a file lock held for the life of the
// process.  Different game folders never exclude each other.
#pragma once

namespace platform {

// False when another process holds the guard of this game folder.
bool acquireInstanceGuard();
void releaseInstanceGuard();

}  // namespace platform
