#include "tests/support/private_mounts.h"

#ifdef Q_OS_LINUX

#include <cstdio>

#include <fcntl.h>
#include <sched.h>
#include <sys/mount.h>
#include <sys/statvfs.h>
#include <unistd.h>

namespace {

bool write_whole(const char *path, const char *text, std::size_t size)
{
    const int fd = ::open(path, O_WRONLY | O_CLOEXEC);
    if (fd < 0)
        return false;
    const bool written = ::write(fd, text, size) == static_cast<ssize_t>(size);
    ::close(fd);
    return written;
}

// A mount namespace of the calling process's own, with the privileges to
// mount in it: the superuser's, or, for another user, those of the root of
// a user namespace of its own (uid and gid mapped to 0 there).
bool own_mount_namespace()
{
    if (::unshare(CLONE_NEWNS) == 0)
        return true;
    const unsigned uid = ::getuid();
    const unsigned gid = ::getgid();
    if (::unshare(CLONE_NEWUSER | CLONE_NEWNS) != 0)
        return false;
    char map[64];
    const int uid_size = std::snprintf(map, sizeof map, "0 %u 1\n", uid);
    if (uid_size <= 0 || !write_whole("/proc/self/uid_map", map, static_cast<std::size_t>(uid_size)))
        return false;
    write_whole("/proc/self/setgroups", "deny", 4);
    const int gid_size = std::snprintf(map, sizeof map, "0 %u 1\n", gid);
    return gid_size > 0 && write_whole("/proc/self/gid_map", map, static_cast<std::size_t>(gid_size));
}

} // namespace

bool private_mounts()
{
    return own_mount_namespace() && ::mount(nullptr, "/", nullptr, MS_REC | MS_PRIVATE, nullptr) == 0;
}

bool bind_onto_itself(const char *path) { return ::mount(path, path, nullptr, MS_BIND, nullptr) == 0; }

bool mount_read_only(const char *folder)
{
    struct statvfs volume {};
    if (::statvfs(folder, &volume) != 0 || !private_mounts() || !bind_onto_itself(folder))
        return false;
    // A user namespace may not drop what the volume's mount keeps locked.
    unsigned long flags = MS_REMOUNT | MS_BIND | MS_RDONLY;
    if (volume.f_flag & ST_NOSUID)
        flags |= MS_NOSUID;
    if (volume.f_flag & ST_NODEV)
        flags |= MS_NODEV;
    if (volume.f_flag & ST_NOEXEC)
        flags |= MS_NOEXEC;
    return ::mount(nullptr, folder, nullptr, flags, nullptr) == 0;
}

#endif
