// winhelp: what the black-box tests need of Windows itself, run under Wine.
//
// winhelp hold FILE RELEASE
//	Holds FILE open with no sharing, as a program using it would, until
//	the file RELEASE exists, or for a minute at most; prints "held" once
//	it holds it.
// winhelp idle RELEASE
//	Prints "idle", then waits until the file RELEASE exists, or for an hour
//	at most: while it runs, Wine's own processes stay up for the tests.
//	On a display it asks for the desktop window first, so that Wine starts
//	its desktop process here, not in a test whose open files it would keep.
// winhelp start HOW WATCH PROG [ARG...]
//	Starts PROG as HOW says, and prints what a person would see: once the
//	file WATCH (- for none; + for none, but read the console all the same,
//	five seconds after the start) has its ruleset byte switched, the text of
//	PROG's console; "waited" if PROG then waited for a key, which is
//	pressed; "hung" if it did not end by itself; and "status N".
//	HOW is one of
//	  explorer  ShellExecuteExW, shown, as Explorer starts a program
//	  sendto    the same, PROG a shortcut: its target, with the shortcut's
//	            arguments and then ARGs, as Explorer's Send To starts it
//	  hidden    ShellExecuteExW with SW_HIDE
//	  nowindow  CreateProcessW with CREATE_NO_WINDOW
//	  detached  CreateProcessW with DETACHED_PROCESS
//	  own       on a console of its own, stdin, stdout and stderr on it
//	  nulin     the same, stdin from NUL
//	  outfile   the same, stdout to the file out.txt
//	  allfile   the same, stdout to out.txt and stderr to err.txt
//	  refuse    the same, stdin from NUL, stderr to err.txt, and stdout the
//	            console's input, a console handle that takes no output
//	  inout     as own, but stdout the console's input
//	  ownhidden as own, with the window to be hidden (SW_HIDE)
//	  cmdline   stdin from NUL, stdout to out.txt, stderr to err.txt; PROG
//	            is the program, and its one ARG the whole command line,
//	            where \uXXXX stands for that UTF-16 unit
// winhelp keys PIPE PROG [ARG...]
//	Makes the named pipe PIPE, for PROG to open as one of its files, and
//	starts PROG as Explorer does.  Once PROG reads the pipe, presses keys
//	on its console, then writes "junk" to the pipe.  Once PROG asks for a
//	key, prints its console's text, releases a key, moves the focus and
//	clicks; prints "stayed" if PROG still reads its console then; then
//	presses Ctrl+C, and prints "status N".
// winhelp interrupt EVENT PIPE PROG [ARG...]
//	Makes the named pipe PIPE, for PROG to open as one of its files, and
//	starts PROG on a console of its own, which the helper shares: stdin
//	from NUL, stdout to out.txt, stderr to err.txt.  Once PROG has opened
//	the pipe, sends Ctrl+C to the console, then, once PROG has run its
//	handlers for it (followed as a debugger follows it), writes "junk" to
//	the pipe.
//	Prints "status N".  EVENT is c; ignored, for a PROG started with
//	Ctrl+C ignored; or explorer, for a PROG started as Explorer does,
//	whose console the helper joins once PROG has opened the pipe, and
//	whose text it prints, with "waited" if PROG waited for a key, which
//	is pressed.  Wine passes on no Ctrl+Break.
#include <cstdio>
#include <cwchar>
#include <string>
#include <string_view>
#include <vector>

#include <windows.h>

#include <objbase.h>
#include <shellapi.h>
#include <shlobj.h>

