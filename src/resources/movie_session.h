// Playing one movie over the screen: the file resolved as every resource,
// the player opened over its bytes, the picture presented over the screen
// as it falls due (by the platform clock: the virtual clock in headless
// runs, where every picture is waited for so that runs repeat exactly), the
// sound in the mixer, and the end: complete, a click, a stop or an error.
#pragma once

#include <string>
#include <string_view>

#include "resources/movie_state.h"

struct EngineState;

struct MovieRequest {
    std::string file;  // the script's Shift-JIS name
    MovieKind kind = MovieKind::Graph;
    MovieRect rect;          // width 0: the whole screen
    bool click = false;      // a click ends it (skippable, or `click`)
    bool loop = false;
    bool async = false;
};

enum class MovieOutcome { Played, Missing, NotCreated };

// Plays REQUEST; blocks unless it is asynchronous.  A movie already playing
// asynchronously is stopped first.
MovieOutcome playMovie(EngineState& s, const MovieRequest& request);

// Ends the movie that plays, if any, with HOW in the event log.
void endMovie(EngineState& s, std::string_view how);

// The gain of a movie's sound at the music attenuation 0..100 (100: silent).
float movieGainOfAttenuation(int attenuation);

void installMovieHooks(EngineState& s);
