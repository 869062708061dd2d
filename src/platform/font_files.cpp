#include "platform/font_files.h"

#include <fontconfig/fontconfig.h>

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

bool familyMatches(FcPattern* font, std::string_view family) {
    FcChar8* name = nullptr;
    for (int i = 0; FcPatternGetString(font, FC_FAMILY, i, &name) == FcResultMatch; ++i)
        if (family == reinterpret_cast<const char*>(name)) return true;
    return false;
}

}  // namespace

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
    if (!name.empty()) FcPatternAddString(pattern, FC_FAMILY, reinterpret_cast<const FcChar8*>(name.c_str()));
    FcPatternAddString(pattern, FC_LANG, reinterpret_cast<const FcChar8*>("ja"));
    FcConfigSubstitute(config, pattern, FcMatchPattern);
    FcDefaultSubstitute(pattern);
    FcResult result = FcResultNoMatch;
    FcPattern* font = FcFontMatch(config, pattern, &result);
    FcPatternDestroy(pattern);
    if (!font) return std::nullopt;
    std::optional<std::string> path;
    FcChar8* file = nullptr;
    if ((!exact || familyMatches(font, family)) && FcPatternGetString(font, FC_FILE, 0, &file) == FcResultMatch)
        path = reinterpret_cast<const char*>(file);
    FcPatternDestroy(font);
    return path;
}

}  // namespace platform
