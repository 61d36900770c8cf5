// The command-line rules of the Windows start-up layer, apart from the
// system so that they can be tested as plain functions.
#pragma once

#include <string>
#include <string_view>
#include <vector>

struct warg {
	std::wstring text; // the argument, quotes and escapes removed
	bool glob;         // an unquoted * or ? stands in its last component
};

// Splits a command line as the C runtime does: the program name up to
// unquoted white space, then arguments with quotes, "" inside quotes and
// backslashes before a quote taken by the runtime's rules.
[[nodiscard]] std::vector<warg> splitcmd(std::wstring_view cl);

// Whether name matches pat, where * is any run of characters and ? one
// character, compared case-insensitively as the file system compares.
[[nodiscard]] bool wmatch(std::wstring_view pat, std::wstring_view name);

// UTF-8 for a UTF-16 name.  A lone surrogate, which no UTF-8 name holds,
// is kept in the three-byte form that a strict decoder refuses.
[[nodiscard]] std::string utf8(std::wstring_view w);

// Strict UTF-16 for a UTF-8 string into w; false for bytes that are not
// UTF-8, lone surrogates among them.
[[nodiscard]] bool utf16(const char *s, std::wstring &w);
