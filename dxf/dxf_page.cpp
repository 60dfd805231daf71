#include "window/main_window.h"

QWidget *Main::page_dxf()
{
    return base(QStringLiteral("AutoCAD DXF Metraj")).first;
}

