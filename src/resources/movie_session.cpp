/*
 * Plays one movie at a time over the display, keeping its whole state in s.movie. playMovie turns
 * the name into a byte range, opens a player, attaches its sound to the mixer and starts the clock
 * before the decoding thread. A synchronous movie then runs in a loop here until a click, an
 * interruption or its end, while an asynchronous one is moved on by the window timer. Both go
 * through advance, which takes the due picture and redraws the display, and overlay paints that
 * picture into the view. endMovie undoes it all, and installMovieHooks must have run for the
 * overlay and the timer to work.
 */
#include "resources/movie_session.h"

#include <algorithm>
#include <cstring>

#include "engine/engine_state.h"
#include "engine/script_error.h"
#include "platform/event_log.h"
#include "platform/files.h"
#include "platform/platform.h"
#include "resources/mixer.h"
#include "resources/resource_lookup.h"
#include "resources/sound_bank.h"
#include "text/event_loop.h"
#include "text/window_display.h"

MovieState::MovieState() = default;
MovieState::~MovieState() {
    if (player) player->stop();
}

namespace {

// The end test of `avi` comes every 50 ms, as its player was asked.
constexpr std::uint32_t kAviStatusPause = 50;

// Failed means that the end came without a single picture shown since the start or the last
// rewind.
enum class Progress { Playing, Complete, Failed };

// An empty temporary path marks a movie read in place, so that its resource file is not deleted at
// the end.
struct ResolvedMovie {
    MovieSource source;
    std::filesystem::path temporary;  // to remove when the movie ends
};

// A plain file or a stored entry is read in place; a compressed entry (or one
// of an external archive) is unpacked into the private temporary folder.
std::optional<ResolvedMovie> resolveMovie(EngineState& s, std::string_view name) {
    if (auto location = openResource(s, name)) {
        if (location->compression == Compression::Stored) {
            std::uint64_t size = location->storedSize;
            // The smaller size wins: with 1000 bytes stored and 990 unpacked, the player gets 990
            // and sees no trailing bytes.
            if (location->kind == ResourceLocation::Kind::QlaEntry) size = std::min(size, location->unpackedSize);
            return ResolvedMovie{{location->path, location->offset, size}, {}};
        }
    }
    // Size 0 makes the player read to the end of the unpacked file; the same path is kept a second
    // time for its removal.
    if (auto path = extractResource(s, name)) return ResolvedMovie{{*path, 0, 0}, *path};
    return std::nullopt;
}

std::string rectJson(const MovieRect& r) {
    return "[" + std::to_string(r.x) + "," + std::to_string(r.y) + "," + std::to_string(r.width) + "," +
           std::to_string(r.height) + "]";
}

void logStart(const MovieRequest& request, const MovieRect& rect) {
    if (!platform::eventLogOpen()) return;
    const std::string rectText = rectJson(rect);
    platform::logEvent("movie", {{"action", "start"},
                                 {"file", fromScript(request.file)},
                                 {"rect", platform::RawJson{rectText}},
                                 {"click", request.click ? 1 : 0},
                                 {"loop", request.loop ? 1 : 0},
                                 {"async", request.async ? 1 : 0}});
}

// Also runs as the hook for a changed music attenuation, hence the test for a player. An Avi movie
// ignores that attenuation and stays at full gain.
void applyVolume(EngineState& s) {
    MovieState& m = s.movie;
    if (!m.player) return;
    m.player->setGain(m.kind == MovieKind::Avi ? 1.0f : movieGainOfAttenuation(s.sound.musicAttenuation));
}

bool waitsForDecoder(const EngineState& s) { return s.platform->isHeadless(); }

std::int64_t movieTime(EngineState& s, bool virtualClock) {
    MovieState& m = s.movie;
    // The unsigned 32-bit difference survives a wrap of the clock: started at 4294967290 and now
    // at 5 gives 11 ms.
    const std::int64_t byClock = static_cast<std::uint32_t>(s.platform->now() - m.startedAt);
    if (virtualClock) return byClock;  // there the mix follows the clock exactly
    return pictureClock(byClock, m.player->soundClockMs());
}

// Presents the picture that is due and tells whether the movie goes on.
Progress advance(EngineState& s) {
    MovieState& m = s.movie;
    if (!m.player) return Progress::Complete;
    const bool wait = waitsForDecoder(s);
    // One time serves both the picture and the end test, so the two cannot disagree about the
    // moment.
    const std::int64_t t = movieTime(s, wait);
    if (m.player->takeFrameDue(t, wait, m.frame)) {
        ++m.framesShown;
        presentDisplay(s);
    }
    if (m.player->hasAudio()) {
        if (wait) m.player->waitForSound();
        catchUpSound(s);
    }
    if (!m.player->finished(t, wait)) return Progress::Playing;
    // Tested before the loop flag, since a looping movie that yields no picture would otherwise
    // rewind for ever.
    if (m.framesShown == 0) return Progress::Failed;
    if (!m.loop) return Progress::Complete;
    m.player->rewind();
    // The clock restarts with the rewind, so that the pictures from time 0 fall due again; the
    // count restarts too, and each pass must show a picture of its own.
    m.startedAt = s.platform->now();
    m.framesShown = 0;
    return Progress::Playing;
}

std::string_view howOf(Progress p) { return p == Progress::Failed ? "error" : "complete"; }

// One message (or 5 ms), then the idle step, so that the screen around the
// movie keeps its animations.
void pumpAndIdle(EngineState& s) {
    pumpOne(s);
    if (s.hooks.idleStep) s.hooks.idleStep(s);
}

// The loop of the media-graph player: messages, the click, the end.
std::string_view runGraphLoop(EngineState& s) {
    for (;;) {
        pumpAndIdle(s);
        if (waitInterrupted(s)) return "stop";
        if (s.movie.click && s.input.click) return "click";
        const Progress p = advance(s);
        if (p != Progress::Playing) return howOf(p);
    }
}

// The loop of `avi`: a message or 5 ms, the click, then the end test and a
// pause of 50 ms during which the picture goes on.
std::string_view runAviLoop(EngineState& s) {
    for (;;) {
        pumpAndIdle(s);
        if (waitInterrupted(s)) return "stop";
        if (s.movie.click && s.input.click) return "click";
        Progress p = advance(s);
        // The signed difference below keeps the pause right across a wrap: from 4294967290 the end
        // is 44, and at 4294967295 the difference is -45, so the wait goes on. A click or an
        // interruption during the pause is noticed only on the next pass.
        const std::uint32_t pauseEnd = s.platform->now() + kAviStatusPause;
        while (p == Progress::Playing && static_cast<std::int32_t>(s.platform->now() - pauseEnd) < 0) {
            s.platform->sleep(5);
            p = advance(s);
        }
        if (p != Progress::Playing) return howOf(p);
    }
}

[[noreturn]] void reportAviError(int number, const std::string& text) {
    scriptError("AVI Error " + std::to_string(number), text);
}

// Copies the part of the picture that lies on the screen. With rect.x = -10 and a picture 100
// wide, x0 is 0 and x1 is 90, and each source row starts 10 pixels in.
void drawOver(const MovieFrame& frame, const MovieRect& rect, std::vector<std::uint8_t>& screen, int width,
              int height, int stride) {
    const int x0 = std::max(rect.x, 0), x1 = std::min(rect.x + frame.width, width);
    const int y0 = std::max(rect.y, 0), y1 = std::min(rect.y + frame.height, height);
    if (x0 >= x1 || y0 >= y1) return;
    for (int y = y0; y < y1; ++y) {
        const std::uint8_t* source =
            frame.pixels.data() + (static_cast<size_t>(y - rect.y) * frame.width + (x0 - rect.x)) * 3;
        // The screen's rows run bottom-up and the picture's top-down: at height 480, row 0 lands
        // in screen row 479.
        std::uint8_t* target = screen.data() + static_cast<size_t>(height - 1 - y) * stride + static_cast<size_t>(x0) * 3;
        std::memcpy(target, source, static_cast<size_t>(x1 - x0) * 3);
    }
}

// Draws on a copy, leaving the display's own pixels untouched. The view then points into
// m.composed, which therefore lives in the movie state and not on the stack.
void overlay(EngineState& s, platform::FrameView& view) {
    MovieState& m = s.movie;
    if (!m.playing || m.frame.pixels.empty() || !view.pixels) return;
    const size_t bytes = static_cast<size_t>(view.stride) * view.height;
    m.composed.assign(view.pixels, view.pixels + bytes);
    drawOver(m.frame, m.rect, m.composed, view.width, view.height, view.stride);
    view.pixels = m.composed.data();
}

template <typename Hook, typename Fn>
void chain(Hook& hook, Fn fn) {
    // The earlier hook runs first and may be empty. Installing twice would nest the handlers, and
    // a timer tick would then advance the movie twice.
    hook = [previous = std::move(hook), fn](EngineState& state) {
        if (previous) previous(state);
        fn(state);
    };
}

// The 30 ms timer: an asynchronous movie loops, or keeps its last picture
// until `movie stop`.
void movieTimer(EngineState& s) {
    // A synchronous movie is advanced by its own loop, so a timer tick during that loop must leave
    // it alone.
    if (!s.movie.playing || !s.movie.async) return;
    if (advance(s) == Progress::Failed) endMovie(s, "error");
}

}  // namespace

