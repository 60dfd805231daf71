#pragma once

#include <QVariant>
#include <Qt>

class Json;

// The data role by which a table's model hands out the value a cell stores,
// beside the text it shows (Qt::DisplayRole): a JSON number as a qint64 (an
// integer) or a double, a stored text as its QString. The exports write a
// number in the form a Turkish reader takes for a number and a text as it was
// typed; a model without this role gives an invalid QVariant, and its cells
// count as typed text.
inline constexpr int StoredValueRole = Qt::UserRole + 64;

// The StoredValueRole value of a stored JSON value: a qint64 or double for a
// number, a QString for a text, and an invalid QVariant for anything else
// (whose display text is all there is to it). An integer too big for 64 bits
// is handed out as its digits.
QVariant stored_value(const Json &value);
