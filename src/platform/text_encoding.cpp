/*
 * Converts text through two process-wide iconv descriptors, one per direction, each created on
 * first use. Pure ASCII skips iconv, as its bytes are the same on both sides. cutOnCharBoundary
 * needs no conversion and works on the lead bytes alone.
 */
#include "platform/text_encoding.h"

#include <iconv.h>

#include <cerrno>
#include <mutex>

namespace platform {
namespace {

// iconv descriptors are costly to open; one per direction lives for the process.
class Converter {
public:
    Converter(const char* to, const char* from) : cd_(iconv_open(to, from)) {}
    ~Converter() {
        if (cd_ != reinterpret_cast<iconv_t>(-1)) iconv_close(cd_);
    }

    std::string convert(std::string_view in, std::string_view replacement, size_t badStep) {
        // A descriptor carries conversion state from call to call, so only one thread at a time
        // may use it.
        std::lock_guard lock(mutex_);
        std::string out;
        if (cd_ == reinterpret_cast<iconv_t>(-1)) return std::string(in);
        // Puts the descriptor back into its initial state, so that nothing left by the previous
        // text affects this one.
        iconv(cd_, nullptr, nullptr, nullptr, nullptr);
        char* src = const_cast<char*>(in.data());
        size_t srcLeft = in.size();
        char buffer[4096];
        while (srcLeft > 0) {
            char* dst = buffer;
            size_t dstLeft = sizeof buffer;
            size_t r = iconv(cd_, &src, &srcLeft, &dst, &dstLeft);
            out.append(buffer, dst - buffer);
            // E2BIG only says that the buffer is full: src and srcLeft have already moved on, and
            // the next pass converts the rest.
            if (r == static_cast<size_t>(-1) && errno != E2BIG) {
                // An unmappable or cut-off character: replace it and go on.
                out.append(replacement);
                // EINVAL means the text ends inside a character, so the whole rest is dropped for
                // one replacement. Otherwise badStep bytes are skipped and conversion resumes at
                // the next byte.
                size_t step = std::min(srcLeft, errno == EINVAL ? srcLeft : badStep);
                src += step;
                srcLeft -= step;
            }
        }
        return out;
    }

private:
    iconv_t cd_;
    std::mutex mutex_;
};

Converter& toUtf8() {
    static Converter c("UTF-8", "CP932");
    return c;
}
Converter& toSjis() {
    static Converter c("CP932", "UTF-8");
    return c;
}

bool isAscii(std::string_view s) {
    for (unsigned char c : s)
        if (c >= 0x80) return false;
    return true;
}

}  // namespace

std::string sjisToUtf8(std::string_view sjis) {
    if (isAscii(sjis)) return std::string(sjis);
    return toUtf8().convert(sjis, "\xEF\xBF\xBD", 1);
}

std::string utf8ToSjis(std::string_view utf8) {
    if (isAscii(utf8)) return std::string(utf8);
    return toSjis().convert(utf8, "?", 1);
}

std::string_view cutOnCharBoundary(std::string_view sjis, size_t maxBytes) {
    if (sjis.size() <= maxBytes) return sjis;
    size_t i = 0;
    while (i < maxBytes) {
        // The walk starts at the front because a byte's role depends on those before it. For "a"
        // and a two-byte character cut to 2 bytes, the step from 1 would reach 3, so only "a" is
        // kept.
        size_t step = isSjisLeadByte(static_cast<unsigned char>(sjis[i])) ? 2 : 1;
        if (i + step > maxBytes) break;
        i += step;
    }
    return sjis.substr(0, i);
}

}  // namespace platform
