/*
 * Runs archive commands as a script line would and checks the settings they leave in the engine
 * state. The run helper loads the arguments as a one-line script and calls the command found by
 * name; errorOf wraps it and turns a raised script error into text. Settings carry over between
 * runs on one EngineState, which the mode and limit tests rely on.
 */
#include <gtest/gtest.h>

#include <string>

#include "engine/engine_state.h"
#include "engine/script_error.h"
#include "resources/archive_commands.h"

namespace {

// Runs the archive command NAME with ARGUMENTS as the rest of its line.
void run(EngineState& s, std::string_view name, const std::string& arguments) {
    loadScriptFromText(s.script, arguments + "\n");
    s.script.cursor = 0;
    // A match returns at once, so FAIL is reached only for a name that is not in the list.
    for (const CommandSpec& command : archiveCommands())
        if (command.name == name) return command.run(s);
    FAIL() << "no command " << name;
}

// Gives caption and message joined by a colon, or a fixed text when nothing was raised, so both
// outcomes compare as strings.
std::string errorOf(EngineState& s, std::string_view name, const std::string& arguments) {
    try {
        run(s, name, arguments);
    } catch (const ScriptErrorRaised& e) {
        return e.caption + ":" + e.message;
    }
    return "<no error>";
}

TEST(ArchiveCommands, ModesAndLeadingBytes) {
    struct Case {
        std::vector<const char*> commands;
        int leading;
    };
    // The two modes add up, 1 for ql2 and 2 for ql3, and a later qla does not take the bytes back.
    const Case cases[] = {{{"qla"}, 0}, {{"ql2"}, 1}, {{"ql3"}, 2}, {{"ql2", "ql3"}, 3}, {{"ql3", "qla"}, 2}};
    for (const auto& c : cases) {
        EngineState s;
        for (const char* command : c.commands) run(s, command, "");
        EXPECT_TRUE(s.archives.qlaMode);
        EXPECT_EQ(s.archives.leadingBytes(), c.leading) << c.commands[0];
    }
}

TEST(ArchiveCommands, FoldersLoseOneTrailingSeparator) {
    struct Case {
        const char* argument;
        const char* folder;
    };
    const Case cases[] = {
        {"\"data\"", "data"},
        {"\"data\\\"", "data"},
        {"\"data\\\\\"", "data\\"},
        {"\"a\\b/\"", "a\\b"},
        {"\"\x83\x5C\"", "\x83\x5C"},  // the second byte of a character, not a separator
    };
    for (const auto& c : cases) {
        EngineState s;
        run(s, "qladir", c.argument);
        EXPECT_EQ(s.archives.primaryFolder, c.folder) << c.argument;
        run(s, "addqladir", c.argument);
        EXPECT_EQ(s.archives.addedFolder, c.folder) << c.argument;
    }
}

TEST(ArchiveCommands, FolderLengthLimits) {
    EngineState s;
    // The limit is 255 bytes without the quotes; both commands refuse 256, each in its own words.
    const std::string longest = "\"" + std::string(255, 'd') + "\"";
    const std::string tooLong = "\"" + std::string(256, 'd') + "\"";
    EXPECT_EQ(errorOf(s, "qladir", longest), "<no error>");
    EXPECT_EQ(errorOf(s, "addqladir", longest), "<no error>");
    EXPECT_EQ(errorOf(s, "qladir", tooLong), "エラー:ディレクトリが長すぎます。");
    EXPECT_EQ(errorOf(s, "addqladir", tooLong), "エラー:ディレクトリ名が長すぎます");
}

TEST(ArchiveCommands, ArcRegistrationsAreLowerCasedAndLimited) {
    EngineState s;
    run(s, "arc", "\"DATA\\Voice.ARC|Plugins\\QLUnarc.DLL\"");
    ASSERT_EQ(s.archives.externalArchives.size(), 1u);
    EXPECT_EQ(s.archives.externalArchives[0], "data\\voice.arc|plugins\\qlunarc.dll");
    // Starts at 1 because one archive is registered already, so the table is exactly full when the
    // loop ends.
    for (int i = 1; i < kMaxExternalArchives; ++i) run(s, "arc", "\"a.arc|b.dll\"");
    EXPECT_EQ(errorOf(s, "arc", "\"a.arc|b.dll\""), "エラー:SPI設定が多すぎます。");
    s.archives.resetPerRun();
    EXPECT_TRUE(s.archives.externalArchives.empty());
}

}  // namespace
