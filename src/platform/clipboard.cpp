// The clipboards: SDL's (the desktop's), the headless one (an event-log line)
// and the one that keeps nothing.
#include "platform/event_log.h"
#include "platform/platform.h"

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

}  // namespace platform
