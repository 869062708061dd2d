// The key-name table, and what the window procedure makes of keys: the skip
// key, characters, focus.
#include <gtest/gtest.h>

#include <memory>
#include <string>

#include "engine/engine_state.h"
#include "text/device_state.h"
#include "text/key_names.h"
#include "text/window_input.h"

namespace {

// Checks the way from a key to its effect: names and platform keys both become numeric key codes,
// and a key press changes the device state and may leave a character message in the input queue.
// Handling that message is a second step, in which clicks and the skip request arise. The Window
// fixture feeds events through both the device state and the window handler, and the tests then
// look at the engine state or take messages off the queue themselves.
TEST(KeyNames, OneCharacterNamesAndTheTable) {
    // Names match in either case, and an unknown name gives 0. "esc" gives 27 while "escape" gives
    // 0, and the 63-character names check that a long name is refused even when it begins like a
    // function key.
    struct Case {
        std::string name;
        int code;
    } cases[] = {
        {"a", 'A'},        {"A", 'A'},         {"7", '7'},          {"space", 32},       {"Return", 13},
        {"ENTER", 13},     {"esc", 27},        {"PageUp", 33},      {"pagedown", 34},    {"ctrl", 17},
        {"shift", 16},     {"up", 38},         {"down", 40},        {"left", 37},        {"right", 39},
        {"f1", 112},       {"F12", 123},       {"f13", 0},          {"", 0},             {"escape", 0},
        {std::string(63, 'X'), 0},             {"F" + std::string(63, '1'), 0},
    };
    for (const Case& c : cases) EXPECT_EQ(keyCodeFromName(c.name), c.code) << c.name;
}

TEST(KeyNames, PlatformKeysHaveTheirCodes) {
    using platform::Key;
    // Letters and digits have their upper-case character as code, and function keys count up from
    // F1 at 112, so F5 is 116.
    EXPECT_EQ(keyCodeOf(Key::A), 'A');
    EXPECT_EQ(keyCodeOf(Key::Z), 'Z');
    EXPECT_EQ(keyCodeOf(Key::Digit0), '0');
    EXPECT_EQ(keyCodeOf(Key::F5), 116);
    EXPECT_EQ(keyCodeOf(Key::Alt), 18);
    // Every named key of the table is reachable from some platform key.
    for (const char* name : {"SPACE", "RETURN", "ESC", "PAGEUP", "PAGEDOWN", "CTRL", "SHIFT", "UP", "DOWN", "LEFT",
                             "RIGHT", "F1", "F12"}) {
        bool found = false;
        // The search casts each number from 1 to Digit9 to a Key, so it relies on the enumerators
        // being consecutive. A key placed after Digit9 would not be tried.
        for (int k = 1; k <= static_cast<int>(Key::Digit9); ++k)
            found = found || keyCodeOf(static_cast<Key>(k)) == keyCodeFromName(name);
        EXPECT_TRUE(found) << name;
    }
}

// The platform is owned here and the engine state gets a plain pointer to it. As platform is
// declared before s, it is destroyed after it.
struct Window {
    std::unique_ptr<platform::Platform> platform = platform::makeHeadlessPlatform({});
    EngineState s;
    Window() { s.platform = platform.get(); }

