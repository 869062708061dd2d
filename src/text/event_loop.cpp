#include "text/event_loop.h"

#include "engine/engine_state.h"
#include "platform/event_log.h"
#include "platform/platform.h"
#include "text/debug_window.h"
#include "text/device_state.h"
#include "text/window_close.h"
#include "text/window_input.h"

namespace {

constexpr std::uint32_t kTimerPeriod = 30;

bool reached(std::uint32_t now, std::uint32_t deadline) { return static_cast<std::int32_t>(now - deadline) >= 0; }

void logWait(EngineState& s, std::string_view kind) {
    if (!platform::eventLogOpen()) return;
    auto position = positionToFileLine(s.script, s.script.cursor);
    platform::logEvent("wait", {{"kind", kind}, {"file", position.fileName}, {"line", position.line}});
}

// One message from the platform into the queue; false when none came.
bool takeFromPlatform(EngineState& s, const platform::WaitRequest& request) {
    auto event = s.platform->nextEvent(request);
    endIfStopSignalled(s);
    if (!event) return false;
    // The debug window's keys and clicks are its own: they never reach the
    // game's queue, its input flags or the state of its keys.
    if (event->window == platform::WindowId::Debug) {
        handleDebugWindowEvent(s, *event);
        return true;
    }
    noteDeviceState(s, *event);
    s.input.queue.push_back(*event);
    return true;
}

// Windows coalesces timer messages: a late tick runs once, not once per
// period missed.
void runWindowTimer(EngineState& s) {
    WindowState& w = s.window;
    if (!w.timerRunning || !reached(s.platform->now(), w.nextTimerTick)) return;
    w.nextTimerTick = s.platform->now() + kTimerPeriod;
    if (s.hooks.windowTimer) s.hooks.windowTimer(s);
}

// A wait with a deadline wakes for the timer's ticks too; a wait for input
// without one keeps no deadline, so that a headless run that can never go on
// is still seen as stalled.
std::optional<std::uint32_t> wakeTime(const EngineState& s, std::optional<std::uint32_t> deadline) {
    if (!deadline || !s.window.timerRunning) return deadline;
    return reached(s.window.nextTimerTick, *deadline) ? *deadline : s.window.nextTimerTick;
}

// A wait that is no wait for input: it ends at DEADLINE.
platform::WaitRequest timedWait(const EngineState& s, std::optional<std::uint32_t> deadline) {
    return platform::WaitRequest{"", wakeTime(s, deadline), true, true, std::nullopt};
}

std::optional<std::uint32_t> nextTick(const EngineState& s) {
    if (!s.window.timerRunning) return std::nullopt;
    return s.window.nextTimerTick;
}

// Handles the first queued message, if any.
bool dispatchOne(EngineState& s) {
    runWindowTimer(s);
    if (s.input.queue.empty()) return false;
    platform::InputEvent event = s.input.queue.front();
    s.input.queue.pop_front();
    handleInputEvent(s, event);
    return true;
}

void idle(EngineState& s) {
    if (s.hooks.idleStep) s.hooks.idleStep(s);
}

}  // namespace

void pollDevices(EngineState& s) {
    while (takeFromPlatform(s, platform::WaitRequest{"", std::nullopt, false, true, std::nullopt})) {
    }
}

void pumpMessages(EngineState& s) {
    pollDevices(s);
    while (dispatchOne(s)) {
    }
    idle(s);
}

std::optional<platform::InputEvent> handleNextMessage(EngineState& s, std::optional<std::uint32_t> deadline) {
    runWindowTimer(s);
    if (s.input.queue.empty()) takeFromPlatform(s, timedWait(s, deadline));
    if (s.input.queue.empty()) return std::nullopt;
    platform::InputEvent event = s.input.queue.front();
    s.input.queue.pop_front();
    handleInputEvent(s, event);
    return event;
}

bool handleOneMessage(EngineState& s) {
    pollDevices(s);
    return dispatchOne(s);
}

bool pumpOne(EngineState& s) {
    pollDevices(s);
    if (dispatchOne(s)) return true;
    s.platform->sleep(5);
    return false;
}

bool pumpOneAfterSleep(EngineState& s) {
    s.platform->sleep(2);
    pollDevices(s);
    return dispatchOne(s);
}

void flushInput(EngineState& s, bool rightButtonToo) {
    pollDevices(s);
    s.input.flushQueuedClicks(rightButtonToo);
}

void postMessage(EngineState& s, const platform::InputEvent& event) { s.input.queue.push_back(event); }

void startWindowTimer(EngineState& s, std::uint32_t firstTick) {
    s.window.timerRunning = true;
    s.window.nextTimerTick = firstTick;
}

void stopWindowTimer(EngineState& s) { s.window.timerRunning = false; }

bool waitInterrupted(const EngineState& s) {
    return s.dispatch.quitRequested || s.dispatch.resetRequest || s.dispatch.systemResetRequest ||
           s.run.restartRequested || s.run.ended || (s.hooks.loadRequested && s.hooks.loadRequested(s));
}

bool waitUntil(EngineState& s, std::uint32_t deadline) {
    while (!reached(s.platform->now(), deadline)) {
        if (s.input.queue.empty()) takeFromPlatform(s, timedWait(s, deadline));
        dispatchOne(s);
        idle(s);
        if (waitInterrupted(s)) return false;
    }
    return true;
}

bool waitForInput(EngineState& s, std::string_view kind, const std::function<bool()>& done,
                  std::optional<std::uint32_t> deadline, bool logged, bool deadlineEndsWait) {
    if (!logged) logWait(s, kind);
    for (;;) {
        if (done()) return true;
        if (waitInterrupted(s)) return false;
        if (deadline && reached(s.platform->now(), *deadline)) return false;
        if (s.input.queue.empty()) {
            const platform::WaitRequest wait{kind, wakeTime(s, deadline), true, deadlineEndsWait, nextTick(s)};
            takeFromPlatform(s, wait);
        }
        dispatchOne(s);
        idle(s);
    }
}
