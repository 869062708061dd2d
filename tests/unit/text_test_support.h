// In-process runs of scripts for the text tests: a headless platform with
// the virtual clock, the screen surfaces, every hook, the definition block
// and then the game until `end`, an error or a stalled wait.  Scripts are
// written in UTF-8 and converted to Shift-JIS; one font file is pinned so
// that glyph pixels are reproducible.
#pragma once

#include <gtest/gtest.h>
#include <unistd.h>

#include <cstdlib>
#include <filesystem>
#include <fstream>
#include <functional>
#include <memory>
#include <optional>
#include <string>
#include <vector>

#include "engine/engine_state.h"
#include "graphics/surface.h"
#include "engine/game_reset.h"
#include "engine/hook_registry.h"
#include "engine/labels.h"
#include "engine/run_state.h"
#include "engine/script_error.h"
#include "engine/statement_loop.h"
#include "platform/platform.h"
#include "platform/text_encoding.h"
#include "text/text_part.h"

inline constexpr const char* kPinnedFont = "/usr/share/fonts/opentype/ipafont-gothic/ipag.ttf";
inline const bool kFontPinned = (setenv("QUILLORN_FONT", kPinnedFont, 1), true);

struct StalledWait {
    std::string kind;
};

inline std::string sjis(const std::string& utf8) { return platform::utf8ToSjis(utf8); }

struct TextRun {
    EngineState s;
    std::unique_ptr<platform::Platform> platform;
    std::optional<ScriptErrorRaised> error;
    std::optional<std::string> stalledKind;
    std::filesystem::path inputFile;
    // What the window showed at each `shot` step, in order.
    std::vector<Surface> shots;
    // Runs after the game reset, before the game (menu states and the like).
    std::function<void(EngineState&)> afterReset;

    // SCRIPT is UTF-8; STEPS are input steps of the headless platform.
    explicit TextRun(const std::string& script, const std::vector<std::string>& steps = {}) {
        platform::HeadlessOptions options;
        if (!steps.empty()) {
            inputFile = std::filesystem::temp_directory_path() /
                        ("quillorn-text-" + std::to_string(getpid()) + "-" + std::to_string(counter()++) + ".txt");
            std::ofstream out(inputFile);
            for (const auto& step : steps) out << step << "\n";
            options.inputFile = inputFile.string();
        }
        options.onStall = [](std::string_view kind) { throw StalledWait{std::string(kind)}; };
        options.writePng = [this](const platform::FrameView& frame, const std::string&) {
            Surface& shot = shots.emplace_back();
            shot.createBlank(frame.width, frame.height, 24);
            std::copy(frame.pixels, frame.pixels + static_cast<size_t>(frame.stride) * frame.height,
                      shot.image.bits.begin());
            return true;
        };
        platform = platform::makeHeadlessPlatform(options);
        s.platform = platform.get();
        installAllHooks(s);
        loadScriptFromText(s.script, sjis(script));
        s.hooks.createScreen(s);  // the surfaces and the scene's layout at the screen size
        resetTextPerRun(s);
        buildLabelTable(s);
    }
    ~TextRun() {
        if (!inputFile.empty()) std::filesystem::remove(inputFile);
    }

    TextRun& play(long long statementBound = 100000) {
        try {
            s.dispatch.inDefineBlock = true;
            executeLines(s, true);
            gameReset(s);
            if (afterReset) afterReset(s);
            s.dispatch.inDefineBlock = false;
            s.run.statementBudget = statementBound;
            executeLines(s, false);
        } catch (const ScriptErrorRaised& e) {
            error = e;
        } catch (const StalledWait& e) {
            stalledKind = e.kind;
        } catch (const ProgramEnd&) {
        }
        return *this;
    }

    std::uint32_t now() { return platform->now(); }
    std::string stringVariable(int n) const { return platform::sjisToUtf8(s.variables.strings[n]); }
    int number(int n) const { return s.variables.numbers[n]; }

private:
    static int& counter() {
        static int n = 0;
        return n;
    }
};
