#include "text/event_loop.h"

#include "engine/engine_state.h"
#include "platform/event_log.h"
#include "platform/platform.h"
#include "text/window_input.h"

namespace {

bool reached(std::uint32_t now, std::uint32_t deadline) { return static_cast<std::int32_t>(now - deadline) >= 0; }

void logWait(EngineState& s, std::string_view kind) {
    if (!platform::eventLogOpen()) return;
    auto position = positionToFileLine(s.script, s.script.cursor);
    platform::logEvent("wait", {{"kind", kind}, {"file", position.fileName}, {"line", position.line}});
}

}  // namespace

void pumpMessages(EngineState& s) {
    while (auto event = s.platform->nextEvent(platform::WaitRequest{"", std::nullopt, false})) handleInputEvent(s, *event);
    if (s.hooks.idleStep) s.hooks.idleStep(s);
}

bool waitInterrupted(const EngineState& s) {
    return s.dispatch.quitRequested || s.dispatch.resetRequest || s.dispatch.systemResetRequest ||
           s.run.restartRequested || s.run.ended || (s.hooks.loadRequested && s.hooks.loadRequested(s));
}

bool waitUntil(EngineState& s, std::uint32_t deadline) {
    while (!reached(s.platform->now(), deadline)) {
        if (auto event = s.platform->nextEvent(platform::WaitRequest{"", deadline, true})) handleInputEvent(s, *event);
        if (s.hooks.idleStep) s.hooks.idleStep(s);
        if (waitInterrupted(s)) return false;
    }
    return true;
}

bool waitForInput(EngineState& s, std::string_view kind, const std::function<bool()>& done,
                  std::optional<std::uint32_t> deadline) {
    logWait(s, kind);
    for (;;) {
        if (done()) return true;
        if (waitInterrupted(s)) return false;
        if (deadline && reached(s.platform->now(), *deadline)) return false;
        if (auto event = s.platform->nextEvent(platform::WaitRequest{kind, deadline, true})) handleInputEvent(s, *event);
        if (s.hooks.idleStep) s.hooks.idleStep(s);
    }
}
