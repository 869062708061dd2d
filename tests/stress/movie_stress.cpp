// The movie player's thread against the interpreter's side and SDL's audio
// thread (the dummy driver): pictures taken in real time, loops (rewinds)
// while the decoder runs, stops while its queue is full and nobody takes
// pictures, and the sound stream attached to and detached from the mixer
// while it mixes.  Run under ThreadSanitizer by scripts/test.sh.
#include <chrono>
#include <cstdio>
#include <cstdlib>
#include <string>
#include <thread>

#include "movie_fixture.h"
#include "platform/audio_device.h"
#include "platform/temp_folder.h"
#include "resources/mixer.h"
#include "resources/movie_player.h"

namespace {

using Clock = std::chrono::steady_clock;

std::unique_ptr<MoviePlayer> openMovie(const std::filesystem::path& path) {
    MovieOpenFailure failure = MovieOpenFailure::None;
    std::string text;
    auto player = MoviePlayer::open({path, 0, 0}, 64, 48, failure, text);
    if (!player) std::fprintf(stderr, "movie_stress: cannot open %s: %s\n", path.c_str(), text.c_str());
    return player;
}

std::int64_t msSince(Clock::time_point start) {
    return std::chrono::duration_cast<std::chrono::milliseconds>(Clock::now() - start).count();
}

}  // namespace

int main() {
    setenv("SDL_AUDIODRIVER", "dummy", 0);
    const auto begin = Clock::now();
    auto device = platform::makeSdlAudioDevice([begin] { return static_cast<std::uint32_t>(msSince(begin)); });
    Mixer mixer;
    mixer.attach(device.get());
    device->start(mixer);

    const std::filesystem::path path = platform::uniqueTempPath(".mpg");
    movie_fixture::Recipe recipe;
    recipe.path = path.string();
    recipe.frames = 25;  // one second
    if (!movie_fixture::write(recipe)) return 1;

    int pictures = 0;
    for (int round = 0; round < 6; ++round) {
        auto player = openMovie(path);
        if (!player) return 1;
        mixer.setStream(player.get());
        player->start();
        // Loops: the movie runs for a while, rewinding at every end and now
        // and then in the middle.
        auto start = Clock::now();
        MovieFrame frame;
        while (msSince(begin) < (round + 1) * 700) {
            const std::int64_t t = msSince(start);
            if (player->takeFrameDue(t, false, frame)) ++pictures;
            if (player->finished(t, false) || (t > 300 && round % 2)) {
                player->rewind();
                start = Clock::now();
            }
            std::this_thread::sleep_for(std::chrono::milliseconds(3));
        }
        mixer.setStream(nullptr);
        player->stop();
    }
    // A stop while the decoder waits on a full queue that nobody empties.
    for (int i = 0; i < 4; ++i) {
        auto player = openMovie(path);
        if (!player) return 1;
        player->start();
        std::this_thread::sleep_for(std::chrono::milliseconds(20 * i));
        player.reset();
    }
    device->close();
    std::printf("movie_stress: %d pictures\n", pictures);
    return pictures > 0 ? 0 : 1;
}
