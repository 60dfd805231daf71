#pragma once

// Makes every block of memory of 4 MiB or more go back to the system the
// moment it is freed, for the rest of the process: where the C library would
// otherwise keep such blocks for later (glibc raises its bound for blocks of
// their own mapping after each large one freed, up to 32 MiB), a window that
// read a drawing of a million layers and wrote its data file would go on
// holding the buffers of both. Elsewhere it does nothing. Called once, at
// the start, before other threads run.
void return_large_blocks_when_freed();
