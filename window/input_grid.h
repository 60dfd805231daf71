#pragma once

#include "core/json.h"

#include <QList>
#include <QStringList>

#include <string_view>

class QFrame;
class QGridLayout;
class QLineEdit;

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

// The list under `key` in the document, added as an empty list when the
// document lacks it; null when the document is no object or the member is no
// list (the loader refuses such a document, so this is only a safeguard).
Json *collection_for_append(Json &document, std::string_view key);
