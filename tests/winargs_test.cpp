#include <string>
#include <string_view>
#include <vector>

#include <gtest/gtest.h>
#include <windows.h>

#include "winargs.h"

namespace
{

// Each argument as [text], or {text} where it is a pattern; the program
// name is never one.
std::wstring show(const std::vector<std::wstring> &args)
{
	std::wstring s;
	for (std::size_t i = 0; i < args.size(); i++) {
		const bool pat = i > 0 && ispattern(args[i]);
		s += (pat ? L"{" : L"[") + args[i] + (pat ? L"}" : L"]");
	}
	return s;
}

// Names each case in the test output by its own name field.
template <class C> std::string byname(const testing::TestParamInfo<C> &i)
{
	return i.param.name;
}

struct scase {
	const char *name;
	const wchar_t *cl;
	const wchar_t *want;
};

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
	EXPECT_EQ(show(splitcmd(GetParam().cl)), GetParam().want);
}

INSTANTIATE_TEST_SUITE_P(cmdline, split_test, testing::ValuesIn(splits), byname<scase>);

struct mcase {
	const char *name;
	std::wstring_view pat;
	std::wstring_view file;
	bool want;
};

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
    {"star_dot_no_ext", L"k*.", L"k.dat.", true},
    {"star_dot_not_without", L"k*.", L"k.dat", false},
    {"one_char_trailing_blank", L"m?dat?", L"m.dat ", true},
    {"lone_surrogate_star", std::wstring_view(L"*\xD800.dat", 6),
     std::wstring_view(L"x\xD800.dat", 6), true},
    {"lone_surrogate_alone", std::wstring_view(L"*\xD800", 2), std::wstring_view(L"\xD800", 1),
     true},
    {"lone_surrogate_not_half_a_pair", std::wstring_view(L"*\xD83C", 2), L"\U0001F3B2", false},
    {"one_char_lone_surrogate", L"?.dat", std::wstring_view(L"\xDC00.dat", 5), true},
};

class match_test : public testing::TestWithParam<mcase>
{
};

TEST_P(match_test, name)
{
	EXPECT_EQ(wmatch(GetParam().pat, GetParam().file), GetParam().want);
}

INSTANTIATE_TEST_SUITE_P(wildcard, match_test, testing::ValuesIn(matches), byname<mcase>);

struct ucase {
	const char *name;
	std::wstring_view wide;
	std::string_view bytes;
	bool round; // the bytes decode back to the same name
};

const ucase utfs[] = {
    {"ascii", L"a.dat", "a.dat", true},
    {"latin", L"\u00E9", "\xC3\xA9", true},
    {"cjk", L"\u65E5\u672C", "\xE6\x97\xA5\xE6\x9C\xAC", true},
    {"emoji", L"\U0001F3B2", "\xF0\x9F\x8E\xB2", true},
    {"fullwidth", L"\uFF41", "\xEF\xBD\x81", true},
    {"u007f", L"\u007F", "\x7F", true},
    {"u0080", L"\u0080", "\xC2\x80", true},
    {"u07ff", L"\u07FF", "\xDF\xBF", true},
    {"u0800", L"\u0800", "\xE0\xA0\x80", true},
    {"uffff", L"\uFFFF", "\xEF\xBF\xBF", true},
    {"u10000", L"\U00010000", "\xF0\x90\x80\x80", true},
    {"u10ffff", L"\U0010FFFF", "\xF4\x8F\xBF\xBF", true},
    {"lone_high", std::wstring_view(L"\xD800x", 2), "\xED\xA0\x80x", false},
    {"lone_low", std::wstring_view(L"\xDC00", 1), "\xED\xB0\x80", false},
};

class utf_test : public testing::TestWithParam<ucase>
{
};

TEST_P(utf_test, both_ways)
{
	const ucase &c = GetParam();
	EXPECT_EQ(utf8(c.wide), c.bytes);
	std::wstring w;
	const std::string s(c.bytes);
	ASSERT_EQ(utf16(s.c_str(), w), c.round);
	if (c.round) {
		EXPECT_EQ(w, c.wide);
	}
}

INSTANTIATE_TEST_SUITE_P(utf, utf_test, testing::ValuesIn(utfs), byname<ucase>);

// Bytes that are not UTF-8 name no file: they are refused, never mapped.
TEST(utf16, refuses_what_is_not_utf8)
{
	std::wstring w;
	for (const char *s : {"\xFF.dat", "\xC0\xAF", "\xE6\x97", "a\x80"}) {
		EXPECT_FALSE(utf16(s, w)) << s;
	}
}

struct acase {
	const char *name;
	unsigned long attrs;
	bool want;
};