namespace
{

constexpr DWORD rw = GENERIC_READ | GENERIC_WRITE;
constexpr DWORD share = FILE_SHARE_READ | FILE_SHARE_WRITE | FILE_SHARE_DELETE;

// Generous: Wine starts slowly on a busy machine.
constexpr DWORD patience = 60000;

// Waits until the file release exists, or for limit milliseconds.
void until(const wchar_t *release, DWORD limit)
{
	for (DWORD t = 0; t < limit && GetFileAttributesW(release) == INVALID_FILE_ATTRIBUTES;
	     t += 20)
		Sleep(20);
}

int hold(const wchar_t *file, const wchar_t *release)
{
	HANDLE h = CreateFileW(file, rw, 0, nullptr, OPEN_EXISTING, 0, nullptr);
	if (h == INVALID_HANDLE_VALUE) {
		std::printf("cannot hold: %lu\n", GetLastError());
		return 1;
	}
	std::printf("held\n");
	(void)std::fflush(stdout);
	until(release, patience);
	(void)CloseHandle(h);
	return 0;
}

// A command line that CommandLineToArgvW and the C runtime split back
// into args, each quoted.
std::wstring cmdline(const std::vector<std::wstring> &args)
{
	std::wstring cl;
	for (const std::wstring &a : args) {
		if (!cl.empty())
			cl += L' ';
		cl += L'"';
		std::size_t slashes = 0;
		for (wchar_t c : a) {
			if (c == L'\\') {
				slashes++;
			} else {
				if (c == L'"')
					cl.append(slashes + 1, L'\\');
				slashes = 0;
			}
			cl += c;
		}
		cl.append(slashes, L'\\');
		cl += L'"';
	}
	return cl;
}

// Whether file's ruleset byte is 1 yet.
bool switched(const wchar_t *file)
{
	HANDLE h = CreateFileW(file, GENERIC_READ, share, nullptr, OPEN_EXISTING, 0, nullptr);
	if (h == INVALID_HANDLE_VALUE)
		return false;
	unsigned char hdr[4] = {};
	DWORD n = 0;
	const bool yes = ReadFile(h, hdr, 4, &n, nullptr) != 0 && n == 4 && hdr[3] == 1;
	(void)CloseHandle(h);
	return yes;
}

// The text of the console this process is attached to, a line each,
// blanks trimmed, up to the last line that holds any.
std::wstring screen()
{
	HANDLE out = CreateFileW(L"CONOUT$", rw, share, nullptr, OPEN_EXISTING, 0, nullptr);
	CONSOLE_SCREEN_BUFFER_INFO info{};
	std::wstring text;
	if (out == INVALID_HANDLE_VALUE)
		return text;
	if (GetConsoleScreenBufferInfo(out, &info) != 0) {
		std::wstring row(static_cast<std::size_t>(info.dwSize.X), L' ');
		std::size_t keep = 0;
		for (SHORT y = 0; y < info.dwSize.Y; y++) {
			DWORD n = 0;
			if (ReadConsoleOutputCharacterW(out, row.data(),
			                                static_cast<DWORD>(row.size()), COORD{0, y},
			                                &n) == 0)
				break;
			const std::wstring_view r(row.data(), n);
			const std::size_t end = r.find_last_not_of(L' ');
			text += r.substr(0, end == std::wstring_view::npos ? 0 : end + 1);
			text += L'\n';
			if (end != std::wstring_view::npos)
				keep = text.size();
		}
		text.resize(keep);
	}
	(void)CloseHandle(out);
	return text;
}

void presskey()
{
	HANDLE in = CreateFileW(L"CONIN$", rw, share, nullptr, OPEN_EXISTING, 0, nullptr);
	INPUT_RECORD r[2] = {};
	for (int i = 0; i < 2; i++) {
		r[i].EventType = KEY_EVENT;
		r[i].Event.KeyEvent.bKeyDown = i == 0;
		r[i].Event.KeyEvent.wRepeatCount = 1;
		r[i].Event.KeyEvent.wVirtualKeyCode = 'X';
		r[i].Event.KeyEvent.uChar.UnicodeChar = L'x';
	}
	DWORD n = 0;
	(void)WriteConsoleInputW(in, r, 2, &n);
	(void)CloseHandle(in);
}

// Writes one input record to the console: a key (X, or C with Ctrl held)
// pressed or released, a change of focus, or a click of the mouse.
void event(const std::wstring &what)
{
	HANDLE in = CreateFileW(L"CONIN$", rw, share, nullptr, OPEN_EXISTING, 0, nullptr);
	INPUT_RECORD r{};
	if (what == L"focus") {
		r.EventType = FOCUS_EVENT;
		r.Event.FocusEvent.bSetFocus = TRUE;
	} else if (what == L"mouse") {
		r.EventType = MOUSE_EVENT;
		r.Event.MouseEvent.dwButtonState = FROM_LEFT_1ST_BUTTON_PRESSED;
	} else {
		const bool ctrlc = what == L"ctrlc";
		r.EventType = KEY_EVENT;
		r.Event.KeyEvent.bKeyDown = what != L"up";
		r.Event.KeyEvent.wRepeatCount = 1;
		r.Event.KeyEvent.wVirtualKeyCode = ctrlc ? 'C' : 'X';
		r.Event.KeyEvent.uChar.UnicodeChar = ctrlc ? L'\x03' : L'x';
		r.Event.KeyEvent.dwControlKeyState = ctrlc ? LEFT_CTRL_PRESSED : 0;
	}
	DWORD n = 0;
	(void)WriteConsoleInputW(in, &r, 1, &n);
	(void)CloseHandle(in);
}

// Whether PROG, h, reads the console's input and goes on running: a key
// released, which asks for nothing, is written to the input, and taken
// from it by PROG's read (or by a flush before it) while PROG runs.
bool reading(HANDLE h)
{
	HANDLE in = CreateFileW(L"CONIN$", rw, share, nullptr, OPEN_EXISTING, 0, nullptr);
	event(L"up");
	DWORD n = 1;
	for (DWORD t = 0; t < patience && GetNumberOfConsoleInputEvents(in, &n) != 0 && n != 0;
	     t += 20) {
		if (WaitForSingleObject(h, 20) == WAIT_OBJECT_0)
			break;
	}
	(void)CloseHandle(in);
	return n == 0 && WaitForSingleObject(h, 0) == WAIT_TIMEOUT;
}

void print(std::wstring_view w)
{
	const int n = WideCharToMultiByte(CP_UTF8, 0, w.data(), static_cast<int>(w.size()), nullptr,
	                                  0, nullptr, nullptr);
	std::string s(static_cast<std::size_t>(n), '\0');
	(void)WideCharToMultiByte(CP_UTF8, 0, w.data(), static_cast<int>(w.size()), s.data(), n,
	                          nullptr, nullptr);
	(void)std::fwrite(s.data(), 1, s.size(), stdout);
}

// s with each \uXXXX made the UTF-16 unit it names, a lone surrogate too.
std::wstring unescape(const std::wstring &s)
{
	std::wstring w;
	for (std::size_t i = 0; i < s.size(); i++) {
		if (s.compare(i, 2, L"\\u") == 0 && i + 6 <= s.size()) {
			w += static_cast<wchar_t>(
			    std::wcstoul(s.substr(i + 2, 4).c_str(), nullptr, 16));
			i += 5;
		} else {
			w += s[i];
		}
	}
	return w;
}

// Starts args on a console of the launcher's making, which the launcher
// then leaves, so that the program is the one process on it, as it is in
// a window that Explorer opened for it.
HANDLE onown(const std::wstring &how, std::vector<std::wstring> args, bool stay = false)
{
	SECURITY_ATTRIBUTES sa{sizeof sa, nullptr, TRUE};
	if (AllocConsole() == 0)
		return nullptr;
	HANDLE in = CreateFileW(L"CONIN$", rw, share, &sa, OPEN_EXISTING, 0, nullptr);
	HANDLE out = CreateFileW(L"CONOUT$", rw, share, &sa, OPEN_EXISTING, 0, nullptr);
	HANDLE nul = CreateFileW(L"NUL", rw, share, &sa, OPEN_EXISTING, 0, nullptr);
	HANDLE fout = CreateFileW(L"out.txt", GENERIC_WRITE, share, &sa, CREATE_ALWAYS, 0, nullptr);
	HANDLE ferr = CreateFileW(L"err.txt", GENERIC_WRITE, share, &sa, CREATE_ALWAYS, 0, nullptr);

	STARTUPINFOW si{};
	si.cb = sizeof si;
	si.dwFlags = STARTF_USESTDHANDLES;
	const bool refuse = how == L"refuse";
	const bool quiet = how == L"cmdline" || how == L"quiet" || how == L"ignored";
	const bool files = how == L"allfile" || quiet;
	si.hStdInput = how == L"nulin" || refuse || quiet ? nul : in;
	si.hStdOutput = how == L"outfile" || files ? fout : refuse || how == L"inout" ? in : out;
	si.hStdError = files || refuse ? ferr : out;
	if (how == L"ownhidden") {
		si.dwFlags |= STARTF_USESHOWWINDOW;
		si.wShowWindow = SW_HIDE;
	}
	// cmdline: PROG is the program, and its one ARG the command line as
	// it stands, where \uXXXX is that UTF-16 unit.
	const wchar_t *app = nullptr;
	std::wstring cl = cmdline(args);
	if (how == L"cmdline" && args.size() == 2) {
		app = args[0].c_str();
		cl = unescape(args[1]);
	}
	PROCESS_INFORMATION pi{};
	// A process started with Ctrl+C ignored keeps it ignored.
	(void)SetConsoleCtrlHandler(nullptr, how == L"ignored" ? TRUE : FALSE);
	const bool ok = CreateProcessW(app, cl.data(), nullptr, nullptr, TRUE, CREATE_SUSPENDED,
	                               nullptr, nullptr, &si, &pi) != 0;
	(void)SetConsoleCtrlHandler(nullptr, FALSE);
	for (HANDLE h : {in, out, nul, fout, ferr})
		(void)CloseHandle(h);
	if (!stay)
		(void)FreeConsole();
	if (!ok)
		return nullptr;
	(void)ResumeThread(pi.hThread);
	(void)CloseHandle(pi.hThread);
	return pi.hProcess;
}

// The target and arguments of the shortcut lnk, as Explorer reads them.
bool shortcut(const std::wstring &lnk, std::wstring &target, std::wstring &params)
{
	IShellLinkW *sl = nullptr;
	IPersistFile *pf = nullptr;
	std::wstring t(MAX_PATH, L'\0');
	std::wstring a(32768, L'\0');
	const bool ok =
	    SUCCEEDED(CoInitializeEx(nullptr, COINIT_APARTMENTTHREADED)) &&
	    SUCCEEDED(CoCreateInstance(CLSID_ShellLink, nullptr, CLSCTX_INPROC_SERVER,
	                               IID_IShellLinkW, reinterpret_cast<void **>(&sl))) &&
	    SUCCEEDED(sl->QueryInterface(IID_IPersistFile, reinterpret_cast<void **>(&pf))) &&
	    SUCCEEDED(pf->Load(lnk.c_str(), STGM_READ)) &&
	    SUCCEEDED(sl->GetPath(t.data(), MAX_PATH, nullptr, 0)) &&
	    SUCCEEDED(sl->GetArguments(a.data(), static_cast<int>(a.size())));
	if (pf != nullptr)
		pf->Release();
	if (sl != nullptr)
		sl->Release();
	target = t.c_str();
	params = a.c_str();
	return ok && !target.empty();
}

HANDLE launch(const std::wstring &how, const std::vector<std::wstring> &args)
{
	if (how == L"explorer" || how == L"hidden" || how == L"sendto") {
		std::vector<std::wstring> rest(args.begin() + 1, args.end());
		std::wstring params = cmdline(rest);
		std::wstring file = args[0];
		// Send To starts the shortcut's target with its arguments, then
		// the files sent.
		if (how == L"sendto") {
			std::wstring own;
			if (!shortcut(args[0], file, own))
				return nullptr;
			if (!own.empty())
				params = own + L" " + params;
		}
		SHELLEXECUTEINFOW sei{};
		sei.cbSize = sizeof sei;
		sei.fMask = SEE_MASK_NOCLOSEPROCESS | SEE_MASK_NOASYNC;
		sei.lpVerb = L"open";
		sei.lpFile = file.c_str();
		sei.lpParameters = params.c_str();
		sei.nShow = how == L"hidden" ? SW_HIDE : SW_SHOWNORMAL;
		return ShellExecuteExW(&sei) != 0 ? sei.hProcess : nullptr;
	}
	if (how == L"nowindow" || how == L"detached") {
		STARTUPINFOW si{};
		si.cb = sizeof si;
		PROCESS_INFORMATION pi{};
		std::wstring cl = cmdline(args);
		const DWORD flags = how == L"nowindow" ? CREATE_NO_WINDOW : DETACHED_PROCESS;
		if (CreateProcessW(nullptr, cl.data(), nullptr, nullptr, FALSE, flags, nullptr,
		                   nullptr, &si, &pi) == 0)
			return nullptr;
		(void)CloseHandle(pi.hThread);
		return pi.hProcess;
	}
	return onown(how, args);
}

// Waits for the program h to end, or ends it, and prints its status.
int ended(HANDLE h)
{
	if (WaitForSingleObject(h, patience) == WAIT_TIMEOUT) {
		std::printf("hung\n");
		(void)TerminateProcess(h, 255);
		(void)WaitForSingleObject(h, patience);
	}
	DWORD code = 0;
	(void)GetExitCodeProcess(h, &code);
	std::printf("status %lu\n", code);
	return 0;
}

// Prints the text of the console the helper has joined once PROG, h,
// asks for a key or ends, and "waited" if it then still waits, and
// presses a key.
void prompted(HANDLE h)
{
	for (DWORD t = 0; t < patience; t += 20) {
		if (screen().find(L"Press any key") != std::wstring::npos ||
		    WaitForSingleObject(h, 20) == WAIT_OBJECT_0)
			break;
	}
	const std::wstring text = screen();
	print(text);
	// Twice: a flush after the prompt may take the first.
	if (text.find(L"Press any key") != std::wstring::npos && reading(h) && reading(h)) {
		std::printf("waited\n");
		presskey();
	}
}

int start(const std::wstring &how, const wchar_t *watch, const std::vector<std::wstring> &args)
{
	(void)FreeConsole();
	HANDLE h = launch(how, args);
	if (h == nullptr) {
		std::printf("cannot start: %lu\n", GetLastError());
		return 1;
	}
	const DWORD pid = GetProcessId(h);
	const bool look = std::wcscmp(watch, L"-") != 0;

	if (!look) {
		if (WaitForSingleObject(h, patience) == WAIT_TIMEOUT) {
			std::printf("hung\n");
			if (AttachConsole(pid) != 0) {
				presskey();
				(void)FreeConsole();
			}
		}
	} else {
		// Attached only once the program is well past its start, whose
		// count of the console's processes must not see this one.  With
		// no file to watch (+), five seconds stand for that.
		if (std::wcscmp(watch, L"+") == 0)
			(void)WaitForSingleObject(h, 5000);
		for (DWORD t = 0; t < patience && std::wcscmp(watch, L"+") != 0 && !switched(watch);
		     t += 20) {
			if (WaitForSingleObject(h, 20) == WAIT_OBJECT_0)
				break;
		}
		if (AttachConsole(pid) != 0) {
			// The prompt comes last: all the program's lines are there.
			prompted(h);
			(void)FreeConsole();
		}
	}
	return ended(h);
}

BOOL WINAPI heard(DWORD /*ev*/)
{
	return TRUE;
}

// Sends Ctrl+C to the console, and follows PROG, pid, as a debugger does
// until the thread that Windows starts in PROG to run its handlers for it
// has ended.  A PROG that ignores Ctrl+C gets no such thread: for it, the
// follow ends once quiet milliseconds pass with no event.
void ctrlc(DWORD pid, DWORD quiet)
{
	if (DebugActiveProcess(pid) == 0) {
		std::printf("cannot follow: %lu\n", GetLastError());
		return;
	}
	(void)DebugSetProcessKillOnExit(FALSE);
	bool sent = false;
	DWORD thread = 0;
	DEBUG_EVENT ev{};
	while (WaitForDebugEvent(&ev, sent ? quiet : patience) != 0) {
		DWORD how = DBG_CONTINUE;
		DWORD code = 0;
		if (ev.dwDebugEventCode == EXCEPTION_DEBUG_EVENT)
			code = ev.u.Exception.ExceptionRecord.ExceptionCode;
		else if (ev.dwDebugEventCode == CREATE_PROCESS_DEBUG_EVENT)
			(void)CloseHandle(ev.u.CreateProcessInfo.hFile);
		else if (ev.dwDebugEventCode == LOAD_DLL_DEBUG_EVENT)
			(void)CloseHandle(ev.u.LoadDll.hFile);
		// The event goes on to PROG's handlers, as with no debugger.
		if (code == DBG_CONTROL_C) {
			how = DBG_EXCEPTION_NOT_HANDLED;
			thread = ev.dwThreadId;
		}
		const bool done = ev.dwDebugEventCode == EXIT_THREAD_DEBUG_EVENT && thread != 0 &&
		                  ev.dwThreadId == thread;
		(void)ContinueDebugEvent(ev.dwProcessId, ev.dwThreadId, how);
		if (done)
			break;
		// Followed once the attach's own breakpoint is reported.
		if (!sent && code == EXCEPTION_BREAKPOINT) {
			(void)GenerateConsoleCtrlEvent(CTRL_C_EVENT, 0);
			sent = true;
		}
	}
	(void)DebugActiveProcessStop(pid);
}

int interrupt(const std::wstring &ev, const wchar_t *pipe, const std::vector<std::wstring> &args)
{
	const bool explorer = ev == L"explorer";
	HANDLE p = CreateNamedPipeW(pipe, PIPE_ACCESS_DUPLEX, PIPE_TYPE_BYTE | PIPE_WAIT, 1, 4096,
	                            4096, 0, nullptr);
	(void)FreeConsole();
	HANDLE h = nullptr;
	if (p != INVALID_HANDLE_VALUE)
		h = explorer ? launch(L"explorer", args)
		             : onown(ev == L"ignored" ? L"ignored" : L"quiet", args, true);
	if (h == nullptr) {
		std::printf("cannot start: %lu\n", GetLastError());
		return 1;
	}
	(void)SetConsoleCtrlHandler(heard, TRUE);
	// Past its start once it reads the pipe: a process that joins its
	// console then is not counted at its start.
	if ((ConnectNamedPipe(p, nullptr) == 0 && GetLastError() != ERROR_PIPE_CONNECTED) ||
	    (explorer && AttachConsole(GetProcessId(h)) == 0)) {
		std::printf("no connection: %lu\n", GetLastError());
		return 1;
	}
	// A program that ignores Ctrl+C is given two seconds to show that it
	// does not.
	ctrlc(GetProcessId(h), ev == L"ignored" ? 2000 : patience);
	DWORD n = 0;
	(void)WriteFile(p, "junk", 4, &n, nullptr);
	if (explorer) {
		prompted(h);
		(void)FreeConsole();
	}
	return ended(h);
}

// Starts PROG as Explorer does, with PIPE among its files, so that it
// waits in the middle of its run; presses keys then, and after the prompt
// releases a key, moves the focus and clicks, which must not end the wait;
// then presses Ctrl+C, which is a key there.
int keys(const wchar_t *pipe, const std::vector<std::wstring> &args)
{
	HANDLE p = CreateNamedPipeW(pipe, PIPE_ACCESS_DUPLEX, PIPE_TYPE_BYTE | PIPE_WAIT, 1, 4096,
	                            4096, 0, nullptr);
	(void)FreeConsole();
	HANDLE h = p == INVALID_HANDLE_VALUE ? nullptr : launch(L"explorer", args);
	if (h == nullptr) {
		std::printf("cannot start: %lu\n", GetLastError());
		return 1;
	}
	// Past its start once it reads the pipe.
	if ((ConnectNamedPipe(p, nullptr) == 0 && GetLastError() != ERROR_PIPE_CONNECTED) ||
	    AttachConsole(GetProcessId(h)) == 0) {
		std::printf("no connection: %lu\n", GetLastError());
		return 1;
	}
	event(L"down");
	event(L"down");
	DWORD n = 0;
	(void)WriteFile(p, "junk", 4, &n, nullptr);
	for (DWORD t = 0; t < patience; t += 20) {
		if (screen().find(L"Press any key") != std::wstring::npos ||
		    WaitForSingleObject(h, 20) == WAIT_OBJECT_0)
			break;
	}
	print(screen());
	// Past the flush that follows the prompt before anything is sent.
	if (reading(h) && reading(h)) {
		for (const wchar_t *e : {L"up", L"focus", L"mouse"})
			event(e);
		if (reading(h))
			std::printf("stayed\n");
	}
	event(L"ctrlc");
	(void)FreeConsole();
	return ended(h);
}

} // namespace

int wmain(int argc, wchar_t *argv[])
{
	const std::vector<std::wstring> args(argv + 1, argv + argc);
	if (args.size() == 3 && args[0] == L"hold")
		return hold(argv[2], argv[3]);
	if (args.size() == 2 && args[0] == L"idle") {
		(void)GetDesktopWindow();
		std::printf("idle\n");
		(void)std::fflush(stdout);
		until(argv[2], 3600 * 1000);
		return 0;
	}
	if (args.size() >= 3 && args[0] == L"keys")
		return keys(argv[2], std::vector<std::wstring>(args.begin() + 2, args.end()));
	if (args.size() >= 4 && args[0] == L"interrupt")
		return interrupt(args[1], argv[3],
		                 std::vector<std::wstring>(args.begin() + 3, args.end()));
	if (args.size() >= 4 && args[0] == L"start")
		return start(args[1], argv[3],
		             std::vector<std::wstring>(args.begin() + 3, args.end()));
	(void)std::fprintf(
	    stderr, "usage: winhelp hold FILE RELEASE | idle RELEASE | start HOW WATCH PROG "
	            "[ARG...] | interrupt EVENT PIPE PROG [ARG...] | keys PIPE PROG [ARG...]\n");
	return 2;
}
