// LoadImageFile: finds the picture a bare file name names (the game folder
// first, then the QL2 and QLA archives, then the other archives) and decodes
// it into a Surface by its extension.
//
// The Surface's transMode and cellCount are read: mode 1 asks PNG for the
// side-by-side alpha masks of its cells.
#pragma once

#include <string>
#include <string_view>

struct EngineState;
class Surface;

enum class LoadOutcome {
    Finished,      // go on with the tag's post-processing (the Surface may be empty)
    EndedSilently  // `jpegmode` or `noloaderror` swallowed a missing file: stop here
};

LoadOutcome loadImageFile(EngineState& s, Surface& surface, std::string_view fileName);

// The lower-cased extension after the last '.' (empty without one).
std::string fileExtension(std::string_view fileName);
