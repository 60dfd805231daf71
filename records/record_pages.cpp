#include "window/main_window.h"

QWidget *Main::page_projects()
{
    return base(QStringLiteral("Projeler")).first;
}

QWidget *Main::page_daily()
{
    return base(QStringLiteral("Günlük Şantiye")).first;
}

QWidget *Main::page_hakedis()
{
    return base(QStringLiteral("Hakediş")).first;
}

QWidget *Main::form_page(const QString &title, const QString &sub, const QStringList &, const QString &)
{
    return base(title, sub).first;
}
