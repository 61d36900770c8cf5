// The console writer.  A console shows a byte string through its code
// page, which garbles UTF-8 names; WriteConsoleW takes the text itself.
// The program's writes to a console stream go instead to a pipe, whose
// reader, a thread of its own, decodes them and writes the console.  Both
// streams share the one pipe, so their lines keep the order written.
#include <array>
#include <cstdint>
#include <cstdio>
#include <cstdlib>
#include <cstring>
#include <string>
#include <string_view>

#include <fcntl.h>
#include <io.h>
#include <windows.h>

#include "winargs.h"
#include "winout.h"

static HANDLE con;    // the console, as stdout or stderr showed it
static HANDLE rd;     // the pipe's read end
static HANDLE thread; // the writer
static bool routed[3];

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
// each in one write, however the program's writes cut them.  Should the
// console refuse a write, the read end is closed, so that the program's
// next write fails and is reported as a failed write to its stream.
static DWORD WINAPI writer(void * /*unused*/)
{
	std::array<char, 4096> buf{};
	std::size_t have = 0; // bytes of a character cut off by the last read
	std::wstring w;       // text not shown yet

	for (bool more = true; more;) {
		DWORD n = 0;
		more = ReadFile(rd, buf.data() + have, static_cast<DWORD>(buf.size() - have), &n,
		                nullptr) != 0;
		have += n;
		const std::size_t used = fromutf8({buf.data(), have}, !more, w);
		std::memmove(buf.data(), buf.data() + used, have - used);
		have -= used;
		const std::size_t end = more ? w.rfind(L'\n') + 1 : w.size(); // 0 when none
		if (!show(std::wstring_view(w).substr(0, end)))
			break;
		w.erase(0, end);
	}
	(void)CloseHandle(rd);
	return 0;
}

// At exit: whatever the streams hold goes to the pipe, which is then
// closed, and the writer is given the time to finish.
static void done()
{
	(void)fflush(stdout);
	(void)fflush(stderr);
	for (int fd = 1; fd <= 2; fd++) {
		if (routed[fd])
			(void)_close(fd);
	}
	(void)WaitForSingleObject(thread, INFINITE);
}

void conspool()
{
	HANDLE h1 = nullptr;
	HANDLE h2 = nullptr;
	const bool c1 = isconsole(1, h1);
	const bool c2 = isconsole(2, h2);
	if (!c1 && !c2)
		return;

	// A handle of the writer's own: the streams' close when they move.
	HANDLE wr = nullptr;
	HANDLE self = GetCurrentProcess();
	if (DuplicateHandle(self, c1 ? h1 : h2, self, &con, 0, FALSE, DUPLICATE_SAME_ACCESS) == 0)
		return;
	if (CreatePipe(&rd, &wr, nullptr, 0) == 0) {
		(void)CloseHandle(con);
		return;
	}
	// Text mode, as the console streams were: LF goes out as CR LF.
	const int fd = _open_osfhandle(reinterpret_cast<std::intptr_t>(wr), _O_TEXT);
	if (fd < 0) {
		(void)CloseHandle(wr);
		(void)CloseHandle(rd);
		(void)CloseHandle(con);
		return;
	}
	thread = CreateThread(nullptr, 0, writer, nullptr, 0, nullptr);
	if (thread == nullptr) {
		(void)_close(fd);
		(void)CloseHandle(rd);
		(void)CloseHandle(con);
		return;
	}
	// Should a step fail from here on, the writer sees the pipe closed
	// and ends; a stream not moved stays on the console as it was.
	if (atexit(done) == 0) {
		routed[1] = c1 && _dup2(fd, 1) == 0;
		routed[2] = c2 && _dup2(fd, 2) == 0;
	}
	(void)_close(fd);
	// Each line reaches the console as it is printed, as it did before.
	if (routed[1])
		(void)setvbuf(stdout, nullptr, _IONBF, 0);
}
