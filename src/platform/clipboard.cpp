// The clipboards: SDL's (the desktop's), the headless one (an event-log line)
// and the one that keeps nothing; the debug window of a platform without a
// desktop, which shows nothing.
#include "platform/event_log.h"
#include "platform/platform.h"
#include "platform/tool_window.h"

namespace platform {
namespace {

class NoClipboard final : public Clipboard {
public:
    void setText(std::string_view) override {}
};

}  // namespace

Clipboard& Platform::clipboard() {
    static NoClipboard none;
    return none;
}

ToolWindow& Platform::debugWindow() {
    static HeadlessToolWindow none;
    return none;
}

}  // namespace platform
