#include <string>
#include <string_view>

#include <gtest/gtest.h>

#include "winargs.h"

namespace
{

// Each argument as [text], or {text} where it is a pattern.
std::wstring show(const std::vector<warg> &args)
{
	std::wstring s;
	for (const warg &a : args)
		s += (a.glob ? L"{" : L"[") + a.text + (a.glob ? L"}" : L"]");
	return s;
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
    {"quoted_pattern", L"prog \"*.dat\" a\"?\"", L"[prog][*.dat][a?]"},
    {"quoted_folder_pattern", L"prog \"my dir\"\\*.dat", L"[prog]{my dir\\*.dat}"},
    {"pattern_in_folder_only", L"prog *\\a.dat s?/b", L"[prog][*\\a.dat][s?/b]"},
    {"slash_and_drive", L"prog sub/?.dat C:*.dat", L"[prog]{sub/?.dat}{C:*.dat}"},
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

INSTANTIATE_TEST_SUITE_P(cmdline, split_test, testing::ValuesIn(splits),
                         [](const testing::TestParamInfo<scase> &i) { return i.param.name; });

struct mcase {
	const char *name;
	const wchar_t *pat;
	const wchar_t *file;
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
};

class match_test : public testing::TestWithParam<mcase>
{
};

TEST_P(match_test, name)
{
	EXPECT_EQ(wmatch(GetParam().pat, GetParam().file), GetParam().want);
}

INSTANTIATE_TEST_SUITE_P(wildcard, match_test, testing::ValuesIn(matches),
                         [](const testing::TestParamInfo<mcase> &i) { return i.param.name; });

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

INSTANTIATE_TEST_SUITE_P(utf, utf_test, testing::ValuesIn(utfs),
                         [](const testing::TestParamInfo<ucase> &i) { return i.param.name; });

// Bytes that are not UTF-8 name no file: they are refused, never mapped.
TEST(utf16, refuses_what_is_not_utf8)
{
	std::wstring w;
	for (const char *s : {"\xFF.dat", "\xC0\xAF", "\xE6\x97", "a\x80"}) {
		EXPECT_FALSE(utf16(s, w)) << s;
	}
}

} // namespace
