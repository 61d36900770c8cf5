// The rules of the Windows start-up layer, apart from the calls that act on
// them, so that they can be tested as plain functions.
#pragma once

#include <cstddef>
#include <string>
#include <string_view>
#include <vector>

// Splits a command line as the C runtime does: the program name up to
// unquoted white space, then arguments with quotes, "" inside quotes and
// backslashes before a quote taken by the runtime's rules.
[[nodiscard]] std::vector<std::wstring> splitcmd(std::wstring_view cl);

// Where the last component of a path starts: past its last \, / or :.
[[nodiscard]] std::size_t lastpart(std::wstring_view path);

// Whether a's last component is a pattern: no Windows name holds * or ?.
[[nodiscard]] bool ispattern(std::wstring_view a);

// Whether name matches pat, where * is any run of characters and ? one
// character, compared case-insensitively as the file system compares; as
// in cmd, a closing .* also takes a name with no dot, so *.* is every name.
[[nodiscard]] bool wmatch(std::wstring_view pat, std::wstring_view name);

// Whether a pattern may yield an entry with these attributes: hidden and
// system entries are passed over, as dir and del pass over them.
[[nodiscard]] bool listed(unsigned long attrs);

// The \\?\ form of a full path, which Win32 opens as it stands, with no
// rewriting of dots, blanks or device names and no length limit.  A path
// already in \\?\ or \\.\ form is returned as it is.
[[nodiscard]] std::wstring extpath(std::wstring_view full);

// The \\?\ form of name's full path, found by Windows' usual rules
// against the current folder; empty where name has none.
[[nodiscard]] std::wstring longpath(const std::wstring &name);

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
