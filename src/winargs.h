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
// character, compared case-insensitively as the file system compares.  As
// in cmd, a closing .* also takes every name the pattern before it takes
// (a.* takes a, and *.* every name), and a closing *. takes a name whose
// part from that * on holds no dot (*. is every name without one).
[[nodiscard]] bool wmatch(std::wstring_view pat, std::wstring_view name);

// Whether a pattern may yield an entry with these attributes: hidden and
// system entries are passed over, as dir and del pass over them.
[[nodiscard]] bool listed(unsigned long attrs);

// The \\?\ form of a full path, which Win32 opens as it stands, with no
// rewriting of dots, blanks or device names and no length limit.  A path
// already in \\?\ or \\.\ form is returned as it is.
[[nodiscard]] std::wstring extpath(std::wstring_view full);

// name's full path by Windows' usual rules, against the current folder;
// empty where name has none.
[[nodiscard]] std::wstring fullpath(const std::wstring &name);

// The \\?\ form of name's full path; empty where name has none.
[[nodiscard]] std::wstring longpath(const std::wstring &name);

// What opens a typed name whose full path is full: the name itself, which
// Windows' usual rules then resolve, or, for a full path of MAX_PATH (260)
// characters or more, which those rules refuse, its \\?\ form.
[[nodiscard]] std::wstring typedpath(const std::wstring &name, std::wstring_view full);
