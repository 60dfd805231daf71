/*
 * Lowers only the soft file-size limit, which a process may raise back up to the hard one without
 * privileges, so the destructor can restore it.
 */
#include "tests/support/file_size_limit.h"

#ifdef Q_OS_UNIX

FileSizeLimit::FileSizeLimit(rlim_t bytes)
{
    saved_handler_ = std::signal(SIGXFSZ, SIG_IGN);
    if (getrlimit(RLIMIT_FSIZE, &saved_) != 0)
        return;
    rlimit limit = saved_;
    limit.rlim_cur = bytes;
    active_ = setrlimit(RLIMIT_FSIZE, &limit) == 0;
}

FileSizeLimit::~FileSizeLimit()
{
    if (active_)
        setrlimit(RLIMIT_FSIZE, &saved_);
    if (saved_handler_ != SIG_ERR)
        std::signal(SIGXFSZ, saved_handler_);
}

#endif
