/*
 * Switches text and savepoint modes and registers Lua functions by writing flags and map entries;
 * no Lua code runs here. The statement loop tests those flags and the callback keys later, when it
 * meets a tag, a line of text or a savepoint. Callbacks and Lua subroutines share one map, and a
 * second registration under the same key is an error.
 */
#include "engine/statement_commands.h"

#include "engine/engine_state.h"
#include "engine/readers.h"
#include "engine/script_error.h"

namespace {

[[noreturn]] void noLuaBridge() { scriptError("エラー", "qllua.dllがありません。"); }

void cmdLuacall(EngineState& s) {
    if (!s.hooks.luaCommand) noLuaBridge();
    std::string name = readCommandName(s);
    static const char* const kCallbacks[] = {"tag", "text0", "text", "animation", "close", "end",
                                             "transition", "savepoint", "save", "load", "reset"};
    bool known = false;
    for (const char* callback : kCallbacks) known = known || name == callback;
    if (!known) scriptError("エラー", "定義されていないコールバック関数を登録しようとしました。");
    if (name == "tag") s.dispatch.tagMode = true;
    // The prefix test takes in both "text" and "text0". In this mode the text and tag handlers
    // leave out their own savepoints, and a pending one is taken at a line start instead.
    if (name == "tag" || name.rfind("text", 0) == 0) s.dispatch.luaTextMode = true;
    // The colon keeps callbacks apart from luasub names, which go into the same map bare: "text"
    // is stored as ":text" with the value "QLCALL_text".
    std::string key = ":" + name;
    if (s.dispatch.callbacks.count(key))
        scriptError("エラー", formatMessage("luacallの二重登録です。%s", fromScript(key).c_str()));
    s.dispatch.callbacks.emplace(key, "QLCALL_" + name);
}

void cmdLuasub(EngineState& s) {
    if (!s.hooks.luaCommand) noLuaBridge();
    skipBlanks(s);
    if (s.script.current() == '_') scriptError("エラー", "luasubサブルーチンの一文字目に_は使えません。");
    std::string name = readCommandName(s);
    if (s.dispatch.callbacks.count(name))
        scriptError("エラー", formatMessage("luasubの二重登録です。%s", fromScript(name).c_str()));
    s.dispatch.callbacks.emplace(name, "QLCOM_" + name);
}

void cmdLinepage(EngineState& s) { s.dispatch.linePageMode = true; }

void cmdLinepage2(EngineState& s) {
    s.dispatch.linePage2Mode = true;
    // Counts rows from the bottom of the page; assembleTextSegment() uses it to choose between a
    // page-end mark and a plain click mark.
    s.textFlow.clickStrLines = readIntegerExpression(s);
}

void cmdPagetag(EngineState& s) { s.dispatch.pageTagMode = true; }
void cmdZenkakko(EngineState& s) { s.dispatch.fullWidthBracketMode = true; }
void cmdAutosaveoff(EngineState& s) { s.dispatch.autoSaveOff = true; }
void cmdSaveon(EngineState& s) { s.dispatch.savePointPending = true; }
void cmdSaveoff(EngineState& s) { s.dispatch.savePointPending = false; }

const CommandSpec kStatementCommands[] = {
    {"autosaveoff", cmdAutosaveoff}, {"zenkakko", cmdZenkakko}, {"linepage", cmdLinepage},
    {"linepage2", cmdLinepage2},     {"pagetag", cmdPagetag},   {"luasub", cmdLuasub},
    {"luacall", cmdLuacall},         {"saveon", cmdSaveon},     {"saveoff", cmdSaveoff},
};

}  // namespace

CommandList statementCommands() { return kStatementCommands; }
