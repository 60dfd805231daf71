// Runs one update check in a process of its own, so that its peak memory is
// the check's alone:
//   feed_probe URL CA_PEM_FILE STEP_TIMEOUT_MS
// Prints the outcome, the time it took and the peak resident size (kB)
// before and after the check:
//   failure TooLarge
//   elapsed_ms 180
//   peak_kb_before 41000
//   peak_kb_after 43000

#include "update/update_check.h"

#include <QCoreApplication>
#include <QElapsedTimer>
#include <QFile>

#include <chrono>
#include <cstdio>

#ifdef Q_OS_UNIX
#include <sys/resource.h>
#endif

namespace {

long peak_kb();

#ifdef Q_OS_LINUX
long status_kb(const QByteArray &field)
{
    QFile status(QStringLiteral("/proc/self/status"));
    if (!status.open(QIODevice::ReadOnly))
        return -1;
    for (const QByteArray &line : status.readAll().split('\n'))
        if (line.startsWith(field))
            return line.mid(field.size()).trimmed().split(' ').value(0).toLong();
    return -1;
}
#endif

// Starts measuring the peak: the resident size now, with the peak reset to
// it where the system allows that.
long start_peak_kb()
{
#ifdef Q_OS_LINUX
    QFile clear(QStringLiteral("/proc/self/clear_refs"));
    if (clear.open(QIODevice::WriteOnly) && clear.write("5") == 1) {
        clear.close();
        return status_kb("VmRSS:");
    }
#endif
    return peak_kb();
}

long peak_kb()
{
#ifdef Q_OS_LINUX
    return status_kb("VmHWM:");
#elif defined(Q_OS_UNIX)
    rusage usage{};
    if (getrusage(RUSAGE_SELF, &usage) == 0)
        return usage.ru_maxrss;
    return -1;
#else
    return -1;
#endif
}

const char *failure_name(UpdateFailure failure)
{
    static const char *const names[] = {"None",       "Network",  "Tls",     "TimedOut", "Redirect",
                                        "HttpStatus", "TooLarge", "NotJson", "NotObject"};
    return names[static_cast<int>(failure)];
}

} // namespace

int main(int argc, char **argv)
{
    QCoreApplication app(argc, argv);
    const QStringList arguments = app.arguments();
    if (arguments.size() != 4) {
        std::fprintf(stderr, "usage: feed_probe URL CA_PEM_FILE STEP_TIMEOUT_MS\n");
        return 2;
    }
    QFile ca(arguments[2]);
    if (!ca.open(QIODevice::ReadOnly)) {
        std::fprintf(stderr, "cannot read %s\n", qPrintable(arguments[2]));
        return 2;
    }

    UpdateFeed feed;
    feed.address = QUrl(arguments[1]);
    feed.step_timeout = std::chrono::milliseconds(arguments[3].toLongLong());
    feed.trusted = QSslCertificate::fromData(ca.readAll());

    const long before = start_peak_kb();
    QElapsedTimer clock;
    clock.start();
    const UpdateCheck check = check_update(feed);
    const qint64 elapsed = clock.elapsed();
    const long after = peak_kb();

    std::printf("failure %s\nelapsed_ms %lld\npeak_kb_before %ld\npeak_kb_after %ld\nerror %s\n",
                failure_name(check.failure), static_cast<long long>(elapsed), before, after, qPrintable(check.error));
    return 0;
}
