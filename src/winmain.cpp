// The Windows start-up layer.  The C runtime hands main its arguments in
// the ANSI code page, where a best-fit mapping can turn one name into
// another, and its wildcards also match 8.3 short names.  So the command
// line is split here from its UTF-16 form, wildcards are matched against
// long names alone, main gets UTF-8, and fopen opens the exact name.
#include <algorithm>
#include <cerrno>
#include <cstdio>
#include <string>
#include <vector>

#include <windows.h>

#include "winargs.h"

// Linked with --wrap, which fixes these names: the runtime's own
// functions are the __real_ ones.
// NOLINTBEGIN(bugprone-reserved-identifier,cert-dcl37-c,cert-dcl51-cpp)
extern "C" int __real___getmainargs(int *argc, char ***argv, char ***envp, int glob, void *si);
extern "C" int __wrap___getmainargs(int *argc, char ***argv, char ***envp, int glob, void *si);
extern "C" FILE *__wrap_fopen(const char *name, const char *mode);

// Adds to out the names that a's pattern matches, in ordinal order, or a
// itself when it holds no pattern or matches nothing.
static void expand(const warg &a, std::vector<std::string> &out)
{
	const std::size_t cut = a.text.find_last_of(L"\\/:") + 1; // 0 when none
	const std::wstring dir = a.text.substr(0, cut);
	const std::wstring_view pat = std::wstring_view(a.text).substr(cut);
	std::vector<std::wstring> hits;
	WIN32_FIND_DATAW fd;

	// Every entry is listed and matched here: the system's own matching
	// would also look at short names.
	HANDLE h = INVALID_HANDLE_VALUE;
	if (a.glob)
		h = FindFirstFileExW((dir + L"*").c_str(), FindExInfoBasic, &fd,
		                     FindExSearchNameMatch, nullptr, 0);
	if (h != INVALID_HANDLE_VALUE) {
		do {
			const std::wstring_view n = fd.cFileName;
			if (n != L"." && n != L".." && wmatch(pat, n))
				hits.push_back(dir + fd.cFileName);
		} while (FindNextFileW(h, &fd));
		(void)FindClose(h);
	}
	if (hits.empty())
		hits.push_back(a.text);
	std::sort(hits.begin(), hits.end());
	for (const std::wstring &s : hits)
		out.push_back(utf8(s));
}

int __wrap___getmainargs(int *argc, char ***argv, char ***envp, int /*glob*/, void *si)
{
	// The runtime still sets up the environment; its arguments are replaced.
	const int r = __real___getmainargs(argc, argv, envp, 0, si);
	if (r < 0)
		return r;

	// Both live as long as the process, as the runtime's own would.
	auto *names = new std::vector<std::string>;
	auto *ptrs = new std::vector<char *>;
	for (const warg &a : splitcmd(GetCommandLineW()))
		expand(a, *names);
	for (std::string &s : *names)
		ptrs->push_back(s.data());
	ptrs->push_back(nullptr);
	*argc = static_cast<int>(names->size());
	*argv = ptrs->data();
	return r;
}

// fopen by the exact UTF-8 name.  A name that is not UTF-8 names no file
// and is refused as the system refuses a bad name, never mapped to another.
FILE *__wrap_fopen(const char *name, const char *mode)
{
	std::wstring wn;
	std::wstring wm;

	if (!utf16(name, wn) || !utf16(mode, wm)) {
		errno = EINVAL;
		return nullptr;
	}
	return _wfopen(wn.c_str(), wm.c_str());
}
// NOLINTEND(bugprone-reserved-identifier,cert-dcl37-c,cert-dcl51-cpp)