float movieGainOfAttenuation(int attenuation) {
    if (attenuation >= kSilentAttenuation) return 0.0f;
    return gainOfMillibels(millibelsOfAttenuation(attenuation));
}

MovieOutcome playMovie(EngineState& s, const MovieRequest& request) {
    // The state holds one player, so a running movie is ended before its fields are overwritten.
    if (s.movie.playing) endMovie(s, "stop");
    auto resolved = resolveMovie(s, request.file);
    if (!resolved) {
        if (!s.images.noLoadError)
            scriptError("ロードエラー", formatMessage("ファイル%sを開けません。", fromScript(request.file).c_str()));
        return MovieOutcome::Missing;
    }
    MovieRect rect = request.rect;
    // A rectangle without area means the whole script screen.
    if (rect.width <= 0 || rect.height <= 0) rect = {0, 0, s.script.screenWidth, s.script.screenHeight};
    logStart(request, rect);
    MovieOpenFailure failure = MovieOpenFailure::None;
    std::string text;
    auto player = MoviePlayer::open(resolved->source, rect.width, rect.height, failure, text);
    if (!player) {
        // The movie state does not own the file yet, so endMovie would not remove it; it has to go
        // before reportAviError, which does not return.
        if (!resolved->temporary.empty()) platform::removeFile(resolved->temporary);
        platform::logEvent("movie", {{"action", "end"}, {"how", "error"}});
        // Error 1 is a source that cannot be opened, 2 any other failure. A Graph movie raises no
        // script error and only returns NotCreated.
        if (request.kind == MovieKind::Avi) reportAviError(failure == MovieOpenFailure::CannotOpen ? 1 : 2, text);
        return MovieOutcome::NotCreated;
    }
    MovieState& m = s.movie;
    m.player = std::move(player);
    m.kind = request.kind;
    m.temporaryFile = resolved->temporary;
    m.file = request.file;
    m.rect = rect;
    m.click = request.click;
    m.loop = request.loop;
    m.async = request.async;
    m.frame = {};
    m.framesShown = 0;
    m.playing = true;
    applyVolume(s);
    if (m.player->hasAudio()) {
        ensureSoundDevice(s);
        catchUpSound(s);
        s.sound.mixer->setStream(m.player.get());
    }
    // Taken after the opening and the sound set-up, so that their duration does not count as movie
    // time.
    m.startedAt = s.platform->now();
    m.player->start();
    if (request.async) return MovieOutcome::Played;
    const std::string_view how = request.kind == MovieKind::Avi ? runAviLoop(s) : runGraphLoop(s);
    endMovie(s, how);
    // Keeps the click that ended the movie from being taken again by whatever reads the input
    // next.
    if (request.kind == MovieKind::Graph) s.input.click = false;
    return MovieOutcome::Played;
}

