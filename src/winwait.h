// A console window of the program's own, as Explorer opens one for a
// program started from it, closes the moment the program exits, before
// anyone can read it.
#pragma once

// Decides, at start-up, whether the console is such a window, one that a
// person is at: then, at exit, after the last line, the program asks for a
// key and waits for it.  Started with no file, as by a double-click, it
// first tells there how it is used.
void keepopen(bool nofile);
