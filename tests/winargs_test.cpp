#include <string>
#include <string_view>
#include <vector>

#include <gtest/gtest.h>
#include <windows.h>

#include "byname.h"
#include "winargs.h"

namespace
{

// Each argument as [text], or {text} where it is a pattern; the program
// name is never one.
std::wstring show(const std::vector<std::wstring> &args)
{
	std::wstring s;
	for (std::size_t i = 0; i < args.size(); i++) {
		// With show, splitting the command line prog a"b c"d gives [prog][ab cd]: the quotes only
		// group text, and the brackets keep the blank inside one argument visible.
		const bool pat = i > 0 && ispattern(args[i]);
		s += (pat ? L"{" : L"[") + args[i] + (pat ? L"}" : L"]");
	}
	return s;
}

struct scase {
	const char *name;
	// The whole command line as Windows would pass it, program name included.
	const wchar_t *cl;
	const wchar_t *want;
};

// In the program name, backslashes are always plain, so \" there just ends the quoting. Elsewhere,
// 2n backslashes before a quote give n and the quote toggles quoting, so "a\\" gives a\. An odd
// count, 2n+1, gives n backslashes and a literal quote. A doubled quote inside quotes gives one
// quote and quoting goes on, and an unclosed quote runs to the end. An argument is a pattern only
// where * or ? lies after its last \, / or colon, quoted or not.
const scase splits[] = {
    {"plain", L"prog a b", L"[prog][a][b]"},
    {"tabs_and_runs", L"prog\ta  \t b", L"[prog][a][b]"},
    {"trailing_blanks", L"prog a \t ", L"[prog][a]"},
    {"program_alone", L"prog", L"[prog]"},
    {"quoted_program", L"\"C:\\Program Files\\t.exe\" a", L"[C:\\Program Files\\t.exe][a]"},
    {"program_backslash_is_plain", L"\"C:\\dir\\\"x a", L"[C:\\dir\\x][a]"},
    {"program_not_expanded", L"*.exe a", L"[*.exe][a]"},
    {"quoted_blank", L"prog \"my file.dat\"", L"[prog][my file.dat]"},
    {"embedded_quotes", L"prog a\"b c\"d", L"[prog][ab cd]"},
    {"empty_argument", L"prog \"\" x", L"[prog][][x]"},
    {"empty_at_end", L"prog \"\"", L"[prog][]"},
    {"backslashes_plain", L"prog a\\\\b c\\", L"[prog][a\\\\b][c\\]"},
    {"backslash_quote", L"prog a\\\"b", L"[prog][a\"b]"},
    {"blank_after_backslash", L"prog sub\\ a.dat", L"[prog][sub\\][a.dat]"},
    {"two_backslashes_quote", L"prog \"a\\\\\" b", L"[prog][a\\][b]"},
    {"three_backslashes_quote", L"prog a\\\\\\\"b", L"[prog][a\\\"b]"},
    {"doubled_quote_inside", L"prog \"a\"\"b\"", L"[prog][a\"b]"},
    {"doubled_quote_keeps_quoting", L"prog \"a\"\" b\" c", L"[prog][a\" b][c]"},
    {"unclosed_quote", L"prog \"a b", L"[prog][a b]"},
    {"pattern", L"prog *.dat ?.dat", L"[prog]{*.dat}{?.dat}"},
    {"quoted_pattern", L"prog \"*.dat\" a\"?\"", L"[prog]{*.dat}{a?}"},
    {"quoted_path_pattern", L"prog \"C:\\My Games\\*.dat\"", L"[prog]{C:\\My Games\\*.dat}"},
    {"quoted_folder_pattern", L"prog \"my dir\"\\*.dat", L"[prog]{my dir\\*.dat}"},
    {"pattern_in_folder_only", L"prog *\\a.dat s?/b", L"[prog][*\\a.dat][s?/b]"},
    {"slash_and_drive", L"prog sub/?.dat C:*.dat", L"[prog]{sub/?.dat}{C:*.dat}"},
    {"colon_ends_component", L"prog a*:b.dat", L"[prog][a*:b.dat]"},
    {"quote_at_the_very_end", L"prog a\\\"", L"[prog][a\"]"},
    {"doubled_quote_at_the_end", L"prog \"a\"\"", L"[prog][a\"]"},
    {"escaped_quotes_around_pattern", L"prog \\\"*.dat\\\"", L"[prog]{\"*.dat\"}"},
    {"brackets_plain", L"prog x[1].dat", L"[prog][x[1].dat]"},
    {"unicode", L"prog \u65E5\u672C.dat \U0001F3B2.dat",
     L"[prog][\u65E5\u672C.dat][\U0001F3B2.dat]"},
};

class split_test : public testing::TestWithParam<scase>
{
};

TEST_P(split_test, args)
{
	// Splitting and pattern detection are checked together through show's brackets and braces.
	EXPECT_EQ(show(splitcmd(GetParam().cl)), GetParam().want);
}

INSTANTIATE_TEST_SUITE_P(cmdline, split_test, testing::ValuesIn(splits), byname<scase>);

struct mcase {
	const char *name;
	// Views, so the lone-surrogate rows can give their lengths in UTF-16 units.
	std::wstring_view pat;
	std::wstring_view file;
	bool want;
};

// Matching ignores case across scripts, yet a fullwidth letter never equals its ASCII form. ?
// takes one character, counting a surrogate pair as one, and brackets are plain. A lone surrogate
// matches only itself, never half a pair. A final .* also matches a name with no dot, so a.*
// matches a. A final dot after a star matches only where the star covers no dot, so k*. takes kx
// but not k.dat, unless the name ends in a dot, as k.dat. does.
const mcase matches[] = {
    {"star_ext", L"*.dat", L"a.dat", true},
    {"case", L"*.dat", L"b.DAT", true},
    {"brackets_in_name", L"*.dat", L"x[1].dat", true},
    {"longer_ext", L"*.dat", L"level.datx", false},
    {"backup", L"*.dat", L"level.dat_old", false},
    {"data", L"*.dat", L"longfilename.data", false},
    {"other_ext", L"*.dat", L"c.txt", false},
    {"trailing_dot", L"*.dat", L"a.dat.", false},
    {"star_empty", L"*.dat", L".dat", true},
    {"one_char", L"?.dat", L"a.dat", true},
    {"one_char_not_two", L"?.dat", L"ab.dat", false},
    {"one_char_not_none", L"?.dat", L".dat", false},
    {"one_char_cyrillic", L"?.dat", L"\u0436.dat", true},
    {"one_char_emoji", L"?.dat", L"\U0001F3B2.dat", true},
    {"brackets_plain", L"x[1].dat", L"x[1].dat", true},
    {"brackets_no_class", L"x[1].dat", L"x1.dat", false},
    {"star_all", L"*", L"anything", true},
    {"star_empty_name", L"*", L"", true},
    {"stars", L"a*b*c", L"aXbYc", true},
    {"stars_short", L"a*b*c", L"aXbY", false},
    {"backtrack", L"*a", L"aaa", true},
    {"backtrack_from_the_star", L"save*e.dat", L"save.dat", false},
    {"backtrack_from_the_star_match", L"save*e.dat", L"savee.dat", true},
    {"closing_star_needs_the_rest", L"ab*", L"a", false},
    {"backtrack_star_dot", L"*.*.dat", L"a.b.c.dat", true},
    {"latin_case", L"\u00C4BC.dat", L"\u00E4bc.DAT", true},
    {"cyrillic_case", L"\u0416.dat", L"\u0436.dat", true},
    {"fullwidth_case", L"\uFF21.dat", L"\uFF41.dat", true},
    {"fullwidth_not_ascii", L"\uFF41.dat", L"a.dat", false},
    {"ascii_not_fullwidth", L"a.dat", L"\uFF41.dat", false},
    {"star_dot_star_no_dot", L"*.*", L"README", true},
    {"star_dot_star_dot", L"*.*", L"a.dat", true},
    {"star_dot_star_trailing_dot", L"*.*", L"k.dat.", true},
    {"name_dot_star_bare", L"a.*", L"a", true},
    {"name_dot_star_ext", L"a.*", L"a.dat", true},
    {"name_dot_star_longer", L"a.*", L"ab", false},
    {"star_a_dot_star", L"*a.*", L"b.a", true},
    {"star_dot_star_not_other", L"a*.*", L"ba", false},
    {"star_dot_trailing_dot", L"k*.", L"k.dat.", true},
    {"star_dot_not_with_ext", L"k*.", L"k.dat", false},
    {"star_dot_no_ext", L"*.", L"README", true},
    {"star_dot_not_ext", L"*.", L"a.dat", false},
    {"star_dot_not_leading_dot", L"*.", L".profile", false},
    {"star_dot_pair", L"*.", L"\U0001F3B2", true},
    {"name_star_dot_no_ext", L"k*.", L"kx", true},
    {"name_star_dot_other_name", L"k*.", L"x", false},
    {"star_dot_dot_before_star", L"a.b*.", L"a.bc", true},
    {"star_dot_dot_after_star", L"a*.", L"a.b", false},
    {"one_char_trailing_blank", L"m?dat?", L"m.dat ", true},
    {"lone_surrogate_star", std::wstring_view(L"*\xD800.dat", 6),
     std::wstring_view(L"x\xD800.dat", 6), true},
    {"lone_surrogate_alone", std::wstring_view(L"*\xD800", 2), std::wstring_view(L"\xD800", 1),
     true},
    {"lone_surrogate_not_half_a_pair", std::wstring_view(L"*\xD83C", 2), L"\U0001F3B2", false},
    {"lone_low_not_half_a_pair", std::wstring_view(L"*\xDFB2.dat", 6), L"a\U0001F3B2.dat", false},
    {"lone_high_not_half_a_pair", std::wstring_view(L"\xD83C?", 2), L"\U0001F3B2", false},
    {"pair_as_a_pair", L"\U0001F3B2?", L"\U0001F3B2x", true},
    {"one_char_lone_surrogate", L"?.dat", std::wstring_view(L"\xDC00.dat", 5), true},
};

class match_test : public testing::TestWithParam<mcase>
{
};

TEST_P(match_test, name)
{
	// In rows such as backtrack_from_the_star, a star resumes only past the text before it. In
	// save*e.dat, the e of save is used up, so save.dat fails while savee.dat matches.
	EXPECT_EQ(wmatch(GetParam().pat, GetParam().file), GetParam().want);
}

INSTANTIATE_TEST_SUITE_P(wildcard, match_test, testing::ValuesIn(matches), byname<mcase>);

struct pcase {
	const char *name;
	const wchar_t *in;
	const wchar_t *want;
};

const pcase extpaths[] = {
    {"drive", L"C:\\games\\a.dat", L"\\\\?\\C:\\games\\a.dat"},
    {"trailing_dot_kept", L"C:\\k.dat.", L"\\\\?\\C:\\k.dat."},
    {"device_name_kept", L"C:\\d\\nul.dat", L"\\\\?\\C:\\d\\nul.dat"},
    {"unc", L"\\\\server\\share\\a.dat", L"\\\\?\\UNC\\server\\share\\a.dat"},
    {"already_extended", L"\\\\?\\C:\\a.dat", L"\\\\?\\C:\\a.dat"},
    {"already_extended_unc", L"\\\\?\\UNC\\s\\h\\a", L"\\\\?\\UNC\\s\\h\\a"},
    {"device_path", L"\\\\.\\COM1", L"\\\\.\\COM1"},
};

class extpath_test : public testing::TestWithParam<pcase>
{
};

TEST_P(extpath_test, form)
{
	EXPECT_EQ(extpath(GetParam().in), GetParam().want);
}

INSTANTIATE_TEST_SUITE_P(path, extpath_test, testing::ValuesIn(extpaths), byname<pcase>);

// The full path comes from the system's own rules, against a known folder.
const pcase longpaths[] = {
    {"relative", L"a.dat", L"\\\\?\\C:\\windows\\a.dat"},
    {"drive_relative", L"C:a.dat", L"\\\\?\\C:\\windows\\a.dat"},
    {"root_relative", L"\\a.dat", L"\\\\?\\C:\\a.dat"},
    {"parent", L"..\\a.dat", L"\\\\?\\C:\\a.dat"},
    {"forward_slashes", L"sub/x/../a.dat", L"\\\\?\\C:\\windows\\sub\\a.dat"},
    {"other_drive", L"D:\\x\\..\\b.dat", L"\\\\?\\D:\\b.dat"},
    {"unc", L"\\\\server\\share\\a.dat", L"\\\\?\\UNC\\server\\share\\a.dat"},
    {"already_extended", L"\\\\?\\C:\\x/../y.", L"\\\\?\\C:\\x/../y."},
    {"device_path", L"\\\\.\\COM1", L"\\\\.\\COM1"},
};

class longpath_test : public testing::TestWithParam<pcase>
{
};

TEST_P(longpath_test, from_windows)
{
	ASSERT_NE(SetCurrentDirectoryW(L"C:\\windows"), 0);
	EXPECT_EQ(longpath(GetParam().in), GetParam().want);
}

INSTANTIATE_TEST_SUITE_P(path, longpath_test, testing::ValuesIn(longpaths), byname<pcase>);

// A typed name keeps Windows' usual rules up to a full path of 259
// characters, the prefix not counted.
struct tcase {
	const char *name;
	// The name as typed, which is returned unchanged while the full path stays within the usual
	// limit.
	std::wstring typed;
	// The full path that the typed name resolves to; empty where there is none, and then the typed
	// name is kept.
	std::wstring full;
	std::wstring want;
};

// A full path of n characters on a drive, and on a share.
std::wstring drive(std::size_t n)
{
	return L"C:\\" + std::wstring(n - 7, L'x') + L".dat";
}

std::wstring share(std::size_t n)
{
	return L"\\\\srv\\share\\" + std::wstring(n - 16, L'x') + L".dat";
}

const std::wstring c259 = drive(259);
const std::wstring c260 = drive(260);
const std::wstring u260 = share(260);

const tcase typeds[] = {
    {"short", L"a.dat", L"C:\\g\\a.dat", L"a.dat"},
    {"full_259", L"a.dat", c259, L"a.dat"},
    {"full_260", L"a.dat", c260, L"\\\\?\\" + c260},
    {"unc_260", L"a.dat", u260, L"\\\\?\\UNC" + u260.substr(1)},
    {"no_full_path", L"a.dat", L"", L"a.dat"},
    {"extended_kept", L"\\\\?\\C:\\a.", c260, L"\\\\?\\C:\\a."},
};

class typedpath_test : public testing::TestWithParam<tcase>
{
};

TEST_P(typedpath_test, form)
{
	EXPECT_EQ(typedpath(GetParam().typed, GetParam().full), GetParam().want);
}

INSTANTIATE_TEST_SUITE_P(path, typedpath_test, testing::ValuesIn(typeds), byname<tcase>);

// A name past MAX_PATH, which is what the \\?\ form is for.
TEST(longpath, past_max_path)
{
	ASSERT_NE(SetCurrentDirectoryW(L"C:\\windows"), 0);
	const std::wstring name =
	    std::wstring(300, L'x') + L"\\" + std::wstring(300, L'y') + L".dat";
	EXPECT_EQ(longpath(name), L"\\\\?\\C:\\windows\\" + name);
}

} // namespace
