#include "winargs.h"

#include <algorithm>

#include <windows.h>

static bool blank(wchar_t c)
{
	return c == L' ' || c == L'\t';
}

// Appends c to a, noting whether a wildcard now stands, unquoted, in its
// last component.
static void put(warg &a, wchar_t c, bool quoted)
{
	a.text += c;
	if (c == L'\\' || c == L'/' || c == L':')
		a.glob = false;
	else if ((c == L'*' || c == L'?') && !quoted)
		a.glob = true;
}

// Takes the argument that starts at cl[i] into a; returns where it ends.
static std::size_t onearg(std::wstring_view cl, std::size_t i, warg &a)
{
	bool q = false;

	while (i < cl.size() && (q || !blank(cl[i]))) {
		const std::size_t e = std::min(cl.find_first_not_of(L'\\', i), cl.size());
		const std::size_t n = e - i; // backslashes
		i = e;
		const bool quote = i < cl.size() && cl[i] == L'"';
		// Before a quote, each pair of backslashes is one backslash.
		for (std::size_t k = quote ? n / 2 : n; k > 0; k--)
			put(a, L'\\', q);
		if (!quote) {
			if (i < cl.size() && (q || !blank(cl[i])))
				put(a, cl[i++], q);
		} else if (n % 2 != 0 || (q && i + 1 < cl.size() && cl[i + 1] == L'"')) {
			put(a, L'"', q); // \" or, inside quotes, "": a quote mark
			i += n % 2 != 0 ? 1 : 2;
		} else {
			q = !q;
			i++;
		}
	}
	return i;
}

std::vector<warg> splitcmd(std::wstring_view cl)
{
	std::vector<warg> args;
	std::size_t i = 0;

	// The program name: quotes toggle, backslashes are plain, no wildcards.
	warg a{L"", false};
	for (bool q = false; i < cl.size() && (q || !blank(cl[i])); i++) {
		if (cl[i] == L'"')
			q = !q;
		else
			a.text += cl[i];
	}
	args.push_back(a);

	for (;;) {
		while (i < cl.size() && blank(cl[i]))
			i++;
		if (i == cl.size())
			break;
		a = {L"", false};
		i = onearg(cl, i, a);
		args.push_back(a);
	}
	return args;
}

// One character of s at k: two code units for a surrogate pair.
static std::size_t charlen(std::wstring_view s, std::size_t k)
{
	return IS_HIGH_SURROGATE(s[k]) && k + 1 < s.size() && IS_LOW_SURROGATE(s[k + 1]) ? 2 : 1;
}

bool wmatch(std::wstring_view pat, std::wstring_view name)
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
