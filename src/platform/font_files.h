// Where the installed fonts are: fontconfig's answer for a family name, and
// the font file a player names in the environment.
#pragma once

#include <compare>
#include <optional>
#include <string>
#include <string_view>
#include <vector>

namespace platform {

// The environment variable through which a player names one font file for
// every face the game asks for.
inline constexpr const char* kFontFileVariable = "QUILLORN_FONT";

// The file named by QUILLORN_FONT, when it is set and not empty.
std::optional<std::string> fontFileFromEnvironment();

// The file of the installed face fontconfig matches best to FAMILY (UTF-8)
// for Japanese text; with EXACT only a face of that very family counts.
std::optional<std::string> matchFontFile(std::string_view family, bool exact);

// A family of installed faces: its name in Japanese where it has one, and
// its first (usually Latin) name, both UTF-8.
struct FontFamily {
    std::string name;
    std::string latinName;
    bool operator==(const FontFamily&) const = default;
    auto operator<=>(const FontFamily&) const = default;
};

// The families of the installed TrueType faces for Japanese text whose
// cells have a fixed pitch, sorted by name, each once.
std::vector<FontFamily> fixedPitchJapaneseFamilies();

}  // namespace platform
