// From the face names scripts use (Windows names such as "ＭＳ ゴシック") to
// font files on this machine.  fontconfig on its own maps those names to a
// Latin face, so the usual Windows faces go through a table of installed
// Japanese faces first; anything else gets fontconfig's best Japanese face.
// A font file named in the environment overrides every face.
#pragma once

#include <optional>
#include <string>
#include <string_view>

// The installed family (fontconfig name) that stands in for a Windows face
// name given in UTF-8, or nothing for a name outside the table.
std::optional<std::string_view> substituteFamily(std::string_view windowsFaceUtf8);

// The font file that draws the face FACE (Shift-JIS, as the script wrote it;
// a leading '@' of a vertical face is ignored).  Empty when no font at all is
// installed.  Answers are remembered per name.
const std::string& fontFileForFace(std::string_view faceSjis);
