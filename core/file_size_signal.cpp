/*
 * Makes the whole process ignore SIGXFSZ where the platform defines it.
 */
#include "core/file_size_signal.h"

#include <csignal>

void ignore_file_size_signal()
{
#ifdef SIGXFSZ
    std::signal(SIGXFSZ, SIG_IGN);
#endif
}
