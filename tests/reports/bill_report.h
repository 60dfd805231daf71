#pragma once

#include "reports/pdf_report.h"

// A bill of quantities of `rows` one-line items told apart by their number:
// six columns, the last three numbers.
inline PdfReport bill_report(int rows)
{
    PdfReport report;
    report.title = QStringLiteral("Keşif & Metraj");
    report.company = QStringLiteral("Ay Yapı İnşaat Ltd. Şti.");
    report.date = QDate(2026, 3, 5);
    report.headings = {QStringLiteral("Poz"),    QStringLiteral("Tanım"),       QStringLiteral("Birim"),
                       QStringLiteral("Miktar"), QStringLiteral("Birim Fiyat"), QStringLiteral("Toplam")};
    report.number_columns = {3, 4, 5};
    for (int row = 0; row < rows; ++row)
        report.rows.append({QStringLiteral("15.150.%1").arg(1000 + row), QStringLiteral("Beton C30 dökümü %1").arg(row),
                            row % 2 ? QStringLiteral("m²") : QStringLiteral("m³"), QStringLiteral("%1,5").arg(row),
                            QStringLiteral("1.250,50"), QStringLiteral("%1.875,75").arg(row)});
    return report;
}
