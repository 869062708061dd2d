// The SDL platform: a real window that shows the game screen scaled to the
// window's size, keeping its aspect ratio, and the real clock.
#include <SDL.h>

#include <cstdio>

#include "platform/platform.h"

namespace platform {
namespace {

Key keyFromSdl(SDL_Keycode code) {
    switch (code) {
        case SDLK_RETURN: case SDLK_KP_ENTER: return Key::Return;
        case SDLK_SPACE: return Key::Space;
        case SDLK_ESCAPE: return Key::Escape;
        case SDLK_TAB: return Key::Tab;
        case SDLK_UP: return Key::Up;
        case SDLK_DOWN: return Key::Down;
        case SDLK_LEFT: return Key::Left;
        case SDLK_RIGHT: return Key::Right;
        case SDLK_PAGEUP: return Key::PageUp;
        case SDLK_PAGEDOWN: return Key::PageDown;
        case SDLK_INSERT: return Key::Insert;
        case SDLK_HOME: return Key::Home;
        case SDLK_END: return Key::End;
        case SDLK_LCTRL: case SDLK_RCTRL: return Key::Ctrl;
        case SDLK_LSHIFT: case SDLK_RSHIFT: return Key::Shift;
        case SDLK_LALT: case SDLK_RALT: return Key::Alt;
        default: break;
    }
    if (code >= SDLK_F1 && code <= SDLK_F12) return static_cast<Key>(static_cast<int>(Key::F1) + (code - SDLK_F1));
    if (code >= SDLK_a && code <= SDLK_z) return static_cast<Key>(static_cast<int>(Key::A) + (code - SDLK_a));
    if (code >= SDLK_0 && code <= SDLK_9) return static_cast<Key>(static_cast<int>(Key::Digit0) + (code - SDLK_0));
    return Key::None;
}

class SdlPlatform final : public Platform {
public:
    SdlPlatform() {
        if (SDL_Init(SDL_INIT_VIDEO | SDL_INIT_TIMER | SDL_INIT_EVENTS) != 0)
            std::fprintf(stderr, "quillorn: SDL: %s\n", SDL_GetError());
    }
    ~SdlPlatform() override {
        if (texture_) SDL_DestroyTexture(texture_);
        if (renderer_) SDL_DestroyRenderer(renderer_);
        if (window_) SDL_DestroyWindow(window_);
        SDL_Quit();
    }

    bool isHeadless() const override { return false; }
    int displayBitsPerPixel() override {
        SDL_DisplayMode mode;
        if (SDL_GetDesktopDisplayMode(0, &mode) != 0) return 32;
        return SDL_BITSPERPIXEL(mode.format);
    }

    std::uint32_t now() override { return SDL_GetTicks(); }
    void sleep(std::uint32_t ms) override { SDL_Delay(ms); }

    void openWindow(int width, int height, std::string_view title) override {
        width_ = width;
        height_ = height;
        window_ = SDL_CreateWindow(std::string(title).c_str(), SDL_WINDOWPOS_CENTERED, SDL_WINDOWPOS_CENTERED, width,
                                   height, SDL_WINDOW_RESIZABLE | SDL_WINDOW_ALLOW_HIGHDPI);
        if (!window_) {
            std::fprintf(stderr, "quillorn: cannot open a window: %s\n", SDL_GetError());
            return;
        }
        renderer_ = SDL_CreateRenderer(window_, -1, 0);
        makeTexture();
    }

    void resizeScreen(int width, int height) override {
        width_ = width;
        height_ = height;
        if (window_) SDL_SetWindowSize(window_, width, height);
        makeTexture();
    }

    void setTitle(std::string_view title) override {
        if (window_) SDL_SetWindowTitle(window_, std::string(title).c_str());
    }

    void present(const FrameView& frame) override {
        if (!renderer_ || !texture_ || frame.width != width_ || frame.height != height_) return;
        // The frame is bottom-up: hand SDL the last row with a negative pitch.
        const std::uint8_t* lastRow = frame.pixels + static_cast<size_t>(frame.stride) * (frame.height - 1);
        SDL_UpdateTexture(texture_, nullptr, lastRow, -frame.stride);
        SDL_SetRenderDrawColor(renderer_, 0, 0, 0, 255);
        SDL_RenderClear(renderer_);
        SDL_RenderCopy(renderer_, texture_, nullptr, nullptr);
        SDL_RenderPresent(renderer_);
    }

    std::optional<InputEvent> nextEvent(const WaitRequest& wait) override {
        for (;;) {
            SDL_Event event;
            bool got;
            if (!wait.block) {
                got = SDL_PollEvent(&event);
            } else if (wait.deadline) {
                std::int32_t left = static_cast<std::int32_t>(*wait.deadline - now());
                if (left <= 0) return std::nullopt;
                got = SDL_WaitEventTimeout(&event, left);
            } else if (!wait.inputKind.empty()) {
                got = SDL_WaitEventTimeout(&event, 30);
            } else {
                got = SDL_PollEvent(&event);
            }
            if (!got) {
                if (!wait.block || !wait.deadline) return std::nullopt;
                continue;
            }
            if (auto e = translate(event)) return e;
            if (!wait.block) continue;
        }
    }

