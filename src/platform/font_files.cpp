/*
 * Asks fontconfig for Japanese fonts, either listing the fixed-pitch families or finding the file
 * that best fits one family. Both queries share a configuration loaded on first use, build a
 * pattern, and copy the strings they need out of the results before freeing them. The font file
 * named in the environment is read separately and is not checked for existence.
 */
#include "platform/font_files.h"

#include <fontconfig/fontconfig.h>

#include <algorithm>
#include <cstdlib>

namespace platform {

namespace {

FcConfig* fontConfig() {
    static FcConfig* config = [] {
        FcInit();
        return FcConfigGetCurrent();
    }();
    return config;
}

// A font may carry several family names, often one for each language, so all are compared. The
// comparison is exact, including case.
bool familyMatches(FcPattern* font, std::string_view family) {
    FcChar8* name = nullptr;
    for (int i = 0; FcPatternGetString(font, FC_FAMILY, i, &name) == FcResultMatch; ++i)
        if (family == reinterpret_cast<const char*>(name)) return true;
    return false;
}

// The family name given in Japanese (or the first one), and the first one.
FontFamily familyNames(FcPattern* font) {
    FcChar8* name = nullptr;
    FcChar8* lang = nullptr;
    FontFamily family;
    for (int i = 0; FcPatternGetString(font, FC_FAMILY, i, &name) == FcResultMatch; ++i) {
        // The first name serves for both until a Japanese one turns up, so a font without a
        // Japanese name has two equal names.
        if (i == 0) family.name = family.latinName = reinterpret_cast<const char*>(name);
        if (FcPatternGetString(font, FC_FAMILYLANG, i, &lang) == FcResultMatch &&
            std::string_view(reinterpret_cast<const char*>(lang)) == "ja")
            family.name = reinterpret_cast<const char*>(name);
    }
    return family;
}

// Full-width cells twice the half-width ones count as fixed pitch, as mono does.
bool fixedPitch(FcPattern* font) {
    // The spacing constants rise from proportional through dual and mono to charcell, so one
    // comparison accepts the last three. A font that states no spacing counts as proportional.
    int spacing = FC_PROPORTIONAL;
    return FcPatternGetInteger(font, FC_SPACING, 0, &spacing) == FcResultMatch && spacing >= FC_DUAL;
}

}  // namespace

std::vector<FontFamily> fixedPitchJapaneseFamilies() {
    std::vector<FontFamily> families;
    FcConfig* config = fontConfig();
    if (!config) return families;
    FcPattern* pattern = FcPatternCreate();
    FcPatternAddString(pattern, FC_LANG, reinterpret_cast<const FcChar8*>("ja"));
    FcPatternAddString(pattern, FC_FONTFORMAT, reinterpret_cast<const FcChar8*>("TrueType"));
    // Listed fonts carry only the properties asked for here. Without the spacing, fixedPitch would
    // reject every font; without the languages, familyNames could not find the Japanese name.
    FcObjectSet* objects = FcObjectSetBuild(FC_FAMILY, FC_FAMILYLANG, FC_SPACING, nullptr);
    FcFontSet* fonts = FcFontList(config, pattern, objects);
    FcObjectSetDestroy(objects);
    FcPatternDestroy(pattern);
    if (!fonts) return families;
    for (int i = 0; i < fonts->nfont; ++i)
        if (fixedPitch(fonts->fonts[i])) families.push_back(familyNames(fonts->fonts[i]));
    FcFontSetDestroy(fonts);
    // Each face is listed by itself, so a family with regular and bold faces appears twice.
    // Sorting brings equal entries together, which unique needs because it compares neighbours
    // only.
    std::sort(families.begin(), families.end());
    families.erase(std::unique(families.begin(), families.end()), families.end());
    std::erase_if(families, [](const FontFamily& f) { return f.name.empty(); });
    return families;
}

std::optional<std::string> fontFileFromEnvironment() {
    const char* value = std::getenv(kFontFileVariable);
    if (!value || !*value) return std::nullopt;
    return std::string(value);
}

std::optional<std::string> matchFontFile(std::string_view family, bool exact) {
    FcConfig* config = fontConfig();
    if (!config) return std::nullopt;
    FcPattern* pattern = FcPatternCreate();
    const std::string name(family);
    // An empty family adds no constraint, which leaves the choice to the language and fontconfig's
    // defaults.
    if (!name.empty()) FcPatternAddString(pattern, FC_FAMILY, reinterpret_cast<const FcChar8*>(name.c_str()));
    FcPatternAddString(pattern, FC_LANG, reinterpret_cast<const FcChar8*>("ja"));
    // FcFontMatch expects both substitutions to have been made on the pattern first; they apply
    // the configured aliases and fill in default values.
    FcConfigSubstitute(config, pattern, FcMatchPattern);
    FcDefaultSubstitute(pattern);
    FcResult result = FcResultNoMatch;
    FcPattern* font = FcFontMatch(config, pattern, &result);
    FcPatternDestroy(pattern);
    if (!font) return std::nullopt;
    std::optional<std::string> path;
    FcChar8* file = nullptr;
    // Matching returns the nearest font even when the family is not installed, so an exact request
    // checks the names of the result. An alias such as "monospace" then gives nothing unless a
    // font really bears that name. The file name belongs to the font pattern and must be copied
    // before that is destroyed.
    if ((!exact || familyMatches(font, family)) && FcPatternGetString(font, FC_FILE, 0, &file) == FcResultMatch)
        path = reinterpret_cast<const char*>(file);
    FcPatternDestroy(font);
    return path;
}

}  // namespace platform
