// In-process runs of sprite scripts: every hook installed, the screen made,
// the definition block, the window timer and the game reset as at start-up,
// then the game until `end`, an error or a stalled wait.  Scripts are UTF-8;
// every `shot` step of the input is kept as a picture.
#pragma once

#include <gtest/gtest.h>
#include <unistd.h>

#include <filesystem>
#include <fstream>
#include <memory>
#include <optional>
#include <string>
#include <vector>

#include "engine/engine_state.h"
#include "engine/game_reset.h"
#include "engine/hook_registry.h"
#include "engine/labels.h"
#include "engine/script_error.h"
#include "engine/statement_loop.h"
#include "graphics/surface_blit.h"
#include "platform/platform.h"
#include "platform/text_encoding.h"
#include "text/text_part.h"
#include "test_folder.h"

namespace sprite_test {

// The onStall handler throws this to unwind out of a wait that would not finish; play() catches it
// and leaves error empty, so a stall looks like a normal end.
struct Stalled {};

// The constructor only prepares the run; no script line executes until play(), which leaves time
// to write pictures into folder. The writePng callback holds this, so the object must stay where
// it was built; the unique_ptr members and the declared destructor rule out copies and moves.
struct SpriteRun {
    TestFolder folder;  // the working directory: pictures go here before play()
    std::unique_ptr<EngineState> state = std::make_unique<EngineState>();
    // Bound to *state, so it must stay declared after state: members are initialised in
    // declaration order.
    EngineState& s = *state;
    std::unique_ptr<platform::Platform> platform;
    std::vector<Surface> shots;
    // Runs parallel to shots: entry i is the platform's clock when picture i was taken.
    std::vector<std::uint32_t> shotTimes;
    std::optional<ScriptErrorRaised> error;
    std::filesystem::path inputFile;

    explicit SpriteRun(const std::string& lines, const std::string& defines = {},
                       const std::vector<std::string>& steps = {}) {
        platform::HeadlessOptions options;
        if (!steps.empty()) {
            static int counter = 0;
            // The process id separates test processes running side by side, the counter separates
            // runs within one process.
            inputFile = std::filesystem::temp_directory_path() /
                        ("quillorn-sprite-" + std::to_string(getpid()) + "-" + std::to_string(counter++) + ".txt");
            // The stream closes at the end of this block, so the steps are on disk before the
            // platform is made.
            std::ofstream out(inputFile);
            for (const auto& step : steps) out << step << "\n";
            options.inputFile = inputFile.string();
        }
        options.onStall = [](std::string_view) { throw Stalled{}; };
        // The frame is only a view, so its pixels are copied. The copy is one block: frame.stride
        // must equal the 24-bit stride that createBlank chose, with the rows in the same order.
        options.writePng = [this](const platform::FrameView& frame, const std::string&) {
            Surface shot;
            shot.createBlank(frame.width, frame.height, 24);
            std::copy(frame.pixels, frame.pixels + static_cast<size_t>(frame.stride) * frame.height,
                      shot.image.bits.begin());
            shots.push_back(std::move(shot));
            shotTimes.push_back(platform->now());
            return true;
        };
        platform = platform::makeHeadlessPlatform(options);
        s.platform = platform.get();
        installAllHooks(s);
        loadScriptFromText(s.script, platform::utf8ToSjis(";\n*define\n" + defines + "\ngame\n*start\n" + lines + "\nend\n"));
        if (s.hooks.createScreen) s.hooks.createScreen(s);
        resetTextPerRun(s);
        buildLabelTable(s);
    }
    ~SpriteRun() {
        if (!inputFile.empty()) std::filesystem::remove(inputFile);
    }

    // Runs the script in two passes, the definition block and then the game. The statement bound
    // is set after the first pass and the reset, so the game pass gets all of it.
    SpriteRun& play(long long statementBound = 100000) {
        try {
            s.dispatch.inDefineBlock = true;
            executeLines(s, true);
            if (s.hooks.afterDefinitionBlock) s.hooks.afterDefinitionBlock(s);
            s.platform->sleep(500);  // as start-up does, until the window timer ticks
            gameReset(s);
            s.dispatch.inDefineBlock = false;
            s.run.statementBudget = statementBound;
            executeLines(s, false);
        } catch (const ScriptErrorRaised& e) {
            error = e;
        } catch (const Stalled&) {
        } catch (const ProgramEnd&) {
        }
        return *this;
    }
    // The message after << is evaluated only when the expectation fails, so error is not
    // dereferenced while empty.
    SpriteRun& playOk() {
        play();
        EXPECT_FALSE(error) << error->caption << " " << error->message;
        return *this;
    }

    std::uint32_t now() { return platform->now(); }
    Surface& display() { return s.surfaces.display; }
    int number(int n) const { return s.variables.numbers[static_cast<size_t>(n)]; }
    std::string errorText() const { return error ? error->message : std::string(); }
    std::string errorCaption() const { return error ? error->caption : std::string(); }
};

inline Bgr at(const Surface& surface, int x, int y) { return readPixel(surface.image, x, y); }

}  // namespace sprite_test
