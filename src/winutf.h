// UTF-8 and UTF-16, the two forms a name takes in the Windows layer: UTF-8
// for the driver and its output, UTF-16 for the system.
#pragma once

#include <cstddef>
#include <string>
#include <string_view>

// The code units of the character at s[k]: 2 for a surrogate pair, else 1.
[[nodiscard]] std::size_t charlen(std::wstring_view s, std::size_t k);

// UTF-8 for a UTF-16 name.  A lone surrogate, which no UTF-8 name holds,
// is kept in the three-byte form that a strict decoder refuses.
[[nodiscard]] std::string utf8(std::wstring_view w);

// Strict UTF-16 for a UTF-8 string into w; false for bytes that are not
// UTF-8, lone surrogates among them.
[[nodiscard]] bool utf16(const char *s, std::wstring &w);

// Appends to w the text of the UTF-8 in s, for output read a piece at a
// time: returns how many bytes it took, leaving a sequence cut off at the
// end for the next piece unless this is the last.  A byte that is no part
// of a whole sequence becomes U+FFFD; the three-byte form of a lone
// surrogate, as utf8() writes it, becomes that surrogate again.
[[nodiscard]] std::size_t fromutf8(std::string_view s, bool last, std::wstring &w);
