#include "reports/export_row.h"

#include "reports/export.h"

#include <QHBoxLayout>
#include <QPushButton>
#include <QVBoxLayout>

namespace {

QPushButton *csv_button(QWidget *parent, QTableWidget *table, const QString &csv_name)
{
    auto *button = new QPushButton(QStringLiteral("Excel CSV Çıktı"));
    QObject::connect(button, &QPushButton::clicked, parent,
                     [parent, table, csv_name] { export_table_csv(parent, table, csv_name); });
    return button;
}

} // namespace

QHBoxLayout *add_export_row(QVBoxLayout *layout, QWidget *parent, QTableWidget *table, const QString &csv_name)
{
    auto *row = new QHBoxLayout;
    row->addStretch();
    row->addWidget(csv_button(parent, table, csv_name));
    layout->addLayout(row);
    return row;
}
