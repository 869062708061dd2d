// Managers of the platform beside the game window: a second window that the
// program draws itself (the debug window), and the clipboard.  Each platform
// has one of each; the headless ones keep nothing on screen.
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

class Clipboard {
public:
    virtual ~Clipboard() = default;
    virtual void setText(std::string_view utf8) = 0;
    virtual std::string text() = 0;
};

// The headless managers: the window exists but shows nothing; the clipboard
// keeps its text in memory.
class HeadlessToolWindow final : public ToolWindow {
public:
    void open(std::string_view, int, int, int) override { open_ = true; }
    void close() override { open_ = false; }
    bool isOpen() const override { return open_; }
    void present(const std::uint32_t*, int, int) override {}

private:
    bool open_ = false;
};

class MemoryClipboard final : public Clipboard {
public:
    void setText(std::string_view utf8) override { text_ = utf8; }
    std::string text() override { return text_; }

private:
    std::string text_;
};

}  // namespace platform