// Does nothing when no movie plays, so the hooks can call it freely. The order matters: the mixer
// holds a bare pointer and must drop it before the player is destroyed, and the temporary file is
// removed once the player is gone.
void endMovie(EngineState& s, std::string_view how) {
    MovieState& m = s.movie;
    if (!m.playing) return;
    if (s.sound.mixer) s.sound.mixer->setStream(nullptr);
    m.player->stop();
    m.player.reset();
    if (!m.temporaryFile.empty()) platform::removeFile(m.temporaryFile);
    m.temporaryFile.clear();
    m.playing = false;
    m.async = false;
    m.frame = {};
    m.composed.clear();
    platform::logEvent("movie", {{"action", "end"}, {"how", how}});
    // Redrawn after playing is cleared, so that overlay leaves the view alone and the picture
    // disappears.
    presentDisplay(s);
}

void installMovieHooks(EngineState& s) {
    EngineHooks& h = s.hooks;
    h.overlayMovie = overlay;
    h.musicAttenuationChanged = applyVolume;
    h.moviePlaying = [](const EngineState& state) { return state.movie.playing; };
    chain(h.windowTimer, movieTimer);
    // A reset, a new run of the definition block, a load and the way out stop
    // an asynchronous movie (before the sound device closes).
    chain(h.resetPerGame, [](EngineState& state) { endMovie(state, "stop"); });
    chain(h.resetPerRun, [](EngineState& state) { endMovie(state, "stop"); });
    chain(h.stopAllSound, [](EngineState& state) { endMovie(state, "stop"); });
    // Written out because chain would run the earlier hook first, closing the devices while the
    // movie was still attached.
    h.closeDevices = [previous = std::move(h.closeDevices)](EngineState& state) {
        endMovie(state, "stop");
        if (previous) previous(state);
    };
}
