#pragma once

// Where the system limits the size of the files a process writes (ulimit -f,
// a quota set that way), a write past the limit raises SIGXFSZ, which ends the
// process at once. The program ignores it: the write then fails like any
// other (EFBIG), with its reason in a box, and the program goes on. Nothing
// to do where there is no such signal.
void ignore_file_size_signal();
