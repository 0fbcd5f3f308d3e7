#pragma once

#include <string>

namespace fimbrel {

bool IsValidUtf8(const std::string& text);

// Text as UTF-8: valid UTF-8 is kept; anything else is decoded as GB18030 (the Chinese
// ANSI code page). Bytes that do not decode either way become U+FFFD.
std::string ToUtf8FromAnsi(const std::string& text);

// A whole text file as UTF-8, its encoding decided once for the file: UTF-16 (LE or BE) when it
// starts with that byte-order mark; else UTF-8 when all of it (after any UTF-8 mark, which is
// dropped) is valid UTF-8; else GB18030. Bytes that do not decode become U+FFFD.
std::string DecodeTextFile(const std::string& bytes);

// The first maxChars code points of a UTF-8 text.
std::string TruncateUtf8(const std::string& text, std::size_t maxChars);

}  // namespace fimbrel
