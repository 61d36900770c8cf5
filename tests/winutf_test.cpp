/*
 * Checks the conversions in winutf.h between UTF-8 and wide strings. utf8 encodes a wide string,
 * and utf16 decodes a whole C string that must be valid UTF-8. fromutf8 decodes output that
 * arrives in pieces. The table rows run both ways: lone surrogates encode to their three-byte form
 * but are refused on the way back. The piece cases check that split characters join up and that
 * bad bytes become U+FFFD.
 */
#include <string>
#include <string_view>
#include <vector>

#include <gtest/gtest.h>

#include "byname.h"
#include "winutf.h"

namespace
{

struct ucase {
	const char *name;
	std::wstring_view wide;
	std::string_view bytes;
	bool round; // the bytes decode back to the same name
};

// Lone surrogate rows give their length explicitly and expect utf8 to write the surrogate's own
// three bytes, for example D800 as ED A0 80.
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
	// ASSERT ends the test on a wrong verdict, so w is compared only when decoding was meant to
	// succeed and did.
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
	// The inputs are a bad lead byte, the overlong C0 AF, a three-byte character cut short, and a
	// stray continuation byte after ASCII.
	for (const char *s : {"\xFF.dat", "\xC0\xAF", "\xE6\x97", "a\x80"}) {
		EXPECT_FALSE(utf16(s, w)) << s;
	}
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
		// fromutf8 returns how many leading bytes it used. An unfinished character at the end
		// stays in carry to join the next piece, but on the last piece it must be used up.
		const std::size_t used = fromutf8(carry, i + 1 == pieces.size(), w);
		carry.erase(0, used);
	}
	EXPECT_EQ(carry, "");
	return w;
}

// In these rows each bad byte becomes its own U+FFFD, so F4 90 80 80 gives four. Unlike utf16,
// fromutf8 passes a lone surrogate through as D800.
const dcase decodes[] = {
    {"ascii_crlf", {"a.dat was successfully altered\r\n"}, L"a.dat was successfully altered\r\n"},
    {"whole", {"\xC3\xA9.dat"}, L"\u00E9.dat"},
    {"two_byte_split", {"x\xC3", "\xA9y"}, L"x\u00E9y"},
    {"three_byte_after_one", {"\xE6", "\x97\xA5"}, L"\u65E5"},
    {"three_byte_after_two", {"\xE6\x97", "\xA5"}, L"\u65E5"},
    {"four_byte_after_one", {"\xF0", "\x9F\x8E\xB2"}, L"\U0001F3B2"},
    {"four_byte_after_two", {"\xF0\x9F", "\x8E\xB2"}, L"\U0001F3B2"},
    {"four_byte_after_three", {"\xF0\x9F\x8E", "\xB2"}, L"\U0001F3B2"},
    {"four_byte_lowest", {"\xF0\x90\x80\x80"}, L"\U00010000"},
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
	// With final false, the trailing E6 begins an unfinished character, so 3 of the 4 bytes are
	// used and one character is written.
	EXPECT_EQ(fromutf8("\xE6\x97\xA5\xE6", false, w), 3U);
	EXPECT_EQ(w, L"\u65E5");
}

} // namespace
