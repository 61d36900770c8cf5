// The wait for a key in a console window of the program's own.  It must
// never hold up a script or a shell: it waits only where the console was
// made for this process alone, its input is that console, its output goes
// there, and the window is shown.
#include <cstdlib>
#include <string_view>

#include <windows.h>

#include "winwait.h"

// Whether the standard handle std is the console: a console handle has a
// mode, where NUL, also a character device, has none.
static bool onconsole(DWORD std)
{
	DWORD mode = 0;
	return GetConsoleMode(GetStdHandle(std), &mode) != 0;
}

// Whether w shows the console to a person.  A console that Windows
// Terminal hosts reports a stand-in window of its own class, which need
// not be visible itself; Wine's console on a Unix terminal reports one
// that is never shown.
static bool shown(HWND w)
{
	if (w == nullptr)
		return false;
	if (IsWindowVisible(w) != 0)
		return true;
	wchar_t cls[32] = {};
	return GetClassNameW(w, cls, 32) > 0 && std::wstring_view(cls) == L"PseudoConsoleWindow";
}

static bool bare; // started with no file

static void waitkey()
{
	constexpr std::wstring_view hint =
	    L"Drop .dat files onto tolynx.exe to switch them, or run it from a command prompt.\r\n";
	constexpr std::wstring_view prompt = L"Press any key to close this window . . . ";
	const DWORD share = FILE_SHARE_READ | FILE_SHARE_WRITE;
	const DWORD rw = GENERIC_READ | GENERIC_WRITE;
	HANDLE in = CreateFileW(L"CONIN$", rw, share, nullptr, OPEN_EXISTING, 0, nullptr);
	HANDLE out = CreateFileW(L"CONOUT$", rw, share, nullptr, OPEN_EXISTING, 0, nullptr);
	DWORD n = 0;

	// The hint is for the window alone, never for stdout or stderr.
	if (in != INVALID_HANDLE_VALUE && out != INVALID_HANDLE_VALUE && bare)
		(void)WriteConsoleW(out, hint.data(), static_cast<DWORD>(hint.size()), &n, nullptr);
	if (in != INVALID_HANDLE_VALUE && out != INVALID_HANDLE_VALUE &&
	    WriteConsoleW(out, prompt.data(), static_cast<DWORD>(prompt.size()), &n, nullptr) !=
	        0) {
		// Keys pressed during the run do not count, and Ctrl+C is a key
		// here too: the status stays the run's.
		(void)FlushConsoleInputBuffer(in);
		(void)SetConsoleMode(in, 0);
		INPUT_RECORD r{};
		while (ReadConsoleInputW(in, &r, 1, &n) != 0 &&
		       (r.EventType != KEY_EVENT || r.Event.KeyEvent.bKeyDown == 0)) {
		}
	}
	if (in != INVALID_HANDLE_VALUE)
		(void)CloseHandle(in);
	if (out != INVALID_HANDLE_VALUE)
		(void)CloseHandle(out);
}

void keepopen(bool nofile)
{
	DWORD ids[2];
	STARTUPINFOW si{};
	GetStartupInfoW(&si);
	const bool hidden = (si.dwFlags & STARTF_USESHOWWINDOW) != 0 && si.wShowWindow == SW_HIDE;

	if (GetConsoleProcessList(ids, 2) == 1 && onconsole(STD_INPUT_HANDLE) &&
	    (onconsole(STD_OUTPUT_HANDLE) || onconsole(STD_ERROR_HANDLE)) && !hidden &&
	    shown(GetConsoleWindow())) {
		bare = nofile;
		(void)atexit(waitkey);
	}
}
