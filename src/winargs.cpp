#include "winargs.h"

#include <algorithm>

#include <windows.h>

static bool blank(wchar_t c)
{
	return c == L' ' || c == L'\t';
}

// Takes the argument that starts at cl[i] onto a; returns where it ends,
// never past the end of cl.
static std::size_t onearg(std::wstring_view cl, std::size_t i, std::wstring &a)
{
	bool q = false;

	while (i < cl.size() && (q || !blank(cl[i]))) {
		const std::size_t e = std::min(cl.find_first_not_of(L'\\', i), cl.size());
		const std::size_t n = e - i; // backslashes
		i = e;
		const bool quote = i < cl.size() && cl[i] == L'"';
		// Before a quote, each pair of backslashes is one backslash.
		a.append(quote ? n / 2 : n, L'\\');
		if (!quote) {
			if (i < cl.size() && (q || !blank(cl[i])))
				a += cl[i++];
		} else if (n % 2 != 0 || (q && i + 1 < cl.size() && cl[i + 1] == L'"')) {
			a += L'"'; // \" or, inside quotes, "": a quote mark
			i += n % 2 != 0 ? 1 : 2;
		} else {
			q = !q;
			i++;
		}
	}
	return std::min(i, cl.size());
}

std::vector<std::wstring> splitcmd(std::wstring_view cl)
{
	std::vector<std::wstring> args;
	std::wstring a;
	std::size_t i = 0;

	// The program name: quotes toggle, backslashes are plain.
	for (bool q = false; i < cl.size() && (q || !blank(cl[i])); i++) {
		if (cl[i] == L'"')
			q = !q;
		else
			a += cl[i];
	}
	args.push_back(a);

	for (;;) {
		while (i < cl.size() && blank(cl[i]))
			i++;
		if (i >= cl.size())
			break;
		a.clear();
		i = onearg(cl, i, a);
		args.push_back(a);
	}
	return args;
}

std::size_t lastpart(std::wstring_view path)
{
	const std::size_t cut = path.find_last_of(L"\\/:");
	return cut == std::wstring_view::npos ? 0 : cut + 1;
}

bool ispattern(std::wstring_view a)
{
	return a.find_first_of(L"*?", lastpart(a)) != std::wstring_view::npos;
}

// One character of s at k: two code units for a surrogate pair.
static std::size_t charlen(std::wstring_view s, std::size_t k)
{
	return IS_HIGH_SURROGATE(s[k]) && k + 1 < s.size() && IS_LOW_SURROGATE(s[k + 1]) ? 2 : 1;
}

static bool match(std::wstring_view pat, std::wstring_view name)
{
	std::size_t p = 0;
	std::size_t n = 0;
	std::size_t star = std::wstring_view::npos; // just past the last * seen
	std::size_t back = 0;                       // where that * would end its run now

	while (n < name.size()) {
		if (p < pat.size() && pat[p] == L'*') {
			star = ++p; // try the star as empty first, then one more each time
			back = n;
			continue;
		}
		if (p < pat.size() && pat[p] == L'?') {
			p++;
			n += charlen(name, n);
			continue;
		}
		if (p < pat.size() &&
		    CompareStringOrdinal(&pat[p], 1, &name[n], 1, TRUE) == CSTR_EQUAL) {
			p++;
			n++;
			continue;
		}
		if (star == std::wstring_view::npos)
			return false;
		p = star;
		back += charlen(name, back);
		n = back;
	}
	while (p < pat.size() && pat[p] == L'*')
		p++;
	return p == pat.size();
}

bool wmatch(std::wstring_view pat, std::wstring_view name)
{
	if (match(pat, name))
		return true;
	return pat.ends_with(L".*") && match(pat.substr(0, pat.size() - 2), name);
}

bool listed(unsigned long attrs)
{
	return (attrs & (FILE_ATTRIBUTE_HIDDEN | FILE_ATTRIBUTE_SYSTEM)) == 0;
}

// Whether p is already in \\?\ or \\.\ form, which no rule rewrites.
static bool extended(std::wstring_view p)
{
	return p.starts_with(L"\\\\?\\") || p.starts_with(L"\\\\.\\");
}

std::wstring extpath(std::wstring_view full)
{
	if (extended(full))
		return std::wstring(full);
	if (full.starts_with(L"\\\\")) // \\server\share\...
		return L"\\\\?\\UNC\\" + std::wstring(full.substr(2));
	return L"\\\\?\\" + std::wstring(full);
}

std::wstring longpath(const std::wstring &name)
{
	if (extended(name))
		return name;
	const DWORD n = GetFullPathNameW(name.c_str(), 0, nullptr, nullptr);
	if (n == 0)
		return L"";
	std::wstring full(n, L'\0');
	const DWORD m = GetFullPathNameW(name.c_str(), n, full.data(), nullptr);
	if (m == 0 || m >= n)
		return L"";
	full.resize(m);
	return extpath(full);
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
