/*
 * Builds a right-aligned row of two export buttons that run the callbacks given by the page.
 */
#include "window/export_row.h"

#include <QHBoxLayout>
#include <QPushButton>
#include <QVBoxLayout>

#include <utility>

namespace {

QPushButton *action_button(const QString &text, QHBoxLayout *row, std::function<void()> action)
{
    auto *button = new QPushButton(text);
    // The button is also the connection's context, so the action lives no longer than its button.
    QObject::connect(button, &QPushButton::clicked, button, std::move(action));
    row->addWidget(button);
    return button;
}

} // namespace

QHBoxLayout *add_export_row(QVBoxLayout *layout, std::function<void()> csv, std::function<void()> pdf)
{
    auto *row = new QHBoxLayout;
    row->addStretch();
    action_button(QStringLiteral("Excel CSV Çıktı"), row, std::move(csv));
    action_button(QStringLiteral("PDF Çıktı"), row, std::move(pdf));
    // Until this call the row has no parent; from here on `layout` owns it.
    layout->addLayout(row);
    return row;
}
