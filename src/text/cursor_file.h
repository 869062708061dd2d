// Cursor files (.cur, and .ico with the hot spot at the corner) as pointer
// pictures: the first image of the file, its colours and its AND mask.
#pragma once

#include <cstdint>
#include <optional>
#include <span>

#include "platform/platform.h"

// Nothing when the bytes are not a cursor this reader understands (a
// truncated or inconsistent file, a compressed or PNG image).
std::optional<platform::PointerImage> decodeCursorFile(std::span<const std::uint8_t> bytes);
