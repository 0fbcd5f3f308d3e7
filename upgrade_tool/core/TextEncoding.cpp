/*
 * Turns text of unknown encoding into UTF-8. IsValidUtf8 decides whether bytes are kept as they
 * are, and convertToUtf8 runs iconv through the Iconv wrapper, replacing undecodable units.
 * DecodeTextFile picks the source encoding from a byte-order mark before falling back to
 * ToUtf8FromAnsi. TruncateUtf8 cuts by code points, not bytes.
 */
#include "TextEncoding.h"

#include <algorithm>
#include <cerrno>
#include <iconv.h>
#include <string_view>

namespace fimbrel {
namespace {

constexpr const char* kReplacement = "\xEF\xBF\xBD";  // U+FFFD

class Iconv {
public:
    Iconv(const char* to, const char* from) : cd_(iconv_open(to, from)) {}
    ~Iconv() {
        if (ok()) iconv_close(cd_);
    }
    Iconv(const Iconv&) = delete;
    Iconv& operator=(const Iconv&) = delete;
    // iconv_open reports failure as (iconv_t)-1, so only a real descriptor is closed. Copying is
    // deleted so that descriptor is closed once.
    bool ok() const { return cd_ != reinterpret_cast<iconv_t>(-1); }
    iconv_t get() const { return cd_; }

private:
    iconv_t cd_;
};

}  // namespace

bool IsValidUtf8(const std::string& text) {
    const auto* s = reinterpret_cast<const unsigned char*>(text.data());
    const std::size_t n = text.size();
    for (std::size_t i = 0; i < n;) {
        const unsigned char c = s[i];
        std::size_t len;
        char32_t cp;
        if (c < 0x80) {
            ++i;
            continue;
        }
        if ((c & 0xE0) == 0xC0) {
            len = 2;
            cp = c & 0x1F;
        } else if ((c & 0xF0) == 0xE0) {
            len = 3;
            cp = c & 0x0F;
        } else if ((c & 0xF8) == 0xF0) {
            len = 4;
            cp = c & 0x07;
        } else return false;
        if (i + len > n) return false;
        for (std::size_t k = 1; k < len; ++k) {
            if ((s[i + k] & 0xC0) != 0x80) return false;
            cp = (cp << 6) | (s[i + k] & 0x3F);
        }
        constexpr char32_t kMinForLength[] = {0, 0, 0x80, 0x800, 0x10000};
        // Rejects overlong forms, values past U+10FFFF and surrogates. For example, C0 80 decodes
        // to 0, below the 0x80 minimum for two bytes, so it is invalid.
        if (cp < kMinForLength[len] || cp > 0x10FFFF || (cp >= 0xD800 && cp <= 0xDFFF)) return false;
        i += len;
    }
    return true;
}

namespace {

// text converted from the given encoding to UTF-8; a sequence that does not decode becomes one
// U+FFFD for each unit (1 byte, or 2 for UTF-16) and decoding goes on after it.
std::string convertToUtf8(const std::string& text, const char* from, std::size_t unitBytes) {
    Iconv cd("UTF-8", from);
    // A converter that cannot be opened yields an empty string.
    if (!cd.ok()) return {};
    std::string out;
    char buffer[256];
    char* in = const_cast<char*>(text.data());
    std::size_t inLeft = text.size();
    while (inLeft > 0) {
        char* outPtr = buffer;
        std::size_t outLeft = sizeof buffer;
        const std::size_t rc = iconv(cd.get(), &in, &inLeft, &outPtr, &outLeft);
        out.append(buffer, static_cast<std::size_t>(outPtr - buffer));
        // E2BIG only means the 256-byte buffer filled up; the loop drains it and calls iconv
        // again.
        if (rc == static_cast<std::size_t>(-1) && errno != E2BIG) {
            // Invalid or truncated sequence: replace one unit and go on.
            const std::size_t skip = std::min(unitBytes, inLeft);
            out += kReplacement;
            in += skip;
            inLeft -= skip;
            // Resets the converter's shift state so decoding restarts cleanly after the skipped
            // unit.
            iconv(cd.get(), nullptr, nullptr, nullptr, nullptr);
        }
    }
    return out;
}

bool startsWith(const std::string& text, std::string_view prefix) {
    return text.compare(0, prefix.size(), prefix) == 0;
}

}  // namespace

std::string ToUtf8FromAnsi(const std::string& text) {
    if (IsValidUtf8(text)) return text;
    return convertToUtf8(text, "GB18030", 1);
}

std::string DecodeTextFile(const std::string& bytes) {
    constexpr std::string_view kUtf8Mark = "\xEF\xBB\xBF";
    constexpr std::string_view kUtf16LeMark = "\xFF\xFE";
    constexpr std::string_view kUtf16BeMark = "\xFE\xFF";
    if (startsWith(bytes, kUtf16LeMark))
        return convertToUtf8(bytes.substr(kUtf16LeMark.size()), "UTF-16LE", 2);
    if (startsWith(bytes, kUtf16BeMark))
        return convertToUtf8(bytes.substr(kUtf16BeMark.size()), "UTF-16BE", 2);
    // Text after a UTF-8 mark that is still not valid UTF-8 falls back to GB18030, like unmarked
    // text.
    if (startsWith(bytes, kUtf8Mark)) return ToUtf8FromAnsi(bytes.substr(kUtf8Mark.size()));
    return ToUtf8FromAnsi(bytes);
}

std::string TruncateUtf8(const std::string& text, std::size_t maxChars) {
    std::size_t chars = 0;
    for (std::size_t i = 0; i < text.size(); ++i) {
        // Only lead bytes count as characters. For "hé!" with maxChars 2, the count reaches 2 at
        // 'é', and the next lead byte '!' at index 3 cuts the text to its first 3 bytes.
        if ((static_cast<unsigned char>(text[i]) & 0xC0) != 0x80) {
            if (chars == maxChars) return text.substr(0, i);
            ++chars;
        }
    }
    return text;
}

}  // namespace fimbrel