    // A message as it comes from the devices and then reaches the window.
    void send(platform::InputEvent e) {
        // The device state is brought up to date first, so the handler already sees this key as
        // down or up.
        noteDeviceState(s, e);
        handleInputEvent(s, e);
    }
    void key(platform::Key k, bool down) {
        platform::InputEvent e;
        e.type = down ? platform::InputEvent::Type::KeyDown : platform::InputEvent::Type::KeyUp;
        e.key = k;
        send(e);
    }
};

TEST(SkipKey, CtrlOrCtrlAltAfterCtrlalt) {
    using platform::Key;
    // Without ctrlAlt, Ctrl alone holds the skip key, whatever Alt does. With it, both keys must
    // be down.
    struct Case {
        bool ctrlAlt, ctrl, alt, held;
    } cases[] = {
        {false, true, false, true}, {false, false, true, false}, {false, true, true, true},
        {true, true, false, false}, {true, true, true, true},    {true, false, true, false},
    };
    for (const Case& c : cases) {
        Window w;
        w.s.window.ctrlAlt = c.ctrlAlt;
        if (c.ctrl) w.key(Key::Ctrl, true);
        if (c.alt) w.key(Key::Alt, true);
        EXPECT_EQ(skipKeyDown(w.s), c.held) << c.ctrlAlt << c.ctrl << c.alt;
    }
}

TEST(SkipKey, CountsOnlyWhileTheWindowIsInFront) {
    Window w;
    // Ctrl gets no key-up event in this test, so the loss of focus alone must make it read as up.
    w.key(platform::Key::Ctrl, true);
    platform::InputEvent away;
    away.type = platform::InputEvent::Type::Focus;
    away.focused = false;
    w.send(away);
    EXPECT_FALSE(skipKeyDown(w.s));
    EXPECT_FALSE(keyIsDown(w.s, keycode::kCtrl));
}

// The character messages made from key presses, and what they do.
TEST(KeyCharacters, SpaceAndEnterClickUnlessGetenterAndNSkips) {
    using platform::Key;
    struct Case {
        Key key;
        bool getenter;
        bool click;
        int character;
    } cases[] = {
        {Key::Space, false, true, ' '}, {Key::Return, false, true, '\r'}, {Key::Return, true, false, '\r'},
        {Key::N, false, false, 'n'},    {Key::Tab, false, false, '\t'},
    };
    for (const Case& c : cases) {
        Window w;
        w.s.window.buttonKeys.enter = c.getenter;
        w.key(c.key, true);
        ASSERT_EQ(w.s.input.queue.size(), 1u);
        platform::InputEvent ch = w.s.input.queue.front();
        // The message is taken off before it is handled, so whatever is in the queue afterwards
        // was posted by the handler.
        w.s.input.queue.pop_front();
        EXPECT_EQ(ch.character, c.character);
        handleInputEvent(w.s, ch);
        EXPECT_EQ(w.s.input.click, c.click) << platform::keyName(c.key);
        EXPECT_EQ(w.s.window.lastCharacter, c.character);
        // "n" asks for the skip command behind the messages already waiting.
        const bool posted = !w.s.input.queue.empty() && w.s.input.queue.back().menuId == 40006;
        EXPECT_EQ(posted, c.key == Key::N);
    }
}

TEST(KeyCharacters, CtrlAndAltMakeNoPlainLetters) {
    using platform::Key;
    Window ctrl;
    ctrl.key(Key::Ctrl, true);
    ctrl.key(Key::N, true);
    ASSERT_EQ(ctrl.s.input.queue.size(), 1u);
    // A control character is the letter's place in the alphabet: N is 0x4E, and its low five bits
    // give 14. Ctrl itself queues nothing, hence the single message.
    EXPECT_EQ(ctrl.s.input.queue.front().character, 14);  // Ctrl+N
    Window alt;
    alt.key(Key::Alt, true);
    alt.key(Key::N, true);
    EXPECT_TRUE(alt.s.input.queue.empty());
}

TEST(KeyboardOwner, AnOpenFieldTakesTheKeysBeforeTheAccelerators) {
    using platform::Key;
    Window w;
    int taken = 0;
    w.s.window.keyboardOwner = [&taken](EngineState&, const platform::InputEvent&) { ++taken; };
    w.key(Key::F11, true);
    w.key(Key::Space, true);
    // The owner gets both presses. F11 then leaves the full-screen flag alone, and Space makes
    // neither a character message nor a click.
    EXPECT_EQ(taken, 2);
    EXPECT_FALSE(w.s.window.fullScreen);
    EXPECT_TRUE(w.s.input.queue.empty());
    EXPECT_FALSE(w.s.input.click);
}

}  // namespace
