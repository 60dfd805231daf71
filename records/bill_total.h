#pragma once

#include <QString>

#include <optional>

// The total of a bill item from the quantity and unit price as typed: each
// read as a decimal number with a comma counting as the point, multiplied
// in double precision and rounded to two decimals. Empty when either text
// is no number; an infinite or not-a-number total is a total.
std::optional<double> bill_total(const QString &quantity, const QString &unit_price);
