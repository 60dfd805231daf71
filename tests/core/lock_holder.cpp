// Takes the data folder lock for the instance lock test, then either holds
// it until killed or ends at once without releasing it.
#include "core/instance_lock.h"

#include <QThread>

#include <cstdio>
#include <cstdlib>
#include <cstring>

int main(int argc, char **argv)
{
    if (argc != 3)
        return 2;
    auto lock = lock_data_folder(QString::fromLocal8Bit(argv[1]));
    if (!lock)
        return 1;
    std::printf("locked\n");
    std::fflush(stdout);
    if (std::strcmp(argv[2], "crash") == 0)
        std::_Exit(0);
    for (;;)
        QThread::sleep(1);
}
