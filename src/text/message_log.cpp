/*
 * Text gathers in the current page through append, and commit copies that page and its tag into
 * two deques that are pushed and popped together, so one index fits both. A committed page stays
 * current until startPage, and more text withdraws its copy so that the next commit stores the
 * longer page. Readers count back from the newest entry, with 0 for the current page.
 */
#include "text/message_log.h"

#include "platform/text_encoding.h"

void MessageLog::append(std::string_view bytes) {
    if (currentCommitted && !bytes.empty()) {
        // More text on a page that was committed early: the page is
        // committed again as a whole, replacing the early copy.
        currentCommitted = false;
        // With maxPages at 0, commit has already dropped the copy again, so there may be nothing
        // to take back.
        if (!pages.empty()) {
            pages.pop_back();
            tags.pop_back();
        }
    }
    current.append(bytes);
}

void MessageLog::commit() {
    if (!enabled || current.empty() || currentCommitted) return;
    pages.push_back(current);
    tags.push_back(currentTag);
    currentCommitted = true;
    while (static_cast<int>(pages.size()) > maxPages && !pages.empty()) {
        pages.pop_front();
        tags.pop_front();
    }
}

void MessageLog::startPage() {
    current.clear();
    currentCommitted = false;
}

void MessageLog::empty() {
    pages.clear();
    tags.clear();
    startPage();
}

std::string MessageLog::page(int n) const {
    if (n == 0) return current;
    if (n < 1 || n > committedCount()) return {};
    // With 5 pages stored, n = 1 reads index 4 and n = 5 reads index 0.
    return pages[pages.size() - static_cast<size_t>(n)];
}

std::string MessageLog::tag(int n) const {
    if (n == 0) return currentTag;
    if (n < 1 || n > committedCount()) return {};
    return tags[tags.size() - static_cast<size_t>(n)];
}

void MessageLog::resetPerGame() {
    empty();
    currentTag.clear();
    enabled = true;
}

void MessageLog::resetPerRun() {
    // A fresh log supplies the defaults from its member initialisers; stored pages and the enabled
    // flag stay as they are.
    const MessageLog defaults;
    maxPages = defaults.maxPages;
    lookbackColour = defaults.lookbackColour;
    upOn = defaults.upOn;
    upOff = defaults.upOff;
    downOn = defaults.downOn;
    downOff = defaults.downOff;
    upSprite = downSprite = -1;
    lookbackVoice.clear();
}

std::string withoutLineFeeds(std::string_view page) {
    std::string out;
    out.reserve(page.size());
    for (size_t i = 0; i < page.size(); ++i) {
        const char c = page[i];
        // A '\' can be the second byte of a two-byte character: walk by characters.
        if (platform::isSjisLeadByte(static_cast<unsigned char>(c)) && i + 1 < page.size()) {
            // The i++ here and the loop's ++i together step over both bytes.
            out += page.substr(i++, 2);
            continue;
        }
        if (c != '\n' && c != '\\') out += c;
    }
    return out;
}
