#pragma once

#include "core/json.h"
#include "reports/pdf_report.h"

#include <QDate>

#include <cstddef>
#include <optional>

// "Hakediş Raporu": the A4 summary of one progress payment as a Turkish
// office files it. The company on top; the project, its employer, the
// period and the payment's number (its place among its project's periods);
// the calculation lines with the previous periods, this period and the
// cumulative figures side by side; the typed net's check; and a signature
// block "Hazırlayan / Kontrol Eden / Onaylayan".
//
// Of the record at `position` of the document's "hakedis" collection;
// empty when there is none.
std::optional<PdfReport> hakedis_report(const Json &document, std::size_t position, const QDate &date);
