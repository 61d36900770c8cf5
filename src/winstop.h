// A stop on Windows.  The runtime turns Ctrl+C and Ctrl+Break into SIGINT
// and SIGBREAK, but has no signal for a console window that closes, and
// ends a program that raises a stop signal with the status 3.
#pragma once

// At start-up, on main's thread, which it notes: a closed console window,
// a logoff or a shutdown comes to the driver as SIGTERM, and a stop signal
// that the driver raises to end by ends the program as Ctrl+C does.
void stopsetup();
