#include "winutf.h"

#include <windows.h>

std::size_t charlen(std::wstring_view s, std::size_t k)
{
	return IS_HIGH_SURROGATE(s[k]) && k + 1 < s.size() && IS_LOW_SURROGATE(s[k + 1]) ? 2 : 1;
}

std::string utf8(std::wstring_view w)
{
	std::string s;
	for (std::size_t k = 0; k < w.size(); k++) {
		unsigned long c = w[k];
		if (charlen(w, k) == 2)
			c = 0x10000 + ((c - 0xD800) << 10) + (w[++k] - 0xDC00UL);
		if (c < 0x80) {
			s += static_cast<char>(c);
		} else if (c < 0x800) {
			s += static_cast<char>(0xC0 | (c >> 6));
			s += static_cast<char>(0x80 | (c & 0x3F));
		} else if (c < 0x10000) {
			s += static_cast<char>(0xE0 | (c >> 12));
			s += static_cast<char>(0x80 | ((c >> 6) & 0x3F));
			s += static_cast<char>(0x80 | (c & 0x3F));
		} else {
			s += static_cast<char>(0xF0 | (c >> 18));
			s += static_cast<char>(0x80 | ((c >> 12) & 0x3F));
			s += static_cast<char>(0x80 | ((c >> 6) & 0x3F));
			s += static_cast<char>(0x80 | (c & 0x3F));
		}
	}
	return s;
}

bool utf16(const char *s, std::wstring &w)
{
	const int n = MultiByteToWideChar(CP_UTF8, MB_ERR_INVALID_CHARS, s, -1, nullptr, 0);
	if (n <= 0)
		return false;
	w.resize(static_cast<std::size_t>(n));
	if (MultiByteToWideChar(CP_UTF8, MB_ERR_INVALID_CHARS, s, -1, w.data(), n) != n)
		return false;
	w.pop_back(); // the terminator, which c_str() keeps anyway
	return true;
}

// The length of the sequence that lead byte b starts, and the range its
// second byte must fall in, which rules out overlong forms and values past
// U+10FFFF; 0 for a byte that starts none.
static std::size_t seqlen(unsigned char b, unsigned char &lo, unsigned char &hi)
{
	lo = 0x80;
	hi = 0xBF;
	if (b >= 0xC2 && b <= 0xDF)
		return 2;
	if (b >= 0xE0 && b <= 0xEF) {
		if (b == 0xE0)
			lo = 0xA0;
		return 3;
	}
	if (b >= 0xF0 && b <= 0xF4) {
		if (b == 0xF0)
			lo = 0x90;
		if (b == 0xF4)
			hi = 0x8F;
		return 4;
	}
	return 0;
}

// How many bytes from s[i] on are right for the sequence of length len
// that s[i] starts, whose second byte falls in lo to hi.
static std::size_t rightbytes(std::string_view s, std::size_t i, std::size_t len, unsigned char lo,
                              unsigned char hi)
{
	std::size_t k = 1;
	for (; k < len && i + k < s.size(); k++) {
		const auto c = static_cast<unsigned char>(s[i + k]);
		if (c < (k == 1 ? lo : 0x80) || c > (k == 1 ? hi : 0xBF))
			break;
	}
	return k;
}

// Appends code point c to w, as a surrogate pair past U+FFFF.
static void put16(unsigned long c, std::wstring &w)
{
	if (c >= 0x10000) {
		c -= 0x10000;
		w += static_cast<wchar_t>(0xD800 + (c >> 10));
		w += static_cast<wchar_t>(0xDC00 + (c & 0x3FF));
	} else {
		w += static_cast<wchar_t>(c);
	}
}

std::size_t fromutf8(std::string_view s, bool last, std::wstring &w)
{
	std::size_t i = 0;

	while (i < s.size()) {
		const auto b = static_cast<unsigned char>(s[i]);
		unsigned char lo = 0;
		unsigned char hi = 0;
		const std::size_t len = b < 0x80 ? 1 : seqlen(b, lo, hi);
		const std::size_t k = len > 1 ? rightbytes(s, i, len, lo, hi) : len;
		if (k < len && i + k == s.size() && !last)
			break; // cut off: the rest comes in the next piece
		if (len == 0 || k < len) {
			w += L'\uFFFD';
			i++;
			continue;
		}
		unsigned long c = len == 1 ? b : b & (0xFFU >> (len + 1));
		for (std::size_t j = 1; j < len; j++)
			c = (c << 6) | (static_cast<unsigned char>(s[i + j]) & 0x3FU);
		put16(c, w);
		i += len;
	}
	return i;
}
