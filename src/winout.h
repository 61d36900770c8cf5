// Windows console output: UTF-8 from the program, UTF-16 to the console.
#pragma once

// Where stdout or stderr is a console, routes its bytes through a thread
// that writes them to the console as UTF-16, so that every name reads
// right whatever the console's code page; a file or a pipe keeps the
// exact bytes.  Left as it was when any step fails.
void conspool();

// Once stdout is closed: waits until the console has shown everything
// written to it, and forgets its route; false if the console refused any
// of it.
[[nodiscard]] bool drainout();
