/*
 * Finds the font file for a script's face name and remembers the answer for the life of the
 * process. A first request strips the vertical mark, converts the name to UTF-8 and tries each
 * source in lookUpFontFile; later ones are answered from the map. An empty answer is remembered
 * too, so a font installed while the program runs is not noticed for a name already asked.
 */
#include "text/font_faces.h"

#include <map>

#include "platform/font_files.h"
#include "platform/text_encoding.h"

namespace {

struct FaceSubstitute {
    std::string_view windowsName;  // UTF-8
    std::string_view family;
};

// The Japanese faces every Windows machine has, and the IPA faces of the same
// design (fixed or proportional, Gothic or Mincho) that stand in for them.
constexpr FaceSubstitute kFaceSubstitutes[] = {
    {"ＭＳ ゴシック", "IPAGothic"},      {"MS Gothic", "IPAGothic"},
    {"ＭＳ Ｐゴシック", "IPAPGothic"},   {"MS PGothic", "IPAPGothic"},
    {"ＭＳ ＵＩ Gothic", "IPAPGothic"},  {"MS UI Gothic", "IPAPGothic"},
    {"ＭＳ 明朝", "IPAMincho"},          {"MS Mincho", "IPAMincho"},
    {"ＭＳ Ｐ明朝", "IPAPMincho"},       {"MS PMincho", "IPAPMincho"},
    {"メイリオ", "IPAPGothic"},          {"Meiryo", "IPAPGothic"},
    {"游ゴシック", "IPAPGothic"},        {"Yu Gothic", "IPAPGothic"},
    {"游明朝", "IPAPMincho"},            {"Yu Mincho", "IPAPMincho"},
};

std::string lookUpFontFile(std::string_view faceUtf8) {
    if (auto file = platform::fontFileFromEnvironment()) return *file;
    if (auto family = substituteFamily(faceUtf8))
        if (auto file = platform::matchFontFile(*family, true)) return *file;
    if (!faceUtf8.empty())
        if (auto file = platform::matchFontFile(faceUtf8, true)) return *file;
    if (auto file = platform::matchFontFile("", false)) return *file;
    return {};
}

}  // namespace

std::optional<std::string_view> substituteFamily(std::string_view windowsFaceUtf8) {
    // The comparison is exact, case included: "ms gothic" is not in the table and goes on to the
    // later sources.
    for (const auto& entry : kFaceSubstitutes)
        if (entry.windowsName == windowsFaceUtf8) return entry.family;
    return std::nullopt;
}

const std::string& fontFileForFace(std::string_view faceSjis) {
    // Map nodes stay put when others are added, so the references handed out remain valid.
    static std::map<std::string, std::string, std::less<>> known;
    if (!faceSjis.empty() && faceSjis.front() == '@') faceSjis.remove_prefix(1);
    auto it = known.find(faceSjis);
    if (it == known.end())
        it = known.emplace(std::string(faceSjis), lookUpFontFile(platform::sjisToUtf8(faceSjis))).first;
    return it->second;
}
