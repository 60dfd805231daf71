#include "core/display_text.h"
#include "records/bill_total.h"
#include "window/input_grid.h"
#include "window/main_window.h"
#include "window/record_table.h"

#include <QFrame>
#include <QGridLayout>
#include <QLineEdit>
#include <QMessageBox>
#include <QPushButton>
#include <QTableWidget>
#include <QVBoxLayout>

#include <optional>

QWidget *Main::page_metraj()
{
    const QStringList fields = {QStringLiteral("Poz"),    QStringLiteral("Tanım"),
                                QStringLiteral("Birim"),  QStringLiteral("Miktar"),
                                QStringLiteral("Birim Fiyat"), QStringLiteral("Toplam")};
    const QStringList typed_fields = fields.mid(0, 5);

    auto [page, layout] = base(QStringLiteral("Keşif & Metraj"),
                               QStringLiteral("Poz, birim, miktar, fiyat ve toplam hesapları."));

    // One row: the five inputs, then the button.
    const InputGrid input = make_input_grid();
    QList<QLineEdit *> inputs;
    for (int i = 0; i < typed_fields.size(); ++i) {
        QLineEdit *edit = make_input(typed_fields[i]);
        input.grid->addWidget(edit, 0, i);
        inputs.append(edit);
    }
    auto *add_button = new QPushButton(QStringLiteral("Kalem Ekle"));
    input.grid->addWidget(add_button, 0, 5);
    layout->addWidget(input.frame);

    QTableWidget *items = table(fields);
    layout->addWidget(items);

    QLineEdit *quantity = inputs[3];
    QLineEdit *unit_price = inputs[4];
    auto refresh = [this, items, fields] { fill_table(items, d.find("metraj"), fields); };
    auto add = [this, inputs, typed_fields, quantity, unit_price, refresh] {
        const std::optional<double> total = bill_total(quantity->text(), unit_price->text());
        if (!total) {
            QMessageBox::critical(this, QStringLiteral("Hata"), QStringLiteral("Miktar ve fiyat sayısal olmalı."));
            return;
        }
        Json *collection = collection_for_append(d, "metraj");
        if (!collection)
            return;
        Json::Object item = record_from_inputs(typed_fields, inputs);
        item.emplace_back("Toplam", Json(*total));
        collection->push_back(Json(std::move(item)));
        // A failed write was reported; the item stays in memory for the
        // next save that succeeds, and the table keeps its rows.
        if (save_document())
            refresh();
    };

    connect(add_button, &QPushButton::clicked, page, add);
    refresh();
    return page;
}
