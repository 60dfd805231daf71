#pragma once

#include "core/json.h"

#include <QString>

#include <cstddef>
#include <optional>
#include <vector>

// The total of a bill item from its quantity and unit price: multiplied in
// double precision and rounded to two decimals. An infinite or
// not-a-number total is a total.
double bill_total(double quantity, double unit_price);

// The same from the quantity and unit price as typed, each read as a decimal
// number with a comma counting as the point. Empty when either text is no
// number.
std::optional<double> bill_total(const QString &quantity, const QString &unit_price);

// The sum of the stored "Toplam" of bill items, exact to the cent: the
// totals are added without rounding errors, however many there are, and the
// sum is rounded to two decimals at the end. Items whose total is no finite
// number (not finite, missing, a text) are left out and counted.
struct BillSum {
    double total = 0.0;
    std::size_t left_out = 0;
};
// Of every bill item of the collection (entries that are no records are no
// bill items).
BillSum bill_sum(const Json *metraj);
// Of the records at `positions` of the collection.
BillSum bill_sum(const Json &metraj, const std::vector<std::size_t> &positions);

// The line under the bill: "Genel Toplam: 1.234.567,89", then
// " (N kalem hesaba katılmadı)" when items were left out, then, when only
// some rows are shown, " · Gösterilen: " and the sum of those.
QString grand_total_text(const BillSum &all, const std::optional<BillSum> &shown = std::nullopt);

// The total of the rows a search shows, as a filtered bill's PDF ends with
// it: "Gösterilen satırların toplamı: 934.945,00", then
// " (N kalem hesaba katılmadı)" when some of them were left out.
QString shown_total_text(const BillSum &shown);
