#include "window/main_window.h"

QWidget *Main::page_spec()
{
    return base(QStringLiteral("Teknik Şartname")).first;
}

QWidget *Main::page_contract()
{
    return base(QStringLiteral("Sözleşmeler")).first;
}

