#pragma once

// The window program from start to end: the data folder, the instance lock,
// the application with its style sheet, the main window and the event loop.
// Returns the process's exit status. Called by main() and by the start-up
// benchmark.
int run_tarvelo(int argc, char **argv);
