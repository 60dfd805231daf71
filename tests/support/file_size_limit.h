#pragma once

// A per-process limit on the size of every file written, for tests of how a
// failed write is handled. POSIX only.

#include <QtGlobal>

#ifdef Q_OS_UNIX

#include <csignal>
#include <sys/resource.h>

// Makes every write beyond `bytes` in any file fail, for the process, while it
// lives; this holds for the superuser too. A write past the limit fails with
// EFBIG instead of raising SIGXFSZ; the earlier limit and handler come back
// when it goes.
class FileSizeLimit {
public:
    explicit FileSizeLimit(rlim_t bytes);
    ~FileSizeLimit();
    FileSizeLimit(const FileSizeLimit &) = delete;
    FileSizeLimit &operator=(const FileSizeLimit &) = delete;
    // False when the system refused the limit.
    bool active() const { return active_; }

private:
    using SignalHandler = void (*)(int);
    rlimit saved_{};
    SignalHandler saved_handler_ = SIG_ERR;
    bool active_ = false;
};

#endif
