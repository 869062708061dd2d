// Script errors.  A reader or command that meets a bad argument calls
// scriptError(); it never returns.  The error travels to the run loop, which
// shows the report box with the script position and shuts the program down.
#pragma once

#include <string>
#include <string_view>

// Captions and messages are UTF-8.  Script bytes put into a message go
// through fromScript() first.
struct ScriptErrorRaised {
    std::string caption;
    std::string message;
};

[[noreturn]] void scriptError(std::string_view caption, std::string_view message);

// Shift-JIS text from the script, made fit for a UTF-8 message.
std::string fromScript(std::string_view sjis);

// printf-style composition of a message (UTF-8 format, UTF-8 arguments).
std::string formatMessage(const char* format, ...) __attribute__((format(printf, 1, 2)));
