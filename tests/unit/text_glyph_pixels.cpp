// Glyph pixels with the pinned font: the supersampled coverage of one cell,
// its blend into the display and the text layer, and text images.
#include <gtest/gtest.h>

#include "graphics/blend.h"
#include "graphics/image_tag.h"
#include "text/glyph_renderer.h"
#include "text/text_window.h"
#include "text_test_support.h"

namespace {

std::uint64_t fnv(const std::vector<std::uint8_t>& bytes) {
    std::uint64_t h = 1469598103934665603ULL;
    for (auto b : bytes) h = (h ^ b) * 1099511628211ULL;
    return h;
}

int coveredPixels(const GlyphCoverage& c) {
    int n = 0;
    for (auto v : c.values) n += v != 0;
    return n;
}

const std::string kFace = sjis("ＭＳ ゴシック");

TEST(GlyphCoverage, ShapesOfTheCell) {
    const GlyphStyle plain{}, bold{true, true, false};
    const auto& space = glyphCoverage(kFace, 26, 26, bold, sjis("　"));
    const auto& a = glyphCoverage(kFace, 26, 26, plain, sjis("あ"));
    const auto& aBold = glyphCoverage(kFace, 26, 26, bold, sjis("あ"));
    EXPECT_EQ(coveredPixels(space), 0);
    EXPECT_GT(coveredPixels(a), 60);
    EXPECT_LT(coveredPixels(a), 26 * 26 / 2);
    EXPECT_GT(coveredPixels(aBold), coveredPixels(a));
    // The same request is the same cached cell.
    EXPECT_EQ(&a, &glyphCoverage(kFace, 26, 26, plain, sjis("あ")));
    // Two half-width characters share one cell: "AB" covers both halves.
    const auto& ab = glyphCoverage(kFace, 26, 26, plain, "AB");
    int left = 0, right = 0;
    for (int y = 0; y < 26; ++y)
        for (int x = 0; x < 26; ++x) (x < 13 ? left : right) += ab.at(x, y) != 0;
    EXPECT_GT(left, 10);
    EXPECT_GT(right, 10);
}

// The pinned font drawn through FreeType gives these very cells; a change
// means the pipeline (size, kernel, bold) changed.
TEST(GlyphCoverage, PinnedPixels) {
    const auto& a = glyphCoverage(kFace, 26, 26, {true, true, false}, sjis("あ"));
    const auto& kanji = glyphCoverage(kFace, 20, 24, {}, sjis("漢"));
    EXPECT_EQ(fnv(a.values), 0x4f2eb4d3f8d529eeULL);
    EXPECT_EQ(fnv(kanji.values), 0x321f79468a57e3aeULL);
}

struct Blended {
    TextRun run{"*define\ngame\n*start\nend\n"};
    Blended(bool shadow) {
        run.play();
        EngineState& s = run.s;
        s.textWindow.settings.shadow = shadow;
        s.textWindow.textColour = 0xFF8040;
        auto& display = s.surfaces.display.image;
        for (int y = 0; y < display.height; ++y)
            for (int x = 0; x < display.width; ++x) {
                std::uint8_t* p = display.row(y) + 3 * x;
                p[0] = 200, p[1] = 150, p[2] = 100;
            }
        drawTextCell(s, sjis("あ"), false);
    }
};

TEST(GlyphBlend, EveryPixelFollowsTheBlendRule) {
    Blended b(false);
    EngineState& s = b.run.s;
    const auto& cell = glyphCoverage(s.textWindow.currentFace, 26, 26, {true, true, false}, sjis("あ"));
    const std::uint8_t colour[3] = {0x40, 0x80, 0xFF}, background[3] = {200, 150, 100};
    for (int i = 0; i < 26; ++i)
        for (int j = 0; j < 26; ++j) {
            const int a = cell.at(j, i), x = 21 + j, y = 16 + i;
            const std::uint8_t* p = s.surfaces.display.image.row(y) + 3 * x;
            const std::uint8_t* layer = s.surfaces.textLayer.image.row(y) + 3 * x;
            for (int k = 0; k < 3; ++k) {
                const int want = std::min(255, blendTable().at(background[k], 255 - a) + blendTable().at(colour[k], a));
                ASSERT_EQ(p[k], want) << x << "," << y;
                ASSERT_EQ(layer[k], blendTable().at(colour[k], a));
            }
            ASSERT_EQ(s.textWindow.coverage[static_cast<size_t>(y) * 640 + x], a);
        }
}

TEST(GlyphBlend, ShadowDarkensTheRightNeighbour) {
    Blended b(true);
    EngineState& s = b.run.s;
    const auto& cell = glyphCoverage(s.textWindow.currentFace, 26, 26, {true, true, false}, sjis("あ"));
    // A covered pixel followed by an uncovered one: the uncovered one is darkened.
    int checked = 0;
    for (int i = 0; i < 26; ++i)
        for (int j = 0; j + 1 < 26; ++j) {
            const int a = cell.at(j, i);
            if (a == 0 || cell.at(j + 1, i) != 0) continue;
            const std::uint8_t* p = s.surfaces.display.image.row(16 + i) + 3 * (21 + j + 1);
            EXPECT_EQ(p[0], blendTable().at(200, 255 - a));
            ++checked;
        }
    EXPECT_GT(checked, 10);
}

TEST(TextImages, CellsHoldColouredTextAndItsMask) {
    TextRun run("*define\ngame\n*start\nend\n");
    run.play();
    Surface surface;
    loadPicture(run.s, surface, ":s/20,20,0;#ff0000#00ff00AB");
    // Two bytes at pitch 20: 20 pixels, plus the shadow's column.
    const int cell = 21;
    ASSERT_EQ(surface.image.width, 2 * cell * 2);
    ASSERT_EQ(surface.image.height, 20);
    EXPECT_EQ(surface.cellCount, 2);
    int redInFirst = 0, greenInSecond = 0, darkInMask = 0, whiteInMask = 0;
    for (int y = 0; y < 20; ++y)
        for (int x = 0; x < cell; ++x) {
            const std::uint8_t* first = surface.image.row(y) + 3 * x;
            const std::uint8_t* mask = surface.image.row(y) + 3 * (cell + x);
            const std::uint8_t* second = surface.image.row(y) + 3 * (2 * cell + x);
            redInFirst += first[2] > 0 && first[1] == 0;
            greenInSecond += second[1] > 0 && second[2] == 0;
            darkInMask += mask[0] < 128;
            whiteInMask += mask[0] == 255;
        }
    EXPECT_GT(redInFirst, 10);
    EXPECT_GT(greenInSecond, 10);
    EXPECT_GT(darkInMask, 10);
    EXPECT_GT(whiteInMask, 100);
}

}  // namespace

