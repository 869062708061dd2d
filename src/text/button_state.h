// The button table of the button waits, their settings, the second button
// set of `bsp`/`bexec`, and the choices of the selection commands.
#pragma once

#include <array>
#include <cstdint>
#include <string>
#include <vector>

#include "graphics/surface.h"

constexpr int kButtonTableSize = 512;
constexpr int kMaxButtonDefinitions = 511;  // a 512th definition overflows
constexpr int kSecondSetSize = 256;
constexpr int kDeletedButtonX = 999;  // `delbtn` moves a button here

enum class ButtonKind : std::uint8_t { Image, Sprite, ExtendedSprite, ChoiceText };

// A button of the table.  The kind and the sprite or choice it shows are
// fields of their own, so no sprite number can pass for another kind.
struct ButtonRecord {
    ButtonKind kind = ButtonKind::Image;
    int number = 0;
    int x = 0, y = 0, width = 0, height = 0;
    int sourceX = 0, sourceY = 0;  // image buttons: the place in the button image
    int sprite = -1;               // sprite and extended sprite buttons
    int choice = -1;               // choice-text buttons: the index into the `csel` texts
    std::string extended;          // extended sprite buttons

    int right() const { return x + width - 1; }
    int bottom() const { return y + height - 1; }
};

// `btndown` / `btn0down`: when a pressed left button counts as a click.
enum class PressMode : std::uint8_t { Release, AnyPress, PressOutside };

// What `btndef` resets (the settings game commands make).
struct ButtonWaitSettings {
    bool hasImage = false;
    bool textButtonsActive = true;
    int timeout = -1;
    bool timeoutWaitsVoice = false;
    int maskNumber = -1;
    int areaLine = 0;
    PressMode pressMode = PressMode::Release;
    bool pixelExact = false;
    std::string defaultExtended;
};

struct SecondSetEntry {
    int sprite = 0;
    std::array<std::string, 3> strings;  // normal, hover, pressed
};

struct SecondButtonSet {
    std::vector<SecondSetEntry> entries;
    std::string defaultString;
    int timeout = -1;
    bool timeoutWaitsVoice = false;
    bool clockRunning = false;  // the first `bexec` after `btime` starts it
    std::uint32_t clockStart = 0;
    int hovered = -2;  // -2: not yet looked at; -1: none
};

struct ButtonState {
    std::vector<ButtonRecord> buttons;
    Surface buttonImage;
    ButtonWaitSettings settings;
    int lastWaitTime = 0;
    int hoveredTextButton = -1;  // the text button a wait returned (for `erasetextbtn`)
    SecondButtonSet second;

    // `btnnowindowerase`, a definition-block setting.
    bool keepWindow = false;

    void forgetButtons() {
        buttons.clear();
        buttonImage.reset();
        settings.hasImage = false;
    }
    void resetPerGame() {
        forgetButtons();
        settings = {};
        second = {};
        lastWaitTime = 0;
        hoveredTextButton = -1;
    }
    void resetPerRun() { keepWindow = false; }
};

struct SelectionColours {
    std::uint32_t on = 0xFFFFFF, off = 0xAAAAAA;
};

struct SelectionState {
    std::vector<std::string> choiceTexts;   // Shift-JIS
    std::vector<std::string> choiceLabels;  // shared by select, selgosub and csel
    std::vector<std::string> cselTexts;
    int cselCount = 0;
    SelectionColours colours;
    std::array<std::string, 3> voices;  // entering, moving, clicking

    void resetPerGame() {
        choiceTexts.clear();
        choiceLabels.clear();
        cselTexts.clear();
        cselCount = 0;
    }
    void resetPerRun() {
        colours = {};
        voices = {};
    }
};
