// The movie record: the one movie that may play, how it was asked for, the
// picture it shows over the screen and the temporary file it plays from.
#pragma once

#include <cstdint>
#include <filesystem>
#include <memory>
#include <string>
#include <vector>

#include "resources/movie_player.h"

struct MovieRect {
    int x = 0, y = 0, width = 0, height = 0;  // screen pixels
};

enum class MovieKind { Avi, Graph };

struct MovieState {
    MovieState();
    MovieState(const MovieState&) = delete;
    MovieState& operator=(const MovieState&) = delete;
    ~MovieState();

    // A movie has started and not ended (the window keeps it on top, the
    // music setter reaches its sound, music ducking pauses).
    bool playing = false;
    bool async = false;  // it plays on while the script runs
    MovieKind kind = MovieKind::Graph;
    std::unique_ptr<MoviePlayer> player;
    std::filesystem::path temporaryFile;  // empty: played in place
    std::string file;                     // the script's name, for the event log

    // The options of `movie` (the whole screen for the others).
    MovieRect rect;
    bool click = false;
    bool loop = false;

    std::uint32_t startedAt = 0;  // platform clock at the start (or the last loop)
    MovieFrame frame;             // the picture shown; empty before the first
    int framesShown = 0;          // since the start or the last loop
    std::vector<std::uint8_t> composed;  // the screen with the picture over it
};
