#include "core/text_convert.h"
#include "window/input_grid.h"
#include "window/main_window.h"
#include "window/record_table.h"

#include <QFrame>
#include <QGridLayout>
#include <QLineEdit>
#include <QPushButton>
#include <QTableWidget>
#include <QVBoxLayout>

#include <string>

QWidget *Main::page_projects()
{
    return form_page(QStringLiteral("Projeler"), QStringLiteral("Proje, işveren ve şantiye bilgileri."),
                     {QStringLiteral("Proje Adı"), QStringLiteral("İşveren"), QStringLiteral("Şantiye Şefi"),
                      QStringLiteral("Konum"), QStringLiteral("Başlangıç"), QStringLiteral("Bitiş"),
                      QStringLiteral("İlerleme %")},
                     QStringLiteral("projects"));
}

QWidget *Main::page_daily()
{
    return form_page(QStringLiteral("Günlük Şantiye"), QStringLiteral("Günlük yapılan işler ve saha kayıtları."),
                     {QStringLiteral("Tarih"), QStringLiteral("Hava"), QStringLiteral("Personel"),
                      QStringLiteral("Makine"), QStringLiteral("Yapılan İş")},
                     QStringLiteral("daily"));
}

QWidget *Main::page_hakedis()
{
    return form_page(QStringLiteral("Hakediş"), QStringLiteral("Hakediş kayıtları."),
                     {QStringLiteral("Dönem"), QStringLiteral("İmalat Tutarı"), QStringLiteral("KDV %"),
                      QStringLiteral("Teminat %"), QStringLiteral("Diğer Kesinti"), QStringLiteral("Net Ödeme")},
                     QStringLiteral("hakedis"));
}

QWidget *Main::form_page(const QString &title, const QString &sub, const QStringList &fields,
                         const QString &key)
{
    auto [page, layout] = base(title, sub);

    // Four inputs to a row; the button at the right end of the row after
    // the last full one.
    const InputGrid input = make_input_grid();
    QList<QLineEdit *> inputs;
    for (int i = 0; i < fields.size(); ++i) {
        QLineEdit *edit = make_input(fields[i]);
        input.grid->addWidget(edit, i / 4, i % 4);
        inputs.append(edit);
    }
    auto *save_button = new QPushButton(QStringLiteral("Kaydet"));
    input.grid->addWidget(save_button, static_cast<int>(fields.size()) / 4, 3);
    layout->addWidget(input.frame);

    QTableWidget *records = table(fields);
    layout->addWidget(records);

    const std::string collection_key = to_utf8(key);
    auto refresh = [this, records, fields, collection_key] {
        fill_table(records, d.find(collection_key), fields);
    };
    auto add = [this, inputs, fields, collection_key, refresh] {
        Json *collection = collection_for_append(d, collection_key);
        if (!collection)
            return;
        collection->push_back(Json(record_from_inputs(fields, inputs)));
        // A failed write was reported; the record stays in memory for the
        // next save that succeeds, and the table keeps its rows.
        if (save_document())
            refresh();
    };

    connect(save_button, &QPushButton::clicked, page, add);
    refresh();
    return page;
}
