#include "window/main_window.h"

QWidget *Main::page_offers()
{
    return base(QStringLiteral("Teklifler")).first;
}

QWidget *Main::page_personnel()
{
    return base(QStringLiteral("Personel")).first;
}

QWidget *Main::page_subcontractors()
{
    return base(QStringLiteral("Taşeronlar")).first;
}

QWidget *Main::page_company()
{
    return base(QStringLiteral("Firma Bilgileri")).first;
}

