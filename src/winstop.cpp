// Stop signals on Windows, as the driver meets them on every system.
//
// The runtime's console handler, on a thread of the system's, takes Ctrl+C
// and Ctrl+Break: it sets the signal's action back to SIG_DFL and runs the
// driver's handler, which notes the stop and returns.  A closed window, a
// logoff or a shutdown comes to ctrl() below, which delivers SIGTERM the
// same way.  Either way main finishes the file in hand and then raises the
// signal, its action SIG_DFL, to end by it; a second signal, in the
// handler, does the same at once.  raise() then ends the program with
// STATUS_CONTROL_C_EXIT, the status that Windows gives at Ctrl+C, where
// the runtime would give 3.
#include <algorithm>
#include <csignal>
#include <cstdlib>

#include <windows.h>

#include "stops.h"
#include "winstop.h"

static DWORD mainthread;

// Linked with --wrap, which fixes these names: the runtime's own
// functions are the __real_ ones.
// NOLINTBEGIN(bugprone-reserved-identifier,cert-dcl37-c,cert-dcl51-cpp)
extern "C" int __real_raise(int s);

// The driver raises a stop signal only to end by it.  From main, the
// exit-time work is done first: the console writer's last lines, the wait
// for a key.  From a handler's thread, while main may still be at work,
// the end comes at once.
extern "C" int __wrap_raise(int s)
{
	if (std::find(stops.begin(), stops.end(), s) == stops.end())
		return __real_raise(s);
	if (GetCurrentThreadId() == mainthread)
		std::exit(static_cast<int>(STATUS_CONTROL_C_EXIT));
	ExitProcess(STATUS_CONTROL_C_EXIT);
}
// NOLINTEND(bugprone-reserved-identifier,cert-dcl37-c,cert-dcl51-cpp)

// Runs on a thread of the system's.  Ctrl+C and Ctrl+Break go on to the
// runtime's handler, next in line.
static BOOL WINAPI ctrl(DWORD ev)
{
	if (ev != CTRL_CLOSE_EVENT && ev != CTRL_LOGOFF_EVENT && ev != CTRL_SHUTDOWN_EVENT)
		return FALSE;
	void (*h)(int) = signal(SIGTERM, SIG_DFL);
	if (h == SIG_DFL)
		ExitProcess(STATUS_CONTROL_C_EXIT);
	if (h == SIG_IGN || h == SIG_ERR) {
		(void)signal(SIGTERM, h);
		return FALSE;
	}
	h(SIGTERM);
	// Windows ends the process as this returns, or a few seconds after a
	// close: main ends it first, once the file in hand is done.
	Sleep(INFINITE);
	return TRUE;
}

void stopsetup()
{
	mainthread = GetCurrentThreadId();
	(void)SetConsoleCtrlHandler(ctrl, TRUE);
}
