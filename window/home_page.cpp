#include "window/main_window.h"

QWidget *Main::page_home()
{
    return base(QStringLiteral("Ana Sayfa")).first;
}

