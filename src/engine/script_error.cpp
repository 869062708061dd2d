/*
 * Raises script errors as exceptions that own their text, and builds that text from printf-style
 * formats and converted script bytes.
 */
#include "engine/script_error.h"

#include <cstdarg>
#include <cstdio>
#include <vector>

#include "platform/text_encoding.h"

void scriptError(std::string_view caption, std::string_view message) {
    throw ScriptErrorRaised{std::string(caption), std::string(message)};
}

std::string fromScript(std::string_view sjis) { return platform::sjisToUtf8(sjis); }

std::string formatMessage(const char* format, ...) {
    va_list args;
    va_start(args, format);
    va_list copy;
    // The measuring pass uses up its va_list, so it gets a copy and leaves args for the writing
    // pass.
    va_copy(copy, args);
    int needed = std::vsnprintf(nullptr, 0, format, copy);
    va_end(copy);
    std::string out;
    if (needed > 0) {
        std::vector<char> buffer(static_cast<size_t>(needed) + 1);
        std::vsnprintf(buffer.data(), buffer.size(), format, args);
        out.assign(buffer.data(), static_cast<size_t>(needed));
    }
    va_end(args);
    return out;
}