namespace {

// `shadedistance`: the shadow lies at the offset under the whole glyph, so
// the pixel that far below-right of the glyph's lowest fully covered pixel
// is darkened; without it the shadow is one pixel to the right only.
TEST(Shadedistance, MovesTheShadowUnderTheGlyph) {
    for (const bool offset : {false, true}) {
        TextRun run("*define\ngame\n*start\nbg white,1\ntextspeed 0\n" +
                    std::string(offset ? "shadedistance 4,4\n" : "") + "■\nend\n");
        run.play();
        ASSERT_FALSE(run.error) << run.error->message;
        const auto& w = run.s.textWindow;
        const auto& display = run.s.surfaces.display.image;
        int lowX = -1, lowY = -1;
        for (int y = 0; y < w.layerHeight; ++y)
            for (int x = 0; x < w.layerWidth; ++x)
                if (w.coverage[static_cast<size_t>(y) * w.layerWidth + x] == 255) lowX = x, lowY = y;
        ASSERT_GE(lowY, 0);
        const std::uint8_t* p = display.row(lowY + 4) + 3 * (lowX + 4);
        EXPECT_EQ(p[0] < 0x99, offset) << int(p[0]);
        EXPECT_TRUE(run.s.textWindow.shadowOffsetSet == offset);
    }
}

}  // namespace
