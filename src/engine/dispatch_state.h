// The statement loop's and the dispatcher's state: request flags, save-point
// flags, the mode flags set by the definition block, user and script-hook
// commands.
#pragma once

#include <map>
#include <string>
#include <unordered_set>
#include <vector>

struct DispatchState {
    bool inDefineBlock = false;
    bool quitRequested = false;
    bool resetRequest = false;
    bool systemResetRequest = false;
    bool savePointPending = false;
    bool autoSaveOff = false;
    bool tagHandled = false;

    // Mode flags: set once by their definition-block command, kept for the process.
    bool tagMode = false;
    bool luaTextMode = false;
    bool englishMode = false;
    bool fullWidthBracketMode = false;
    bool textGosubMode = false;
    bool pageTagMode = false;
    bool linePageMode = false;
    bool linePage2Mode = false;
    bool readMarkMode = true;

    std::map<std::string, std::string> callbacks;  // ":name" or command -> Lua function
    std::vector<std::string> userCommands;          // `defsub`, declaration order
    std::unordered_set<std::string> userCommandSet;

    void resetPerRun() {
        userCommands.clear();
        userCommandSet.clear();
        readMarkMode = true;
    }
    void resetPerGame() {
        savePointPending = true;
        tagHandled = false;
        systemResetRequest = false;
    }
};
