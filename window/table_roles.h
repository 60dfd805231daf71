#pragma once

#include "core/json.h"

#include <QMetaType>
#include <Qt>

// The roles that the program's table models answer besides Qt's own.
enum TableRole : int {
    // The cell's value as the data document stores it, a Json; no value for
    // a field that the record lacks.
    STORED_VALUE_ROLE = Qt::UserRole + 1,
};

Q_DECLARE_METATYPE(Json)
