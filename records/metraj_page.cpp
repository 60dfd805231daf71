#include "window/main_window.h"

QWidget *Main::page_metraj()
{
    return base(QStringLiteral("Keşif & Metraj")).first;
}

