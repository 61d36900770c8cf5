// The console writer.  A console shows a byte string through its code
// page, which garbles UTF-8 names; WriteConsoleW takes the text itself.
// The program's writes to a console stream go instead to a pipe, whose
// reader, a thread of its own, decodes them and writes the console.  Where
// both streams show on a screen they share the one pipe, so their lines
// keep the order written; a stream on a console handle that shows nothing
// has a writer of its own, so that the other's lines still reach theirs.
#include <algorithm>
#include <array>
#include <atomic>
#include <cstdint>
#include <cstdio>
#include <cstdlib>
#include <cstring>
#include <string>
#include <string_view>

#include <fcntl.h>
#include <io.h>
#include <windows.h>

#include "winout.h"
#include "winutf.h"

// One writer: the console it writes, and the pipe it reads.
struct route {
	HANDLE con;                // the console, as the stream showed it
	HANDLE rd;                 // the pipe's read end, the writer's
	HANDLE wr;                 // a write end of the layer's own, for marks
	HANDLE thread;             // the writer
	HANDLE marked;             // released by the writer at each mark it has shown
	std::atomic<bool> refused; // the console has refused a write
};

static std::array<route, 2> routes;
static std::array<route *, 3> via; // the route that open fd 1 or 2 takes, or none

// A mark in the pipe asks the writer to show all before it, and to say
// when it has; no text the program writes holds a NUL.
constexpr char mark = '\0';

// Whether fd is a console; h is its handle.
static bool isconsole(int fd, HANDLE &h)
{
	DWORD mode = 0;
	// The runtime hands out its handles as integers.
	h = reinterpret_cast<HANDLE>(_get_osfhandle(fd)); // NOLINT(performance-no-int-to-ptr)
	return h != INVALID_HANDLE_VALUE && GetConsoleMode(h, &mode) != 0;
}

// Whether console handle h shows output: a screen, not the console's input.
static bool screen(HANDLE h)
{
	CONSOLE_SCREEN_BUFFER_INFO info{};
	return GetConsoleScreenBufferInfo(h, &info) != 0;
}

static bool show(HANDLE con, std::wstring_view w)
{
	while (!w.empty()) {
		DWORD n = 0;
		if (WriteConsoleW(con, w.data(), static_cast<DWORD>(w.size()), &n, nullptr) == 0 ||
		    n == 0)
			return false;
		w.remove_prefix(n);
	}
	return true;
}

// Reads the pipe until every write end is closed, and shows whole lines,
// each in one write, however the program's writes cut them; at a mark, or
// at the end, whatever came before it.  Once the console refuses a write
// the rest is read and dropped, so that no writer ever blocks, and every
// mark still answered.
static DWORD WINAPI writer(void *arg)
{
	route &r = *static_cast<route *>(arg);
	std::array<char, 4096> buf{};
	std::size_t have = 0; // bytes not decoded yet: a cut character
	std::wstring w;       // text not shown yet

	for (bool more = true; more;) {
		DWORD n = 0;
		more = ReadFile(r.rd, buf.data() + have, static_cast<DWORD>(buf.size() - have), &n,
		                nullptr) != 0;
		have += n;
		std::size_t at = 0;
		for (;;) {
			const std::string_view s(buf.data() + at, have - at);
			const std::size_t m = s.find(mark);
			const bool all = m != std::string_view::npos || !more;
			at += fromutf8(s.substr(0, std::min(m, s.size())), all, w);
			const std::size_t end = all ? w.size() : w.rfind(L'\n') + 1; // 0 when none
			if (!r.refused && !show(r.con, std::wstring_view(w).substr(0, end)))
				r.refused = true;
			w.erase(0, end);
			if (m == std::string_view::npos)
				break;
			at++;
			(void)ReleaseSemaphore(r.marked, 1, nullptr);
		}
		std::memmove(buf.data(), buf.data() + at, have - at);
		have -= at;
	}
	return 0;
}

