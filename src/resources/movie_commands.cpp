/*
 * Reads the arguments of the movie commands from the script and turns them into one MovieRequest
 * for playMovie(). The two-argument commands share one reader and differ in the kind they ask for,
 * while the movie command takes a list of named options. Arguments are consumed strictly in script
 * order, as every read moves the script position.
 */
#include "resources/movie_commands.h"

#include "engine/engine_state.h"
#include "engine/readers.h"
#include "engine/script_error.h"
#include "engine/variables.h"
#include "resources/movie_session.h"

namespace {

MovieRequest fileAndSkippable(EngineState& s, MovieKind kind) {
    MovieRequest request;
    request.kind = kind;
    request.file = readStringExpression(s);
    readComma(s);
    request.click = readIntegerExpression(s) != 0;
    return request;
}

void cmdAvi(EngineState& s) { playMovie(s, fileAndSkippable(s, MovieKind::Avi)); }

void cmdMpegplay(EngineState& s) { playMovie(s, fileAndSkippable(s, MovieKind::Graph)); }

void cmdMpegplay2(EngineState& s) {
    constexpr const char* kNotNumeric = "mpegplay2の第一引数は数字変数です。";
    // The sign is checked before the destination is read, so that another kind of variable is
    // refused with this command's own message.
    if (peekAfterBlanks(s) != '%') scriptError("構文エラー", kNotNumeric);
    const Destination target = readDestination(s, "構文エラー", kNotNumeric);
    readComma(s);
    const MovieOutcome outcome = playMovie(s, fileAndSkippable(s, MovieKind::Graph));
    storeNumber(s, target, outcome == MovieOutcome::Played ? 1 : 0);
}

void readMovieOptions(EngineState& s, MovieRequest& request) {
    while (readOptionalComma(s)) {
        const std::string option = readCommandName(s);
        if (option == "pos" || option == "position") {
            // The four numbers follow the option name in this order, each after a required comma:
            // pos,10,20,320,240 gives x 10, y 20, width 320 and height 240.
            int* fields[] = {&request.rect.x, &request.rect.y, &request.rect.width, &request.rect.height};
            for (int* field : fields) {
                readComma(s);
                *field = readIntegerExpression(s);
            }
        } else if (option == "click") {
            request.click = true;
        } else if (option == "loop") {
            request.loop = true;
        } else if (option == "async") {
            request.async = true;
        } else {
            scriptError("エラー", "movie命令に与えるパラメータが間違っています。");
        }
    }
}

void cmdMovie(EngineState& s) {
    const char first = peekAfterBlanks(s);
    // A file argument is a string expression, so a bare s can only begin the stop form.
    if (first == 's' || first == 'S') {
        if (readCommandName(s) != "stop") scriptError("エラー", "movie命令への指定が間違っています。");
        // Stopping when no asynchronous movie plays does nothing and is no error.
        if (s.movie.playing && s.movie.async) endMovie(s, "stop");
        return;
    }
    MovieRequest request;
    request.file = readStringExpression(s);
    readMovieOptions(s, request);
    // A rectangle of no size is the whole screen, as the default is.
    playMovie(s, request);
}

// Flash movies are not played: the arguments are read and dropped.
void cmdSwf(EngineState& s) {
    // Stops at the end of the statement or when no comma follows, so any number of arguments is
    // accepted, even none.
    for (;;) {
        const char c = peekAfterBlanks(s);
        if (c == '\n' || c == '\0' || c == ':' || c == ';') return;
        if (c == '"' || c == '$') readStringExpression(s);
        else readIntegerExpression(s);
        if (!readOptionalComma(s)) return;
    }
}

const CommandSpec kMovieCommands[] = {
    {"avi", cmdAvi}, {"mpegplay", cmdMpegplay}, {"mpegplay2", cmdMpegplay2}, {"movie", cmdMovie}, {"swf", cmdSwf},
};

}  // namespace

CommandList movieCommands() { return kMovieCommands; }
