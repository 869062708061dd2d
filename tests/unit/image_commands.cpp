// The image commands read their arguments from the script and change the
// loader settings or the background: spi, jpegmode, noloaderror, transmode
// and convgif.
#include <gtest/gtest.h>

#include <functional>

#include "engine/engine_state.h"
#include "engine/script_error.h"
#include "graphics/image_commands.h"
#include "image_test_support.h"
#include "test_folder.h"

namespace {

using image_test::at;

// Runs command NAME with the script ARGUMENTS after it.
void run(EngineState& s, std::string_view name, const std::string& arguments) {
    // The text holds the arguments without the command name, and the cursor is set to its start,
    // so the command begins reading at its first argument.
    loadScriptFromText(s.script, arguments);
    s.script.cursor = 0;
    // The first entry of that name runs and ends the helper. FAIL is reached only when the table
    // has no such name, so a misspelt command cannot pass unnoticed.
    for (const CommandSpec& command : imageCommands())
        if (command.name == name) return command.run(s);
    FAIL() << "no command " << name;
}

using image_test::errorOf;

TEST(ImageCommands, SpiRegistersLowerCasedPluginsUpToFifty) {
    EngineState s;
    // In the script this is one quoted string, with '|' between the plugin's path and its
    // extension. Both halves end up in lower case.
    run(s, "spi", "\"Dll\\IFJ.SPI|XYZ\"");
    ASSERT_EQ(s.images.plugins.size(), 1u);
    EXPECT_EQ(s.images.plugins[0].pluginPath, "dll\\ifj.spi");
    EXPECT_EQ(s.images.plugins[0].extension, "xyz");
    EngineState japanese;  // the second byte of ア (0x83 0x41) is no letter
    run(japanese, "spi", "\"\x83\x41.SPI|X\"");
    EXPECT_EQ(japanese.images.plugins[0].pluginPath, "\x83\x41.spi");
    // Together with the plugin registered first, these 49 make the full 50, so the next spi is the
    // one that raises.
    for (int i = 1; i < 50; ++i) run(s, "spi", "\"p.spi|abc\"");
    const ScriptErrorRaised e = errorOf([&] { run(s, "spi", "\"p.spi|abc\""); });
    EXPECT_EQ(e.caption, "エラー");
    EXPECT_EQ(e.message, "SPI設定が多すぎます。");
    s.images.resetPerRun();
    EXPECT_TRUE(s.images.plugins.empty());
}

TEST(ImageCommands, SwitchesLastForTheRun) {
    EngineState s;
    run(s, "jpegmode", "");
    run(s, "noloaderror", "");
    EXPECT_TRUE(s.images.jpegMode);
    EXPECT_TRUE(s.images.noLoadError);
    s.images.resetPerRun();
    EXPECT_FALSE(s.images.jpegMode || s.images.noLoadError);
}

TEST(ImageCommands, TransmodeKnowsThreeWords) {
    EngineState s;
    const std::pair<const char*, int> cases[] = {{"alpha", 1}, {"copy", 3}, {" LeftUp", 0}};
    // The blank before LeftUp and its capitals show that leading blanks are skipped and letter
    // case is ignored.
    for (auto [word, mode] : cases) {
        run(s, "transmode", word);
        EXPECT_EQ(s.images.defaultTransMode, mode) << word;
    }
    const ScriptErrorRaised e = errorOf([&] { run(s, "transmode", "right"); });
    EXPECT_EQ(e.caption, "構文エラー");
    EXPECT_EQ(e.message, "不正な命令\"transmode\"です。");
}

TEST(ImageCommands, ConvgifCopiesTheFirstFrameToTheBackground) {
    TestFolder folder;
    EngineState s;
    s.surfaces.createAtScreenSize(8, 8);
    // Palette black and white; index 0 transparent.
    const std::string gif = image_test::gifOf(2, 2, {1, 0, 0, 1}, {{0, 0, 0}, {255, 255, 255}}, 0);
    folder.write("title.gif", gif);
    // The grey marks what convgif leaves alone: (2,0) lies just outside the 2x2 frame and must
    // still be 128 afterwards.
    fillSurfaceRect(s.surfaces.background, 0, 0, 8, 8, 0x00808080);
    run(s, "convgif", "\"title.gif\"");
    // The frame's indices are 1,0 over 0,1, so the white pixels lie on the diagonal.
    EXPECT_EQ(at(s.surfaces.background, 0, 0), (Bgr{255, 255, 255}));
    EXPECT_EQ(at(s.surfaces.background, 1, 0), (Bgr{0, 0, 0}));  // transparent: black, as the loader renders it
    EXPECT_EQ(at(s.surfaces.background, 1, 1), (Bgr{255, 255, 255}));
    EXPECT_EQ(at(s.surfaces.background, 2, 0), (Bgr{128, 128, 128}));

    const ScriptErrorRaised e = errorOf([&] { run(s, "convgif", "\"gone.gif\""); });
    EXPECT_EQ(e.message, "JPEGがロード出来ません。OLEが使えません");
}

}  // namespace
