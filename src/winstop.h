// A stop on Windows.  The runtime turns Ctrl+C and Ctrl+Break into SIGINT
// and SIGBREAK, but has no signal for a console window that closes, and
// ends a program that raises a stop signal with the status 3.
#pragma once

// At start-up: a closed console window, a logoff or a shutdown comes to
// the program as SIGTERM, and it stops as at Ctrl+C, in the few seconds
// that Windows gives it.
void catchclose();