const acase attrs[] = {
    {"normal", FILE_ATTRIBUTE_NORMAL, true},
    {"archive", FILE_ATTRIBUTE_ARCHIVE, true},
    {"read_only", FILE_ATTRIBUTE_READONLY | FILE_ATTRIBUTE_ARCHIVE, true},
    {"folder", FILE_ATTRIBUTE_DIRECTORY, true},
    {"hidden", FILE_ATTRIBUTE_HIDDEN | FILE_ATTRIBUTE_ARCHIVE, false},
    {"system", FILE_ATTRIBUTE_SYSTEM, false},
    {"hidden_system", FILE_ATTRIBUTE_HIDDEN | FILE_ATTRIBUTE_SYSTEM, false},
    {"hidden_read_only", FILE_ATTRIBUTE_HIDDEN | FILE_ATTRIBUTE_READONLY, false},
};

class attr_test : public testing::TestWithParam<acase>
{
};

TEST_P(attr_test, listed)
{
	EXPECT_EQ(listed(GetParam().attrs), GetParam().want);
}

INSTANTIATE_TEST_SUITE_P(pattern, attr_test, testing::ValuesIn(attrs), byname<acase>);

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

// A name past MAX_PATH, which is what the \\?\ form is for.
TEST(longpath, past_max_path)
{
	ASSERT_NE(SetCurrentDirectoryW(L"C:\\windows"), 0);
	const std::wstring name =
	    std::wstring(300, L'x') + L"\\" + std::wstring(300, L'y') + L".dat";
	EXPECT_EQ(longpath(name), L"\\\\?\\C:\\windows\\" + name);
}

// Output as the console writer reads it: the pieces, in turn, with what
// a piece left over carried to the next one, the last piece being final.
struct dcase {
	const char *name;
	std::vector<std::string> pieces;
	std::wstring want;
};

std::wstring decode(const std::vector<std::string> &pieces)
{
	std::wstring w;
	std::string carry;
	for (std::size_t i = 0; i < pieces.size(); i++) {
		carry += pieces[i];
		const std::size_t used = fromutf8(carry, i + 1 == pieces.size(), w);
		carry.erase(0, used);
	}
	EXPECT_EQ(carry, "");
	return w;
}

const dcase decodes[] = {
    {"ascii_crlf", {"a.dat was successfully altered\r\n"}, L"a.dat was successfully altered\r\n"},
    {"whole", {"\xC3\xA9.dat"}, L"\u00E9.dat"},
    {"two_byte_split", {"x\xC3", "\xA9y"}, L"x\u00E9y"},
    {"three_byte_after_one", {"\xE6", "\x97\xA5"}, L"\u65E5"},
    {"three_byte_after_two", {"\xE6\x97", "\xA5"}, L"\u65E5"},
    {"four_byte_after_one", {"\xF0", "\x9F\x8E\xB2"}, L"\U0001F3B2"},
    {"four_byte_after_two", {"\xF0\x9F", "\x8E\xB2"}, L"\U0001F3B2"},
    {"four_byte_after_three", {"\xF0\x9F\x8E", "\xB2"}, L"\U0001F3B2"},
    {"byte_by_byte", {"\xE6", "\x97", "\xA5", "\xE6", "\x9C", "\xAC"}, L"\u65E5\u672C"},
    {"empty_pieces", {"", "\xC3", "", "\xA9", ""}, L"\u00E9"},
    {"cut_off_at_the_end", {"a\xE6\x97"}, L"a\uFFFD\uFFFD"},
    {"bad_lead", {"\xFF.dat"}, L"\uFFFD.dat"},
    {"stray_continuation", {"\x80x"}, L"\uFFFDx"},
    {"overlong", {"\xC0\xAF"}, L"\uFFFD\uFFFD"},
    {"overlong_three", {"\xE0\x80\xAF"}, L"\uFFFD\uFFFD\uFFFD"},
    {"past_u10ffff", {"\xF4\x90\x80\x80"}, L"\uFFFD\uFFFD\uFFFD\uFFFD"},
    {"broken_by_ascii", {"\xE6", "x"}, L"\uFFFDx"},
    {"lone_surrogate", {"\xED\xA0", "\x80"}, std::wstring(1, wchar_t(0xD800))},
    {"boundaries",
     {"\x7F\xC2\x80\xDF\xBF\xE0\xA0\x80\xEF\xBF\xBF\xF4\x8F\xBF\xBF"},
     L"\u007F\u0080\u07FF\u0800\uFFFF\U0010FFFF"},
};

class decode_test : public testing::TestWithParam<dcase>
{
};

TEST_P(decode_test, pieces)
{
	EXPECT_EQ(decode(GetParam().pieces), GetParam().want);
}

INSTANTIATE_TEST_SUITE_P(console, decode_test, testing::ValuesIn(decodes), byname<dcase>);

// Every piece that holds a whole character leaves nothing behind.
TEST(fromutf8, takes_whole_characters_at_once)
{
	std::wstring w;
	EXPECT_EQ(fromutf8("\xE6\x97\xA5\xE6", false, w), 3U);
	EXPECT_EQ(w, L"\u65E5");
}

} // namespace
