// Stop signals on Windows, as the driver meets them on every system: a
// stop signal ends the run once the file in hand is done, and the program
// then ends by it, as Windows ends a program at Ctrl+C.
#include <csignal>
#include <cstdlib>

#include <windows.h>

#include "winstop.h"

// Linked with --wrap, which fixes these names: the runtime's own
// functions are the __real_ ones.
// NOLINTBEGIN(bugprone-reserved-identifier,cert-dcl37-c,cert-dcl51-cpp)
extern "C" int __real_raise(int s);

static DWORD mainid; // the thread that runs main

// A stop signal raised with its default action ends the program with
// STATUS_CONTROL_C_EXIT, the status that Windows gives at Ctrl+C, where
// the runtime would give 3: a script then sees an interrupted program.
// From main's thread the exit-time work, the console writer's, is done
// first; from a handler's, at a second signal, the end comes at once.
extern "C" int __wrap_raise(int s)
{
	if (s == SIGINT || s == SIGBREAK || s == SIGTERM) {
		void (*was)(int) = signal(s, SIG_DFL);
		if (was == SIG_DFL) {
			if (GetCurrentThreadId() == mainid)
				std::exit(static_cast<int>(STATUS_CONTROL_C_EXIT));
			ExitProcess(STATUS_CONTROL_C_EXIT);
		}
		(void)signal(s, was);
	}
	return __real_raise(s);
}
// NOLINTEND(bugprone-reserved-identifier,cert-dcl37-c,cert-dcl51-cpp)

// Runs on a thread of the system's making, for an event that the
// runtime's own handler, which takes Ctrl+C and Ctrl+Break, left.  Windows
// ends the process once this returns, or a few seconds after a close: it
// waits for main to end it.
static BOOL WINAPI ctrl(DWORD ev)
{
	if (ev != CTRL_CLOSE_EVENT && ev != CTRL_LOGOFF_EVENT && ev != CTRL_SHUTDOWN_EVENT)
		return FALSE;
	(void)raise(SIGTERM);
	// The driver's handler returns; only the default action does not.
	// cppcheck-suppress unreachableCode
	Sleep(INFINITE);
	return TRUE;
}

void catchclose()
{
	mainid = GetCurrentThreadId();
	(void)SetConsoleCtrlHandler(ctrl, TRUE);
}
