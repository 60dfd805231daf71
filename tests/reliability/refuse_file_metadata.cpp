// Preloaded into a probe (LD_PRELOAD) to stand for a target that takes a
// file's bytes but refuses its permission bits and times, as a FAT or exFAT
// USB stick on Linux refuses chmod and some network shares refuse times:
// every such call fails with EPERM. Declared without the system headers, so
// that their exception specifications don't matter; only pointers and ints
// cross, whatever their types.
#include <cerrno>

namespace {

int refuse()
{
    errno = EPERM;
    return -1;
}

} // namespace

extern "C" {

int chmod(const char *, unsigned int) { return refuse(); }
int fchmod(int, unsigned int) { return refuse(); }
int fchmodat(int, const char *, unsigned int, int) { return refuse(); }
int futimens(int, const void *) { return refuse(); }
int utimensat(int, const char *, const void *, int) { return refuse(); }
int utimes(const char *, const void *) { return refuse(); }
int futimes(int, const void *) { return refuse(); }
int lutimes(const char *, const void *) { return refuse(); }
int utime(const char *, const void *) { return refuse(); }
}
