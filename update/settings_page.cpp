#include "window/main_window.h"

QWidget *Main::page_settings()
{
    return base(QStringLiteral("Ayarlar")).first;
}

