// The statement loop's speed: a counting loop of ten million passes run
// headless in-process, written with goto and with for/next, a million stores
// into a 1000-element array through an index variable, a million string
// joins and comparisons, and a million gosub/return calls, each beside the
// same work in Lua 5.4 on global variables.  Prints the times and the ratios.
#include <unistd.h>

#include <chrono>
#include <cstdio>
#include <filesystem>
#include <functional>
#include <string>

#include "engine/startup.h"

#if __has_include(<lua.hpp>)
#include <lua.hpp>
#define QUILLORN_HAVE_LUA 1
#endif

namespace {

// Times small workloads written both as engine scripts and as Lua chunks, and prints the two times
// with their ratio. compare runs one pair: runScript plays the script headless in a temporary
// folder, and runLua runs the chunk in a fresh interpreter. A failure in either is reported on
// stderr, but its time is still printed.
constexpr const char* kGotoScript =
    "*define\ngame\n*start\nmov %1,0\n*l\ninc %1\nif %1 < 10000000 goto *l\nend\n";
constexpr const char* kForScript = "*define\ngame\n*start\nfor %1=1 to 10000000\nnext\nend\n";

// Indices run from 0 to 999, and 1000 outer passes over them make the million stores.
constexpr const char* kArrayScript =
    "*define\ndim ?1[999]\ngame\n*start\nmov %3,0\n*outer\nmov %2,0\n*l\nmov ?1[%2],%2\ninc %2\n"
    "if %2 < 1000 goto *l\ninc %3\nif %3 < 1000 goto *outer\nend\n";
// The append comes before the test, so the string is emptied on every tenth pass and never grows
// beyond ten characters.
constexpr const char* kStringScript =
    "*define\ngame\n*start\nmov %1,0\nmov $1,\"\"\n*l\nadd $1,\"a\"\nif $1 == \"aaaaaaaaaa\" mov $1,\"\"\n"
    "inc %1\nif %1 < 1000000 goto *l\nend\n";
// The subroutine stands after end, so only gosub reaches it; it also advances the loop's counter.
constexpr const char* kGosubScript =
    "*define\ngame\n*start\nmov %1,0\n*l\ngosub *f\nif %1 < 1000000 goto *l\nend\n*f\ninc %1\nreturn\n";

// The table is filled first, so the timed loop's stores overwrite elements that exist.
constexpr const char* kArrayLua =
    "a = {}\nfor k = 0, 999 do a[k] = 0 end\no = 0\nwhile o < 1000 do\n  j = 0\n"
    "  while j < 1000 do a[j] = j; j = j + 1 end\n  o = o + 1\nend\n";
constexpr const char* kStringLua =
    "s = \"\"\ni = 0\nwhile i < 1000000 do\n  s = s .. \"a\"\n  if s == \"aaaaaaaaaa\" then s = \"\" end\n"
    "  i = i + 1\nend\n";
constexpr const char* kGosubLua = "i = 0\nfunction f() i = i + 1 end\nwhile i < 1000000 do f() end\n";

constexpr const char* kGotoLua = "i = 0\n::l::\ni = i + 1\nif i < 10000000 then goto l end\n";
// A Lua for variable is local to its loop, so the body copies it to the global i.
constexpr const char* kForLua = "for j = 1, 10000000 do i = j end\n";

double secondsOf(const std::function<void()>& run) {
    const auto start = std::chrono::steady_clock::now();
    run();
    return std::chrono::duration<double>(std::chrono::steady_clock::now() - start).count();
}

double runScript(const char* script) {
    const auto folder = std::filesystem::temp_directory_path() / ("quillorn-bench-" + std::to_string(getpid()));
    std::filesystem::create_directories(folder);
    const auto previous = std::filesystem::current_path();
    ProgramOptions options;
    options.session.headless = true;
    options.gameDir = folder.string();
    options.scriptText = script;
    int status = 0;
    const double seconds = secondsOf([&] { status = runProgram(options); });
    // Restored before the folder goes, so the process is not left in a deleted directory if the
    // run moved there.
    std::filesystem::current_path(previous);
    std::filesystem::remove_all(folder);
    if (status != kExitOk) std::fprintf(stderr, "the script ended with status %d\n", status);
    return seconds;
}

double runLua(const char* chunk) {
#ifdef QUILLORN_HAVE_LUA
    lua_State* lua = luaL_newstate();
    luaL_openlibs(lua);
    // Compiling the chunk is timed but opening the libraries is not, whereas the script's time
    // covers all of runProgram.
    const double seconds = secondsOf([&] {
        if (luaL_dostring(lua, chunk) != LUA_OK) std::fprintf(stderr, "lua: %s\n", lua_tostring(lua, -1));
    });
    lua_close(lua);
    return seconds;
#else
    (void)chunk;
    return 0;
#endif
}

void compare(const char* name, const char* script, const char* lua) {
    const double ours = runScript(script);
    const double theirs = runLua(lua);
    std::printf("%-10s script %.3f s   lua %.3f s", name, ours, theirs);
    // A build without the Lua header gets 0 from runLua, which must not become a divisor.
    if (theirs > 0) std::printf("   script/lua %.2f", ours / theirs);
    std::printf("\n");
}

}  // namespace

int main() {
    compare("goto loop", kGotoScript, kGotoLua);
    compare("for loop", kForScript, kForLua);
    compare("array", kArrayScript, kArrayLua);
    compare("strings", kStringScript, kStringLua);
    compare("gosub", kGosubScript, kGosubLua);
    return 0;
}