    MessageBoxAnswer messageBox(std::string_view caption, std::string_view text, MessageBoxButtons buttons) override {
        std::vector<SDL_MessageBoxButtonData> list;
        if (buttons == MessageBoxButtons::Ok) list = {{SDL_MESSAGEBOX_BUTTON_RETURNKEY_DEFAULT, 0, "OK"}};
        if (buttons == MessageBoxButtons::OkCancel)
            list = {{SDL_MESSAGEBOX_BUTTON_RETURNKEY_DEFAULT, 0, "OK"},
                    {SDL_MESSAGEBOX_BUTTON_ESCAPEKEY_DEFAULT, 1, "キャンセル"}};
        if (buttons == MessageBoxButtons::YesNo)
            list = {{SDL_MESSAGEBOX_BUTTON_RETURNKEY_DEFAULT, 2, "はい"},
                    {SDL_MESSAGEBOX_BUTTON_ESCAPEKEY_DEFAULT, 3, "いいえ"}};
        std::string c(caption), t(text);
        SDL_MessageBoxData data{SDL_MESSAGEBOX_INFORMATION, window_, c.c_str(), t.c_str(),
                                static_cast<int>(list.size()), list.data(), nullptr};
        int pressed = 0;
        if (SDL_ShowMessageBox(&data, &pressed) != 0) pressed = 0;
        static const MessageBoxAnswer answers[] = {MessageBoxAnswer::Ok, MessageBoxAnswer::Cancel,
                                                   MessageBoxAnswer::Yes, MessageBoxAnswer::No};
        if (pressed < 0 || pressed > 3) pressed = buttons == MessageBoxButtons::YesNo ? 3 : 1;
        return answers[pressed];
    }

    void errorBox(std::string_view caption, std::string_view text) override {
        std::fprintf(stderr, "[%.*s] %.*s\n", static_cast<int>(caption.size()), caption.data(),
                     static_cast<int>(text.size()), text.data());
        std::string c(caption), t(text);
        SDL_ShowSimpleMessageBox(SDL_MESSAGEBOX_ERROR, c.c_str(), t.c_str(), window_);
    }

    std::optional<std::string> inputText(std::string_view, std::string_view, std::string_view initial) override {
        // The in-window text field arrives with the dialogs; until then the
        // initial text stands as entered.
        return std::string(initial);
    }

private:
    void makeTexture() {
        if (!renderer_) return;
        if (texture_) SDL_DestroyTexture(texture_);
        texture_ = SDL_CreateTexture(renderer_, SDL_PIXELFORMAT_BGR24, SDL_TEXTUREACCESS_STREAMING, width_, height_);
        SDL_RenderSetLogicalSize(renderer_, width_, height_);
    }

    std::optional<InputEvent> translate(const SDL_Event& event) {
        InputEvent e;
        switch (event.type) {
            case SDL_QUIT: e.type = InputEvent::Type::Close; return e;
            case SDL_MOUSEMOTION:
                e.type = InputEvent::Type::MouseMove;
                e.x = event.motion.x;
                e.y = event.motion.y;
                return e;
            case SDL_MOUSEBUTTONDOWN:
            case SDL_MOUSEBUTTONUP:
                if (event.button.button != SDL_BUTTON_LEFT && event.button.button != SDL_BUTTON_RIGHT) return std::nullopt;
                e.type = event.type == SDL_MOUSEBUTTONDOWN ? InputEvent::Type::MouseDown : InputEvent::Type::MouseUp;
                e.button = event.button.button == SDL_BUTTON_LEFT ? MouseButton::Left : MouseButton::Right;
                e.x = event.button.x;
                e.y = event.button.y;
                return e;
            case SDL_MOUSEWHEEL:
                e.type = InputEvent::Type::Wheel;
                e.wheel = event.wheel.y;
                return e;
            case SDL_KEYDOWN:
            case SDL_KEYUP:
                e.type = event.type == SDL_KEYDOWN ? InputEvent::Type::KeyDown : InputEvent::Type::KeyUp;
                e.key = keyFromSdl(event.key.keysym.sym);
                if (e.key == Key::None) return std::nullopt;
                return e;
            default: return std::nullopt;
        }
    }

    SDL_Window* window_ = nullptr;
    SDL_Renderer* renderer_ = nullptr;
    SDL_Texture* texture_ = nullptr;
    int width_ = 640, height_ = 480;
};

}  // namespace

std::unique_ptr<Platform> makeSdlPlatform() { return std::make_unique<SdlPlatform>(); }

}  // namespace platform
