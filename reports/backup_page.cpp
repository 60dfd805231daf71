#include "window/main_window.h"

QWidget *Main::page_backup()
{
    return base(QStringLiteral("Yedekleme")).first;
}

