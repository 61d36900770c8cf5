#include "winargs.h"

#include <algorithm>

#include <windows.h>

#include "winutf.h"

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
		// Whole characters, so that half of a pair never matches.
		if (p < pat.size() && charlen(pat, p) == charlen(name, n) &&
		    CompareStringOrdinal(&pat[p], static_cast<int>(charlen(pat, p)), &name[n],
		                         static_cast<int>(charlen(name, n)), TRUE) == CSTR_EQUAL) {
			p += charlen(pat, p);
			n += charlen(name, n);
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
	if (pat.ends_with(L".*"))
		return match(pat.substr(0, pat.size() - 2), name);
	if (!pat.ends_with(L"*."))
		return false;
	// What the closing * takes runs from a character boundary past the
	// name's last dot to its end.
	const std::wstring_view head = pat.substr(0, pat.size() - 2);
	const std::size_t dot = name.rfind(L'.');
	for (std::size_t k = dot == std::wstring_view::npos ? 0 : dot + 1;; k += charlen(name, k)) {
		if (match(head, name.substr(0, k)))
			return true;
		if (k >= name.size())
			return false;
	}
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

std::wstring fullpath(const std::wstring &name)
{
	const DWORD n = GetFullPathNameW(name.c_str(), 0, nullptr, nullptr);
	if (n == 0)
		return L"";
	std::wstring full(n, L'\0');
	const DWORD m = GetFullPathNameW(name.c_str(), n, full.data(), nullptr);
	if (m == 0 || m >= n)
		return L"";
	full.resize(m);
	return full;
}

std::wstring longpath(const std::wstring &name)
{
	if (extended(name))
		return name;
	const std::wstring full = fullpath(name);
	return full.empty() ? L"" : extpath(full);
}

std::wstring typedpath(const std::wstring &name, std::wstring_view full)
{
	if (extended(name) || full.size() < MAX_PATH)
		return name;
	return extpath(full);
}
