#pragma once

#include <string>

namespace fimbrel {

bool IsValidUtf8(const std::string& text);

// Text as UTF-8: valid UTF-8 is kept; anything else is decoded as GB18030 (the Chinese
// ANSI code page). Bytes that do not decode either way become U+FFFD.
std::string ToUtf8FromAnsi(const std::string& text);

// The first maxChars code points of a UTF-8 text.
std::string TruncateUtf8(const std::string& text, std::size_t maxChars);

}  // namespace fimbrel
