// The drift between sound and picture over 60 s of a movie played in real
// time: pictures presented as the player's session does (by the sound the
// device took, less one period), the sound pulled by SDL's audio device
// through the mixer.  At
// every picture shown, its time is compared with the sound the device has
// taken.  The window goes to $DISPLAY (bench/movie_drift.sh starts Xvfb);
// without a display, to SDL's dummy video driver.  A report, not a test.
#include <chrono>
#include <cmath>
#include <cstdio>
#include <cstdlib>
#include <string>
#include <thread>

#include "movie_fixture.h"
#include "platform/audio_device.h"
#include "platform/platform.h"
#include "platform/temp_folder.h"
#include "resources/mixer.h"
#include "resources/movie_player.h"

int main() {
    if (!std::getenv("DISPLAY")) setenv("SDL_VIDEODRIVER", "dummy", 0);
    constexpr int kWidth = 320, kHeight = 240, kSeconds = 60;
    const std::string path = platform::uniqueTempPath(".mpg").string();
    movie_fixture::Recipe recipe;
    recipe.path = path;
    recipe.width = kWidth;
    recipe.height = kHeight;
    recipe.frames = kSeconds * 25;
    if (!movie_fixture::write(recipe)) return 1;

    std::string failure;
    auto window = platform::makeSdlPlatform(failure);
    if (!window) return std::fprintf(stderr, "movie_drift: %s\n", failure.c_str()), 1;
    window->openWindow(kWidth, kHeight, "movie drift");
    platform::Platform* clock = window.get();
    auto device = platform::makeSdlAudioDevice([clock]() -> std::uint32_t { return clock->now(); });
    Mixer mixer;
    mixer.attach(device.get());
    device->start(mixer);

    MovieOpenFailure openFailure = MovieOpenFailure::None;
    std::string text;
    auto player = MoviePlayer::open({path, 0, 0}, kWidth, kHeight, openFailure, text);
    if (!player) return std::fprintf(stderr, "movie_drift: %s\n", text.c_str()), 1;
    mixer.setStream(player.get());
    const std::uint32_t start = window->now();
    player->start();
    MovieFrame frame;
    double sum = 0, worst = 0, last = 0;
    int shown = 0;
    for (;;) {
        const std::int64_t byClock = static_cast<std::uint32_t>(window->now() - start);
        const std::int64_t t = pictureClock(byClock, player->soundClockMs());
        if (player->takeFrameDue(t, false, frame)) {
            window->present({frame.pixels.data(), kWidth, kHeight, kWidth * 3});
            // What is heard: the sound the device took, less its one period.
            const double soundMs = (static_cast<double>(player->audioFramesPlayed()) - platform::kAudioPeriodFrames) *
                                   1000.0 / platform::kAudioRate;
            last = static_cast<double>(frame.timeMs) - soundMs;
            sum += std::abs(last);
            worst = std::max(worst, std::abs(last));
            ++shown;
        }
        if (player->finished(t, false)) break;
        while (window->nextEvent({"", std::nullopt, false})) {
        }
        device->catchUp();  // without a sound device the null device pulls here
        window->sleep(2);
    }
    mixer.setStream(nullptr);
    player->stop();
    device->close();
    std::remove(path.c_str());
    std::printf("movie drift over %d s: %d pictures shown of %d; picture minus the sound heard: mean |%.1f| ms, worst %.1f ms, "
                "at the end %.1f ms (goal under 40 ms; the device's own buffer of %d frames is %.1f ms)\n",
                kSeconds, shown, recipe.frames, shown ? sum / shown : 0.0, worst, last, platform::kAudioPeriodFrames,
                platform::kAudioPeriodFrames * 1000.0 / platform::kAudioRate);
    return 0;
}
