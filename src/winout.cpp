// The console writer.  A console shows a byte string through its code
// page, which garbles UTF-8 names; WriteConsoleW takes the text itself.
// The program's writes to a console stream go instead to a pipe, whose
// reader, a thread of its own, decodes them and writes the console.  Both
// streams share the one pipe, so their lines keep the order written.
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

static HANDLE con;                // the console, as stdout or stderr showed it
static HANDLE rd;                 // the pipe's read end, the writer's
static HANDLE wr;                 // a write end of the layer's own, for marks
static HANDLE thread;             // the writer
static HANDLE marked;             // released by the writer at each mark it has shown
static std::atomic<bool> refused; // the console has refused a write
static bool routed[3];
static bool outshut; // stdout has been closed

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

static bool show(std::wstring_view w)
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
static DWORD WINAPI writer(void * /*unused*/)
{
	std::array<char, 4096> buf{};
	std::size_t have = 0; // bytes not decoded yet: a cut character
	std::wstring w;       // text not shown yet

	for (bool more = true; more;) {
		DWORD n = 0;
		more = ReadFile(rd, buf.data() + have, static_cast<DWORD>(buf.size() - have), &n,
		                nullptr) != 0;
		have += n;
		std::size_t at = 0;
		for (;;) {
			const std::string_view s(buf.data() + at, have - at);
			const std::size_t m = s.find(mark);
			const bool all = m != std::string_view::npos || !more;
			at += fromutf8(s.substr(0, std::min(m, s.size())), all, w);
			const std::size_t end = all ? w.size() : w.rfind(L'\n') + 1; // 0 when none
			if (!refused && !show(std::wstring_view(w).substr(0, end)))
				refused = true;
			w.erase(0, end);
			if (m == std::string_view::npos)
				break;
			at++;
			(void)ReleaseSemaphore(marked, 1, nullptr);
		}
		std::memmove(buf.data(), buf.data() + at, have - at);
		have -= at;
	}
	return 0;
}

// At exit: whatever the streams hold goes to the pipe, whose write ends
// then close, and the writer is given the time to finish.
static void done()
{
	if (!outshut)
		(void)fflush(stdout);
	(void)fflush(stderr);
	for (int fd = 1; fd <= 2; fd++) {
		if (routed[fd] && (fd == 2 || !outshut))
			(void)_close(fd);
	}
	(void)CloseHandle(wr);
	(void)WaitForSingleObject(thread, INFINITE);
}

void conflush()
{
	if (routed[1])
		(void)fflush(stdout);
}

bool conclosed()
{
	outshut = true;
	if (!routed[1])
		return true;
	DWORD n = 0;
	if (WriteFile(wr, &mark, 1, &n, nullptr) == 0 || n != 1)
		return false;
	(void)WaitForSingleObject(marked, INFINITE);
	return !refused;
}

// Makes the pipe and the writer; false, with nothing left open, if a
// step fails.
static bool start(HANDLE out)
{
	HANDLE self = GetCurrentProcess();
	if (DuplicateHandle(self, out, self, &con, 0, FALSE, DUPLICATE_SAME_ACCESS) != 0 &&
	    CreatePipe(&rd, &wr, nullptr, 0) != 0 &&
	    (marked = CreateSemaphoreW(nullptr, 0, 1, nullptr)) != nullptr &&
	    (thread = CreateThread(nullptr, 0, writer, nullptr, 0, nullptr)) != nullptr)
		return true;
	for (HANDLE h : {marked, rd, wr, con}) {
		if (h != nullptr)
			(void)CloseHandle(h);
	}
	return false;
}

void conspool()
{
	HANDLE h1 = nullptr;
	HANDLE h2 = nullptr;
	const bool c1 = isconsole(1, h1);
	const bool c2 = isconsole(2, h2);
	if ((!c1 && !c2) || !start(c1 ? h1 : h2) || atexit(done) != 0)
		return;

	// The streams' own write end, in text mode as the console streams
	// were: LF goes out as CR LF.  Should a step fail, a stream stays on
	// the console as it was.
	HANDLE h = nullptr;
	HANDLE self = GetCurrentProcess();
	int fd = -1;
	if (DuplicateHandle(self, wr, self, &h, 0, FALSE, DUPLICATE_SAME_ACCESS) != 0 &&
	    (fd = _open_osfhandle(reinterpret_cast<std::intptr_t>(h), _O_TEXT)) < 0)
		(void)CloseHandle(h);
	if (fd >= 0) {
		routed[1] = c1 && _dup2(fd, 1) == 0;
		routed[2] = c2 && _dup2(fd, 2) == 0;
		(void)_close(fd);
	}
	// Held until the layer flushes it as each file is taken, and then
	// written in one piece, not a character at a time.
	if (routed[1])
		(void)setvbuf(stdout, nullptr, _IOFBF, 4096);
}
