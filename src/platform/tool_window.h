// The manager of a second window beside the game window, which the program
// draws itself (the debug window).  Each platform has one; the headless one
// keeps nothing on screen.
#pragma once

#include <cstdint>
#include <string>
#include <string_view>

namespace platform {

// A window of its own beside the game's: frames in (top-down rows of
// 0x00RRGGBB pixels), events out through the one event queue, marked with
// WindowId::Debug and given in the window's own pixels.
class ToolWindow {
public:
    virtual ~ToolWindow() = default;
    // Opens it WIDTH x HEIGHT pixels large, its left edge at the game
    // window's, its top BELOW pixels under the game window's top, where the
    // desktop lets a program place windows.
    virtual void open(std::string_view titleUtf8, int width, int height, int below) = 0;
    virtual void close() = 0;
    virtual bool isOpen() const = 0;
    virtual void present(const std::uint32_t* pixels, int width, int height) = 0;
};

// The headless window exists but shows nothing.
class HeadlessToolWindow final : public ToolWindow {
public:
    void open(std::string_view, int, int, int) override { open_ = true; }
    void close() override { open_ = false; }
    bool isOpen() const override { return open_; }
    void present(const std::uint32_t*, int, int) override {}

private:
    bool open_ = false;
};

}  // namespace platform
