#pragma once

// Obstacles that only mounts make, set up for a helper process alone, in a
// mount namespace of its own (Linux only): a volume mounted read-only, a
// file the system refuses to remove. The superuser may make such a
// namespace; another user gets one as the root of a user namespace of its
// own, where the system allows that. Each function makes only system calls,
// so that it may run in a QProcess child process modifier, between the fork
// and the start of the helper.

#include <QtGlobal>

#ifdef Q_OS_LINUX

// Mounts made by the calling process from now on are its own alone. False
// when the system allows no mount namespace here.
bool private_mounts();

// A file or folder bound onto itself is a mount point: the system refuses to
// remove it (EBUSY), whoever asks. Call private_mounts() first.
bool bind_onto_itself(const char *path);

// Makes `folder` a read-only volume for the calling process alone (and the
// programs it starts); calls private_mounts() itself.
bool mount_read_only(const char *folder);

#endif
