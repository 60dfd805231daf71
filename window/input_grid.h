#pragma once

#include "core/json.h"

#include <QList>
#include <QStringList>

class QFrame;
class QGridLayout;
class QLineEdit;
class QPushButton;

// The framed grid that holds a page's single-line inputs and its button.
struct InputGrid {
    QFrame *frame = nullptr;
    QGridLayout *grid = nullptr;
};
InputGrid make_input_grid();

// An empty single-line input whose placeholder is the field name.
QLineEdit *make_input(const QString &field);

// A record of the fields in their order, each holding its input's text as
// typed.
Json::Object record_from_inputs(const QStringList &fields, const QList<QLineEdit *> &inputs);

// Enter in any of the inputs presses the button, and Tab goes through the
// inputs in their order, then to the button. The widgets must already share
// their window (the frame of the grid).
void submit_on_enter(const QList<QLineEdit *> &inputs, QPushButton *button);
