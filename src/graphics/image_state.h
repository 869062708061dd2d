// The loader settings that the script changes: the default transparency
// mode, the `jpegmode` and `noloaderror` switches and the image plug-ins.
// All of them last for one run of the definition block.
#pragma once

#include <string>
#include <vector>

#include "graphics/surface.h"

constexpr int kMaxSpiRegistrations = 50;

struct SpiRegistration {
    std::string pluginPath;
    std::string extension;  // lower case, compared with the file's extension
};

struct ImageState {
    int defaultTransMode = kTransTopLeft;  // `transmode`
    bool jpegMode = false;                 // `jpegmode`: retry .bmp as .jpg, no not-found messages
    bool noLoadError = false;              // `noloaderror`: no not-found messages
    // Set by start-up only while it loads the click-wait cursors, so that
    // missing cursor files become small blank pictures silently.
    bool missingImagesBlank = false;
    std::vector<SpiRegistration> plugins;  // in registration order

    void resetPerRun() { *this = ImageState{}; }
};
