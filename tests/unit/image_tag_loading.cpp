// Image tags end to end: a tag is parsed and its picture loaded from a
// generated game folder; the Surface's pixels and fields are compared, and
// every malformed tag gives its message.
#include <gtest/gtest.h>

#include <climits>
#include <functional>

#include "engine/engine_state.h"
#include "engine/script_error.h"
#include "graphics/image_tag.h"
#include "graphics/text_image.h"
#include "image_test_support.h"
#include "test_folder.h"

namespace {

using image_test::at;

using image_test::errorOf;

// The folder, engine state and surface last for one test. Several tests rely on the surface
// keeping its tag, picture and fields from one load to the next.
class ImageTag : public ::testing::Test {
protected:
    TestFolder folder;
    EngineState s;
    Surface surface;

    void writeBmp(const std::string& name, const Surface& picture) { folder.write(name, image_test::bmpFile(picture.image)); }
    void load(std::string_view tag) { loadPicture(s, surface, tag); }
    ScriptErrorRaised loadError(std::string_view tag) {
        return errorOf([&] { load(tag); });
    }
};

TEST_F(ImageTag, ColourFillsMakeStripesFromTheLeft) {
    // Two colours share 640 columns, so each stripe is 320 wide and the change falls between
    // columns 319 and 320. Tags give red first and Bgr blue first: #ff0000 reads back as 0,0,255.
    load(":c;>640,480,#ff0000#0000ff");
    EXPECT_EQ(surface.transMode, kTransCopy);
    ASSERT_EQ(surface.image.width, 640);
    EXPECT_EQ(at(surface, 319, 479), (Bgr{0, 0, 255}));
    EXPECT_EQ(at(surface, 320, 0), (Bgr{255, 0, 0}));

    // 100 / 3 gives stripes of 33 columns: 0 to 32, 33 to 65 and 66 to 98.
    load(">100,10,#ffffff#000000#ff0000");
    EXPECT_EQ(at(surface, 32, 5), (Bgr{255, 255, 255}));
    EXPECT_EQ(at(surface, 33, 5), (Bgr{0, 0, 0}));
    EXPECT_EQ(at(surface, 98, 5), (Bgr{0, 0, 255}));
    EXPECT_EQ(at(surface, 99, 5), (Bgr{0, 0, 0}));  // the column left over stays black
}

TEST_F(ImageTag, ColourFillErrors) {
    std::string colours;
    // 33 colours are one more than a tag may hold. The first case carries them too, and shows that
    // the missing comma is reported before the count.
    for (int i = 0; i < 33; ++i) colours += "#010203";
    struct Case {
        std::string tag, caption, message;
    };
    const Case cases[] = {
        {">4,4" + colours, "エラー", "グラフィックファイルのタグ指定*が間違っています。"},  // no comma after h
        {">4,4," + colours, "エラー", "矩形塗りつぶしの数は32個までです"},
        {">4 4,#000000", "エラー", "グラフィックファイルのタグ指定*が間違っています。"},
        {">4,4,000000", "エラー", "グラフィックファイルのタグ指定*が間違っています。"},
        {">4,4,#00zz00", "構文エラー", "カラー指定が間違っています。HTMLと同じ形式（例：#75fe1b）で指定してください。"},
        {">0,4,#000000", "エラー", "ロード失敗!"},
        {">99999,99999,#000000", "エラー", "ロード失敗!"},
    };
    for (const Case& c : cases) {
        const ScriptErrorRaised e = loadError(c.tag);
        EXPECT_EQ(e.caption, c.caption) << c.tag;
        EXPECT_EQ(e.message, c.message) << c.tag;
    }
    // The limit itself is allowed: 32 colours over 64 columns give stripes of 2, and column 63 is
    // the end of the last one.
    std::string thirtyTwo;
    for (int i = 0; i < 32; ++i) thirtyTwo += "#010203";
    load(">64,1," + thirtyTwo);
    EXPECT_EQ(at(surface, 63, 0), (Bgr{3, 2, 1}));
}

TEST_F(ImageTag, OptionLettersSetTheTransparencyMode) {
    writeBmp("p.bmp", image_test::solid24(4, 2, {1, 2, 3}));
    struct Case {
        const char* tag;
        int mode;
    };
    // A colour key and an index key share mode 2, and blanks or tabs after the colon are skipped.
    // A tag without options takes the default mode, 0 in a fresh state.
    const Case cases[] = {{":l;p.bmp", 0}, {":r;p.bmp", 4}, {":c;p.bmp", 3}, {":a;p.bmp", 1},
                          {": \tc;p.bmp", 3}, {":#102030;p.bmp", 2}, {":!7;p.bmp", 2}, {"p.bmp", 0}};
    for (const Case& c : cases) {
        load(c.tag);
        EXPECT_EQ(surface.transMode, c.mode) << c.tag;
        EXPECT_TRUE(surface.hasImage()) << c.tag;
    }
    load(":#102030;p.bmp");
    EXPECT_EQ(std::vector<int>({surface.keyRed, surface.keyGreen, surface.keyBlue}), std::vector<int>({0x10, 0x20, 0x30}));
    load(":!7;p.bmp");
    EXPECT_EQ(surface.keyIndex, 7);
    // The default matters only to tags that name no mode of their own, which is why the plain
    // "p.bmp" is loaded here.
    s.images.defaultTransMode = kTransAlphaMask;  // after `transmode alpha`
    // An empty name matches no tag, so the load really runs under the new default.
    surface.name.clear();
    load("p.bmp");
    EXPECT_EQ(surface.transMode, kTransAlphaMask);
}

TEST_F(ImageTag, CellSpecifications) {
    writeBmp("anim.bmp", image_test::solid24(300, 2, {9, 9, 9}));
    // Three cells share 300 columns, 100 each. In mode a half of every cell is its mask, which
    // leaves a picture width of 50.
    load(":a/3,100,0;anim.bmp");
    EXPECT_EQ(surface.cellCount, 3);
    EXPECT_EQ(surface.cellWidth(), 50);
    EXPECT_EQ(surface.cellDelay, 100);
    EXPECT_EQ(surface.animMode, 0);

    struct Case {
        const char* tag;
        int cells, delay, animMode;
        std::vector<int> delays;
    };
    // Without a delay, or with mode 3, cellDelay becomes INT_MAX, even where the tag says 50. A
    // list in <> sets it to -1 and fills cellDelays, with commas or blanks between the numbers.
    // Text before the '/' or after the mode is ignored. The row after the lists expects no delays,
    // so a load must clear the old ones.
    const Case cases[] = {
        {":c/3;anim.bmp", 3, INT_MAX, 3, {}},
        {":c/2,50,3;anim.bmp", 2, INT_MAX, 3, {}},
        {":c/2,50,1;anim.bmp", 2, 50, 1, {}},
        {":c/3,<10,20,30>,2;anim.bmp", 3, -1, 2, {10, 20, 30}},
        {":c/2,<5 6>,1;anim.bmp", 2, -1, 1, {5, 6}},
        {":c;anim.bmp", 1, 0, 3, {}},
        {":c xyz/4,7,0 more;anim.bmp", 4, 7, 0, {}},
    };
    for (const Case& c : cases) {
        load(c.tag);
        EXPECT_EQ(surface.cellCount, c.cells) << c.tag;
        EXPECT_EQ(surface.cellDelay, c.delay) << c.tag;
        EXPECT_EQ(surface.animMode, c.animMode) << c.tag;
        EXPECT_EQ(surface.cellDelays, c.delays) << c.tag;
    }
}

TEST_F(ImageTag, MalformedTagsAreTagErrors) {
    writeBmp("p.bmp", image_test::solid24(4, 2, {1, 2, 3}));
    // Some of these parse well but do not fit the picture: ":a/3" needs a picture and a mask
    // column for each of 3 cells, 6 in all, and p.bmp has 4. In the filters a letter must be
    // followed directly by its number, and RGB needs all three numbers with commas between them.
    const char* cases[] = {
        ":c/3,<10,20;p.bmp",      // the list ends early
        ":c/2,<10,20,1;p.bmp",    // no '>' after the last delay
        ":c/2,<10,20>1;p.bmp",    // no comma before the mode
        ":c/2,<10",               // the end of the tag
        ":c/0;p.bmp",             // no cells
        ":c/-2;p.bmp",
        ":c/2,-1,0;p.bmp",        // a negative delay
        ":c/5;p.bmp",             // 5 cells in 4 columns: no cell width
        ":a/3;p.bmp",
        "<B 128>:c;p.bmp",
        "<B>p.bmp",
        "<X1>p.bmp",
        "<RG10,10,10>p.bmp",
        "<RGB10,10>p.bmp",
        "<RGB10 10,10>p.bmp",
        "<RGB 10,10,10>p.bmp",
        "<B10",                   // no closing '>'
        ":s/20,20;#ffffffA",
        ":s/20,20,0#ffffffA",
    };
    for (const char* tag : cases) {
        // Each tag starts from an empty surface, so nothing left by the previous one can influence
        // the result.
        surface.reset();
        const ScriptErrorRaised e = loadError(tag);
        EXPECT_EQ(e.caption, "タグエラー") << tag;
        EXPECT_EQ(e.message, "タグの指定がおかしいです。") << tag;
    }
}

TEST_F(ImageTag, FiltersChangeTheFirstCellOnly) {
    writeBmp("p.bmp", image_test::solid24(4, 1, {200, 100, 50}));
    // Two cells in 4 columns are 2 columns each, so columns 0 and 1 are filtered. 128 out of 255
    // is about half: 200, 100 and 50 become 100, 50 and 25.
    load("<B128>:c/2;p.bmp");
    EXPECT_EQ(at(surface, 0, 0), (Bgr{100, 50, 25}));
    EXPECT_EQ(at(surface, 1, 0), (Bgr{100, 50, 25}));
    EXPECT_EQ(at(surface, 2, 0), (Bgr{200, 100, 50}));  // the second cell is untouched

    // Here the picture is a single cell, so even the last column changes. The numbers come in the
    // order red, green, blue: red 50 is kept by 255, green falls to 0 and blue 200 is halved to
    // 100.
    load("<RGB255,0,128>:c;p.bmp");
    EXPECT_EQ(at(surface, 3, 0), (Bgr{100, 0, 50}));
}

TEST_F(ImageTag, FiltersCombineAndClamp) {
    writeBmp("p.bmp", image_test::solid24(2, 1, {200, 100, 50}));
    // 510 doubles every channel: blue 200 would be 400 and is clamped to 255, green becomes 200
    // and red 100. The colour filter then halves green to 100. The filter letters may be in lower
    // case, and no ':' options need to follow.
    load("<b510,rgb255,128,255>p.bmp");  // brightness first: 255 200 100, then the colour filter
    EXPECT_EQ(at(surface, 0, 0), (Bgr{255, 100, 100}));
}

TEST_F(ImageTag, FiltersNeedAFullColourPicture) {
    DibImage paletted;
    // A paletted picture has indices for pixels, so a filter on its bits would not change colours
    // in any useful way.
    paletted.create(2, 2, 8);
    folder.write("p.bmp", image_test::bmpFile(paletted));
    const ScriptErrorRaised e = loadError("<B100>p.bmp");
    EXPECT_EQ(e.message, "フルカラー画像以外ではフィルタはかけられません");
    load("p.bmp");  // without a filter an 8-bit picture is fine
    EXPECT_EQ(surface.image.bitCount, 8);
}

TEST_F(ImageTag, TheSameTagIsNotLoadedAgain) {
    writeBmp("p.bmp", image_test::solid24(4, 1, {1, 1, 1}));
    load(":c/2;p.bmp");
    // Moving to the second cell shows what a repeated tag still does: it goes back to cell 0
    // although the picture is kept.
    surface.cell = 1;
    // The file changes while the tag stays the same, so the old value 1 afterwards proves that the
    // file was not read again.
    writeBmp("p.bmp", image_test::solid24(4, 1, {2, 2, 2}));
    load(":c/2;p.bmp");
    EXPECT_EQ(surface.cell, 0);
    EXPECT_EQ(at(surface, 0, 0), (Bgr{1, 1, 1}));
    fillSurfaceRect(surface, 0, 0, 1, 1, 0);  // a fill forgets the tag
    load(":c/2;p.bmp");
    // Column 1 lies outside the filled pixel, so a 2 there can only come from the new file.
    EXPECT_EQ(at(surface, 1, 0), (Bgr{2, 2, 2}));
}

TEST_F(ImageTag, AnAsteriskIsAnInvisibleDot) {
    // The text after the asterisk is not looked up as a file. In top-left mode the dot's only
    // pixel is itself the transparent colour, so nothing of it shows.
    load("*anything");
    EXPECT_EQ(surface.image.width, 1);
    EXPECT_EQ(surface.transMode, kTransTopLeft);
    EXPECT_EQ(at(surface, 0, 0), (Bgr{0, 0, 0}));
}

TEST_F(ImageTag, MasksJoinThePictureAndTheMaskFile) {
    writeBmp("pic.bmp", image_test::solid24(3, 2, {10, 20, 30}));
    DibImage grey;
    grey.create(3, 2, 8);
    // The mask file is paletted while the picture is 24-bit: each index 1 has to come out as its
    // palette colour, 77 in all channels, when the two are joined.
    grey.palette[1] = {77, 77, 77, 0};
    std::fill(grey.bits.begin(), grey.bits.end(), 1);
    folder.write("mask.bmp", image_test::bmpFile(grey));
    load(":mmask.bmp;pic.bmp");
    EXPECT_EQ(surface.transMode, kTransAlphaMask);
    // Picture and mask stand side by side, 3 + 3 columns, so column 2 is the last of the picture
    // and column 3 the first of the mask.
    ASSERT_EQ(surface.image.width, 6);
    EXPECT_EQ(surface.cellWidth(), 3);
    EXPECT_EQ(at(surface, 2, 1), (Bgr{10, 20, 30}));
    EXPECT_EQ(at(surface, 3, 0), (Bgr{77, 77, 77}));
    EXPECT_TRUE(surface.name.empty());  // so the tag loads again next time

    const ScriptErrorRaised e = loadError(":mmask.bmp/3;pic.bmp");
    EXPECT_EQ(e.message, "画像指定タグ:mファイル名のときは複数セル画像はサポートしていません。");
}

TEST_F(ImageTag, TextImagesCheckTheirColoursBeforeRendering) {
    // The sizes are well formed, so the missing colour gets its own message instead of the general
    // tag error.
    ScriptErrorRaised e = loadError(":s/20,20,0;ABC");
    EXPECT_EQ(e.caption, "エラー");
    EXPECT_EQ(e.message, "画像タグ:sの次は色指定#rrggbbです。");
    // Each colour gives a cell of its own, two here, and the mode becomes the alpha mask without
    // an option letter asking for it.
    load(":s/20,20,0;#ffffff#ffff00ABC");
    EXPECT_EQ(surface.cellCount, 2);
    EXPECT_EQ(surface.transMode, kTransAlphaMask);
    EXPECT_EQ(surface.isTextImage, 1);
    // Three single-byte characters advance by half of the 20-pixel step each: 3 * 20 / 2 = 30.
    EXPECT_EQ(textImageCellWidth(3, 20, 0 + 20), 30);
}

TEST_F(ImageTag, MissingFilesAndFailedDecodes) {
    ScriptErrorRaised e = loadError("gone.bmp");
    EXPECT_EQ(e.caption, "ロードエラー");
    EXPECT_EQ(e.message, "ファイルgone.bmpを開けません。");
    // The file is found but ends after the BMP signature, so the error is about loading and no
    // longer about opening.
    folder.write("bad.bmp", "BM");
    e = loadError("bad.bmp");
    EXPECT_EQ(e.caption, "エラー");
    EXPECT_EQ(e.message, "ロード失敗!");
    folder.write("odd.xyz", "data");
    // This file exists, yet an unknown extension gives the same message as a missing file.
    e = loadError("odd.xyz");
    EXPECT_EQ(e.message, "ファイルodd.xyzを開けません。");
    // The two bytes are the start marker of a JPEG, with nothing decodable after them.
    folder.write("bad.jpg", "\xFF\xD8 not really");
    e = loadError("bad.jpg");
    EXPECT_EQ(e.message, "JPEGがロード出来ません。OLEが使えません");
}

TEST_F(ImageTag, NoLoadErrorEndsMissingLoadsSilently) {
    s.images.noLoadError = true;
    // The surface ends up without a picture but keeps the tag as its name, so callers have to test
    // hasImage and not the name.
    load(":c/2;gone.bmp");
    EXPECT_FALSE(surface.hasImage());
    EXPECT_EQ(surface.name, ":c/2;gone.bmp");
    // Both switches are on now, and for a .bmp the blank 2x2 picture takes precedence over the
    // silent miss.
    s.images.missingImagesBlank = true;
    load("cursor.bmp");
    EXPECT_EQ(surface.image.width, 2);
    EXPECT_EQ(surface.image.height, 2);
}

TEST_F(ImageTag, JpegModeRetriesTheJpegTwin) {
    s.images.jpegMode = true;
    const Surface picture = image_test::solid24(8, 8, {30, 160, 90});
    folder.write("pic.jpg", image_test::jpegOf(picture));
    // Only pic.jpg exists. The name stored afterwards is the respelt tag, not the one that was
    // asked for.
    load(":c;pic.bmp");
    ASSERT_TRUE(surface.hasImage());
    EXPECT_TRUE(image_test::near(at(surface, 4, 4), {30, 160, 90}, 3));
    EXPECT_EQ(surface.name, ":c;pic.jpg");

    // When the twin is missing too, the message is the whole respelt tag with its options, not
    // just the file name.
    const ScriptErrorRaised e = loadError(":c;gone.bmp");
    EXPECT_EQ(e.caption, "ロードエラー(JPEGMODE)");
    EXPECT_EQ(e.message, ":c;gone.jpg");
}

TEST(JpegModeSpelling, RewritesAsFarAsTheLettersMatch) {
    // The letters b, m and p are tried in that order, become j, p and g, and may be absent: "mp"
    // gives "pg". The first letter that does not fit ends the rewriting, so "bxp" becomes "jxp"
    // and keeps its p. Capitals do not match, a name without a dot stays as it is, and the dot in
    // "dir.x" changes nothing.
    const std::pair<const char*, const char*> cases[] = {
        {"a.bmp", "a.jpg"}, {"dir.x\\a.bmp", "dir.x\\a.jpg"}, {"a.bxp", "a.jxp"}, {"a.mp", "a.pg"},
        {"a.p", "a.g"}, {"a.BMP", "a.BMP"}, {"abmp", "abmp"}, {"a.", "a."}};
    for (auto [tag, spelt] : cases) EXPECT_EQ(jpegModeSpelling(tag), spelt) << tag;
}

}  // namespace
