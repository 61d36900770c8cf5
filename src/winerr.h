// Failures that name their cause.  The C runtime turns many system errors
// into one errno whose text names another cause: a file in use by another
// program, a locked range, a write-protected medium all come out as
// "Permission denied".  The layer keeps the system's error behind the
// errno of the first failed call on the data file, and of the first failed
// write of stdout, and strerror tells it in the system's own words.
#pragma once

// After a failed call on the data file: keeps the system's error behind
// the runtime's errno, unless an earlier call on the file failed.
void note();

// Forgets it, as the next file is taken or the files are done.
void forget();