// At exit: the streams still open close, so that their pipes' write ends
// close, and the writers are given the time to finish.
static void done()
{
	for (std::size_t fd = 1; fd <= 2; fd++) {
		if (via.at(fd) != nullptr)
			(void)_close(static_cast<int>(fd));
	}
	for (route &r : routes) {
		if (r.thread != nullptr) {
			(void)CloseHandle(r.wr);
			(void)WaitForSingleObject(r.thread, INFINITE);
		}
	}
}

// Linked with --wrap, which fixes these names: the runtime's own
// functions are the __real_ ones.
// NOLINTBEGIN(bugprone-reserved-identifier,cert-dcl37-c,cert-dcl51-cpp)
extern "C" int __real_isatty(int fd);

// A stream routed to the console is a terminal still: the driver shows
// each of its lines as the line's file is done.
extern "C" int __wrap_isatty(int fd)
{
	if ((fd == 1 || fd == 2) && via.at(static_cast<std::size_t>(fd)) != nullptr)
		return 1;
	return __real_isatty(fd);
}
// NOLINTEND(bugprone-reserved-identifier,cert-dcl37-c,cert-dcl51-cpp)

bool drainout()
{
	route *r = via[1];
	if (r == nullptr)
		return true;
	via[1] = nullptr;
	DWORD n = 0;
	if (WriteFile(r->wr, &mark, 1, &n, nullptr) == 0 || n != 1)
		return false;
	(void)WaitForSingleObject(r->marked, INFINITE);
	return !r->refused;
}

// Makes r's pipe and writer, for the console out; false, with nothing left
// open, if a step fails.
static bool start(route &r, HANDLE out)
{
	HANDLE self = GetCurrentProcess();
	if (DuplicateHandle(self, out, self, &r.con, 0, FALSE, DUPLICATE_SAME_ACCESS) != 0 &&
	    CreatePipe(&r.rd, &r.wr, nullptr, 0) != 0 &&
	    (r.marked = CreateSemaphoreW(nullptr, 0, 1, nullptr)) != nullptr &&
	    (r.thread = CreateThread(nullptr, 0, writer, &r, 0, nullptr)) != nullptr)
		return true;
	for (HANDLE h : {r.marked, r.rd, r.wr, r.con}) {
		if (h != nullptr)
			(void)CloseHandle(h);
	}
	r.con = r.rd = r.wr = r.marked = nullptr;
	return false;
}

// Points the stream fd at r's pipe, in text mode as the console streams
// were: LF goes out as CR LF.  Should a step fail, it stays on the console
// as it was.
static void reroute(int fd, route &r)
{
	HANDLE h = nullptr;
	HANDLE self = GetCurrentProcess();
	int pfd = -1;
	if (DuplicateHandle(self, r.wr, self, &h, 0, FALSE, DUPLICATE_SAME_ACCESS) != 0 &&
	    (pfd = _open_osfhandle(reinterpret_cast<std::intptr_t>(h), _O_TEXT)) < 0)
		(void)CloseHandle(h);
	if (pfd >= 0) {
		if (_dup2(pfd, fd) == 0)
			via.at(static_cast<std::size_t>(fd)) = &r;
		(void)_close(pfd);
	}
}

void conspool()
{
	HANDLE h1 = nullptr;
	HANDLE h2 = nullptr;
	const bool c1 = isconsole(1, h1);
	const bool c2 = isconsole(2, h2);
	if ((!c1 && !c2) || atexit(done) != 0)
		return;
	const bool shared = c1 && c2 && screen(h1) == screen(h2);
	if (!start(routes[0], c1 ? h1 : h2))
		return;
	if (c1)
		reroute(1, routes[0]);
	if (c2 && (shared || !c1))
		reroute(2, routes[0]);
	else if (c2 && start(routes[1], h2))
		reroute(2, routes[1]);
}
