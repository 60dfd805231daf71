#pragma once

#include "core/instance_lock.h"

#include <QLockFile>

#include <memory>

// The window program from start to end: the data folder, the application
// with its style sheet, the instance lock, the main window and the event
// loop. Returns the process's exit status. Called by main() and by the
// start-up benchmark.
int run_tarvelo(int argc, char **argv);

// The start's part of the data folder lock (core/instance_lock.h), with the
// boxes it needs: a lock written on another computer is the user's question
// ("Veri Klasörü Kullanımda"), then may_open_window(). Returns whether the
// window may open; `lock` then holds the lock, or nothing where none could be
// made. Needs the application object.
bool lock_for_start(std::unique_ptr<QLockFile> &lock);

// What the start does with the lock it got: a live instance here is refused
// with a box, a declined question ends the start, a folder that can't be
// written is one warning before the window opens.
bool may_open_window(DataFolderLock taken, std::unique_ptr<QLockFile> &lock);
