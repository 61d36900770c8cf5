// The Windows start-up layer.  The C runtime hands main its arguments in
// the ANSI code page, where a best-fit mapping can turn one name into
// another, and its wildcards also match 8.3 short names.  So the command
// line is split here from its UTF-16 form, patterns are matched against
// long names alone, main gets UTF-8, and fopen opens the exact file: a
// match by the entry that was listed, a typed name by Windows' usual rules.
// A failure to open says what a Unix system says: a folder is a folder, and
// a pattern that matched nothing names no file.
#include <algorithm>
#include <cerrno>
#include <cstdio>
#include <string>
#include <vector>

#include <windows.h>

#include "winargs.h"
#include "winerr.h"
#include "winout.h"
#include "winstop.h"
#include "winutf.h"
#include "winwait.h"

// Linked with --wrap, which fixes these names: the runtime's own
// functions are the __real_ ones.
// NOLINTBEGIN(bugprone-reserved-identifier,cert-dcl37-c,cert-dcl51-cpp)
extern "C" int __real___getmainargs(int *argc, char ***argv, char ***envp, int glob, void *si);
extern "C" int __wrap___getmainargs(int *argc, char ***argv, char ***envp, int glob, void *si);
extern "C" FILE *__wrap_fopen(const char *name, const char *mode);

// One argument for main: its name as the user will recognise it, and for
// the match of a pattern the \\?\ path of the very entry listed.
struct arg {
	std::string name;
	std::wstring path; // cppcheck-suppress unusedStructMember
	bool unmatched;    // a pattern that matched nothing
};

static std::vector<arg> *args; // main's arguments, as made here
static std::size_t next = 1;   // the one that main opens next

// Adds to out the entries that a's pattern matches, in ordinal order of
// their names, or a itself when it is no pattern or matches nothing.
static void expand(const std::wstring &a, std::vector<arg> &out)
{
	const std::size_t cut = lastpart(a);
	const std::wstring dir = a.substr(0, cut);
	const std::wstring_view pat = std::wstring_view(a).substr(cut);
	std::vector<std::wstring> hits;
	WIN32_FIND_DATAW fd;

	// The folder is listed by the same \\?\ path its entries are opened
	// by, and every entry is matched here: the system's own matching
	// would also look at short names.
	std::wstring base = ispattern(a) ? longpath(dir.empty() ? L"." : dir) : L"";
	if (!base.empty() && base.back() != L'\\')
		base += L'\\';
	HANDLE h = INVALID_HANDLE_VALUE;
	if (!base.empty())
		h = FindFirstFileExW((base + L"*").c_str(), FindExInfoBasic, &fd,
		                     FindExSearchNameMatch, nullptr, 0);
	if (h != INVALID_HANDLE_VALUE) {
		do {
			const std::wstring_view n = fd.cFileName;
			if (n != L"." && n != L".." && listed(fd.dwFileAttributes) &&
			    wmatch(pat, n))
				hits.emplace_back(n);
		} while (FindNextFileW(h, &fd));
		(void)FindClose(h);
	}
	if (hits.empty()) {
		out.push_back({utf8(a), L"", ispattern(a)});
		return;
	}
	std::sort(hits.begin(), hits.end());
	for (const std::wstring &n : hits)
		out.push_back({utf8(dir + n), base + n, false});
}

int __wrap___getmainargs(int *argc, char ***argv, char ***envp, int /*glob*/, void *si)
{
	// The runtime still sets up the environment; its arguments are replaced.
	const int r = __real___getmainargs(argc, argv, envp, 0, si);
	if (r < 0)
		return r;

	// All of them live as long as the process, as the runtime's own would.
	args = new std::vector<arg>;
	const std::vector<std::wstring> words = splitcmd(GetCommandLineW());
	for (std::size_t i = 0; i < words.size(); i++) {
		// The program itself is never a pattern.
		if (i == 0)
			args->push_back({utf8(words[i]), L"", false});
		else
			expand(words[i], *args);
	}
	auto *ptrs = new std::vector<char *>;
	for (arg &a : *args)
		ptrs->push_back(a.name.data());
	ptrs->push_back(nullptr);
	*argc = static_cast<int>(args->size());
	*argv = ptrs->data();
	// In this order: at exit the console writer finishes before any wait.
	keepopen(words.size() < 2);
	conspool();
	stopsetup();
	return r;
}

// Opens path, by which the system knows the file; a folder, which the
// system refuses to open as a file, is reported as one.
static FILE *openpath(const std::wstring &path, const std::wstring &mode)
{
	FILE *f = _wfopen(path.c_str(), mode.c_str());
	if (f != nullptr)
		return f;
	note();
	const DWORD a = GetFileAttributesW(path.c_str());
	if (errno == EACCES && a != INVALID_FILE_ATTRIBUTES &&
	    (a & FILE_ATTRIBUTE_DIRECTORY) != 0) {
		forget();
		errno = EISDIR;
	}
	return nullptr;
}

// fopen by the exact file.  A match opens the entry listed; a typed name
// follows Windows' usual rules, through its \\?\ form where it is too long
// for them.  A name that is not UTF-8 names no file and is refused as the
// system refuses a bad name, never mapped to another.
FILE *__wrap_fopen(const char *name, const char *mode)
{
	std::wstring wm;
	std::wstring path;

	// A new file: the last one's failure is done.
	forget();
	if (!utf16(mode, wm)) {
		errno = EINVAL;
		return nullptr;
	}
	// main opens each argument once, in order, but from a copy that the
	// runtime made: the argument is known by its place and its text.
	if (args != nullptr && next < args->size() && (*args)[next].name == name) {
		const arg &a = (*args)[next++];
		if (a.unmatched) {
			errno = ENOENT; // as a Unix shell's pattern that matched nothing
			return nullptr;
		}
		path = a.path;
	}
	if (path.empty()) {
		std::wstring wn;
		if (!utf16(name, wn)) {
			errno = EINVAL;
			return nullptr;
		}
		path = typedpath(wn, fullpath(wn));
	}
	return openpath(path, wm);
}
// NOLINTEND(bugprone-reserved-identifier,cert-dcl37-c,cert-dcl51-cpp)
