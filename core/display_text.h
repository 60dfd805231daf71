#pragma once

#include "core/json.h"

#include <QString>

// How a stored value is shown as text (table cells, inputs, report lines): a
// text unchanged, a number in the shortest decimal form, any other kind as
// its compact JSON text.
QString display_text(const Json &value);
