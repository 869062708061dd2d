// In-process runs of screen scripts on the headless platform and its virtual
// clock, in a game folder of their own.  What the window shows is read back
// through the input file's `shot` steps.
#pragma once

#include <gtest/gtest.h>

#include <memory>
#include <stdexcept>
#include <string>

#include "graphics/scene_commands.h"
#include "graphics/surface_blit.h"
#include "image_test_support.h"
#include "language_test_support.h"
#include "platform/platform.h"
#include "test_folder.h"

namespace scene_test {

struct Stalled {};

// A game whose definition block runs DEFINES and whose *start runs LINES and
// then `end`; the screen is made as at the start of a run and a game.
// INPUT holds the input steps; by default one `shot` for shown().
struct SceneRun {
    TestFolder folder;
    std::unique_ptr<platform::Platform> platform;
    std::unique_ptr<ScriptRun> run;
    EngineState* s = nullptr;
    Surface captured;  // the last `shot`
    int shots = 0;

    explicit SceneRun(const std::string& lines, const std::string& defines = {}, const std::string& input = "shot f\n") {
        folder.write("input.txt", input);
        platform::HeadlessOptions options;
        options.inputFile = (folder.path() / "input.txt").string();
        options.onStall = [](std::string_view) { throw Stalled{}; };
        options.writePng = [this](const platform::FrameView& frame, const std::string&) {
            captured.createBlank(frame.width, frame.height, 24);
            std::copy(frame.pixels, frame.pixels + static_cast<size_t>(frame.stride) * frame.height,
                      captured.image.bits.begin());
            ++shots;
            return true;
        };
        platform = platform::makeHeadlessPlatform(options);
        run = std::make_unique<ScriptRun>(";\n*define\n" + defines + "\ngame\n*start\n" + lines + "\nend\n");
        s = &run->s;
        s->platform = platform.get();
        installSceneHooks(*s);
        s->surfaces.createAtScreenSize(s->script.screenWidth, s->script.screenHeight);
        s->hooks.createScreen(*s);
        s->hooks.resetPerGame(*s);
    }

    // Plays the definition block and the game; the error it stopped with, if any.
    std::optional<ScriptErrorRaised> play() { return run->playAll(); }
    void playOk() {
        auto error = play();
        ASSERT_FALSE(error) << describe(error);
    }
    std::uint32_t now() { return platform->now(); }
    Surface& display() { return s->surfaces.display; }
    Surface& scene() { return s->surfaces.scene; }

    // What the window shows now: the input steps left are delivered as to a
    // wait for input, which takes the `shot`.
    const Surface& shown() {
        const int before = shots;
        try {
            const platform::WaitRequest click{"click", std::nullopt, true, true, std::nullopt};
            while (shots == before) platform->nextEvent(click);
        } catch (const Stalled&) {
        }
        return captured;
    }
};

inline bool samePixels(const Surface& a, const Surface& b) { return a.image.bits == b.image.bits; }

}  // namespace scene_test

// A script error a scene command must raise: its definition-block line, its
// game line, and the box it shows.
struct SceneErrorCase {
    const char* define;
    const char* line;
    const char* caption;
    const char* message;
};

template <typename Game>
void expectSceneErrors(std::initializer_list<SceneErrorCase> cases) {
    for (const SceneErrorCase& c : cases) {
        Game game(c.line, c.define);
        auto error = game.play();
        ASSERT_TRUE(error) << c.line << c.define;
        EXPECT_EQ(error->caption, c.caption) << c.line << c.define;
        EXPECT_EQ(error->message, c.message) << c.line << c.define;
    }
}
