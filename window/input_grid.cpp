/*
 * Helpers for a page's entry form: the framed grid, its line edits, the record read from them and
 * the keyboard handling.
 */
#include "window/input_grid.h"

#include "core/text_convert.h"

#include <QFrame>
#include <QGridLayout>
#include <QLineEdit>
#include <QPushButton>

InputGrid make_input_grid()
{
    InputGrid input;
    input.frame = new QFrame;
    input.frame->setObjectName(QStringLiteral("card"));
    input.grid = new QGridLayout(input.frame);
    input.grid->setContentsMargins(18, 18, 18, 18);
    return input;
}

QLineEdit *make_input(const QString &field)
{
    auto *input = new QLineEdit;
    input->setPlaceholderText(field);
    return input;
}

Json::Object record_from_inputs(const QStringList &fields, const QList<QLineEdit *> &inputs)
{
    Json::Object record;
    // One place more than the fields need, so that a caller can add a member without a
    // reallocation.
    record.reserve(static_cast<std::size_t>(fields.size()) + 1);
    // Stops at the shorter list, so a field without an input is left out of the record.
    for (qsizetype i = 0; i < fields.size() && i < inputs.size(); ++i)
        record.emplace_back(to_utf8(fields[i]), to_json(inputs[i]->text()));
    return record;
}

void submit_on_enter(const QList<QLineEdit *> &inputs, QPushButton *button)
{
    // setTabOrder links two widgets at a time, so each input is chained to the one before it.
    QWidget *previous = nullptr;
    for (QLineEdit *input : inputs) {
        QObject::connect(input, &QLineEdit::returnPressed, button, &QPushButton::click);
        if (previous)
            QWidget::setTabOrder(previous, input);
        previous = input;
    }
    if (previous)
        QWidget::setTabOrder(previous, button);
}
