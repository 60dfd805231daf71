#include "core/display_text.h"
#include "core/numbers.h"
#include "core/text_convert.h"
#include "records/bill_total.h"
#include "records/record_page.h"
#include "window/main_window.h"

#include <optional>

namespace {

QString text_of(const Json &item, const char *field)
{
    const Json *value = item.find(field);
    return value ? display_text(*value) : QString();
}

// The item's total from its quantity and unit price, as the page stores it;
// the page computes it only once both read as numbers.
std::optional<Json> item_total(const Json &item, QWidget *)
{
    const std::optional<double> total = bill_total(text_of(item, "Miktar"), text_of(item, "Birim Fiyat"));
    if (!total)
        return std::nullopt;
    return Json(*total);
}

QString not_a_number(const QString &field, const QString &text)
{
    if (read_decimal_comma(to_utf8(text)))
        return {};
    return field + QStringLiteral(" sayısal olmalı.");
}

// "Genel Toplam: …" of the bill, with the shown items' sum while the search
// hides some.
QString bill_footer(const Json *items, const std::optional<std::vector<std::size_t>> &shown)
{
    std::optional<BillSum> shown_sum;
    if (shown && items)
        shown_sum = bill_sum(*items, *shown);
    return grand_total_text(bill_sum(items), shown_sum);
}

// The bill's PDF: the grand total, or while the search hides items only the
// sum of those it shows, never the grand total beside it.
QString bill_pdf_footer(const Json *items, const std::optional<std::vector<std::size_t>> &shown)
{
    if (shown && items)
        return shown_total_text(bill_sum(*items, *shown));
    return grand_total_text(bill_sum(items));
}

} // namespace

QWidget *Main::page_metraj()
{
    RecordPageSetup setup;
    setup.title = QStringLiteral("Keşif & Metraj");
    setup.sub = QStringLiteral("Poz, birim, miktar, fiyat ve toplam hesapları.");
    setup.key = "metraj";
    setup.fields = {QStringLiteral("Poz"),    QStringLiteral("Tanım"),       QStringLiteral("Birim"),
                   QStringLiteral("Miktar"), QStringLiteral("Birim Fiyat"), QStringLiteral("Toplam")};
    // One row: the five inputs, then the button.
    setup.grid_columns = 6;
    setup.button = QStringLiteral("Kalem Ekle");
    setup.computed = ComputedField{
        QStringLiteral("Toplam"),
        {QStringLiteral("Miktar"), QStringLiteral("Birim Fiyat")},
        not_a_number,
        item_total,
        QStringLiteral("Hata"),
        QStringLiteral("Miktar ve fiyat sayısal olmalı."),
    };
    setup.footer = TableFooter{QStringLiteral("grandTotal"), bill_footer, bill_pdf_footer};
    setup.csv_name = QStringLiteral("kesif_metraj.csv");
    setup.number_fields = {QStringLiteral("Miktar"), QStringLiteral("Birim Fiyat"), QStringLiteral("Toplam")};
    return build_record_page(*this, setup).page;
}
