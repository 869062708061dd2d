// The message log: the pages of text already shown, each with the tag that
// was current when it was committed, the page being written, and the
// settings of the lookback viewer that shows them again.
#pragma once

#include <cstdint>
#include <deque>
#include <string>
#include <string_view>

struct MessageLog {
    std::deque<std::string> pages;  // oldest first
    std::deque<std::string> tags;
    std::string current;
    std::string currentTag;
    bool currentCommitted = false;  // the current page is the newest entry of pages
    bool enabled = true;

    // Per run: settings of the definition block.
    int maxPages = 16;
    std::uint32_t lookbackColour = 0xFFFF40;
    std::string upOn = "uoncur.bmp", upOff = "uoffcur.bmp", downOn = "doncur.bmp", downOff = "doffcur.bmp";
    int upSprite = -1, downSprite = -1;  // `lookbacksp`
    std::string lookbackVoice;

    void append(std::string_view bytes);
    void commit();
    // The current page starts again (after a clear of the text window).
    void startPage();
    void empty();  // `lookbackflush`, `setwindow`, the game reset

    int committedCount() const { return static_cast<int>(pages.size()); }
    // Page 0 is the current page; n >= 1 the n-th most recent committed one.
    std::string page(int n) const;
    std::string tag(int n) const;

    void resetPerGame();
    void resetPerRun();
};

// Text without its line feeds (and without '\').
std::string withoutLineFeeds(std::string_view page);
