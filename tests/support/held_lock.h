#pragma once

#include <QtGlobal>

// Windows opens a lock file without sharing its deletion: while its lock is
// held no process can remove it, nor the folder that holds it. Elsewhere
// anyone who may write the folder can.
#ifdef Q_OS_WIN
inline constexpr bool held_lock_can_be_removed = false;
#else
inline constexpr bool held_lock_can_be_removed = true;
#endif
