#include "records/record_page.h"
#include "window/main_window.h"

#include "core/text_convert.h"

QWidget *Main::page_projects()
{
    return form_page(QStringLiteral("Projeler"), QStringLiteral("Proje, işveren ve şantiye bilgileri."),
                     {QStringLiteral("Proje Adı"), QStringLiteral("İşveren"), QStringLiteral("Şantiye Şefi"),
                      QStringLiteral("Konum"), QStringLiteral("Başlangıç"), QStringLiteral("Bitiş"),
                      QStringLiteral("İlerleme %")},
                     QStringLiteral("projects"), QStringLiteral("projeler.csv"));
}

QWidget *Main::page_daily()
{
    return form_page(QStringLiteral("Günlük Şantiye"), QStringLiteral("Günlük yapılan işler ve saha kayıtları."),
                     {QStringLiteral("Tarih"), QStringLiteral("Hava"), QStringLiteral("Personel"),
                      QStringLiteral("Makine"), QStringLiteral("Yapılan İş")},
                     QStringLiteral("daily"), QStringLiteral("gunluk_santiye.csv"));
}

// Four inputs to a row; the "Kaydet" button at the right end of the row
// after the last full one.
QWidget *Main::form_page(const QString &title, const QString &sub, const QStringList &fields, const QString &key,
                         const QString &csv_name, const QStringList &amount_fields)
{
    RecordPageSetup setup;
    setup.title = title;
    setup.sub = sub;
    setup.key = to_utf8(key);
    setup.fields = fields;
    setup.grid_columns = 4;
    setup.button = QStringLiteral("Kaydet");
    setup.csv_name = csv_name;
    setup.number_fields = amount_fields;
    return build_record_page(*this, setup).page;
}
