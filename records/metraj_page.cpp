#include "core/display_text.h"
#include "core/numbers.h"
#include "core/text_convert.h"
#include "records/bill_total.h"
#include "records/record_page.h"
#include "window/main_window.h"
#include "window/messages.h"

#include <QMessageBox>

#include <optional>

namespace {

QString text_of(const Json &item, const char *field)
{
    const Json *value = item.find(field);
    return value ? display_text(*value) : QString();
}

// A typed quantity or unit price as a Turkish office writes it ("1.250,50"),
// or as read_decimal_comma reads it; a text that reads both ways ("28.900")
// is read as the user answers, and gives nothing when the user calls the
// question off.
std::optional<double> amount_of(const QString &text, QWidget *parent)
{
    const TurkishNumber number = read_turkish_number(to_utf8(text));
    if (number.is_number())
        return number.value;
    if (!number.is_ambiguous())
        return std::nullopt;
    Question question;
    question.title = QStringLiteral("Sayı Okunuşu");
    question.text = QStringLiteral("\u201c%1\u201d nasıl okunsun?").arg(text.trimmed());
    question.format = Qt::PlainText;
    question.buttons = {
        {QString::fromStdString(thousands_reading_text(number)), QMessageBox::AcceptRole},
        {QString::fromStdString(decimal_reading_text(number)), QMessageBox::AcceptRole},
        {QStringLiteral("Vazgeç"), QMessageBox::RejectRole},
    };
    question.escape_button = 2;
    const std::optional<std::size_t> answer = ask(parent, question);
    if (answer == std::size_t{0})
        return number.thousands;
    if (answer == std::size_t{1})
        return number.decimal;
    return std::nullopt;
}

// The item's total from its quantity and unit price, as the page stores it;
// the page computes it only once both read as numbers. The texts stay as
// typed: only the total follows the user's answers.
std::optional<Json> item_total(const Json &item, QWidget *parent)
{
    const std::optional<double> quantity = amount_of(text_of(item, "Miktar"), parent);
    if (!quantity)
        return std::nullopt;
    const std::optional<double> price = amount_of(text_of(item, "Birim Fiyat"), parent);
    if (!price)
        return std::nullopt;
    return Json(bill_total(*quantity, *price));
}

QString not_a_number(const QString &field, const QString &text)
{
    if (read_turkish_number(to_utf8(text)).kind != TurkishNumber::Kind::None)
        return {};
    return field + QStringLiteral(" sayısal olmalı.");
}

// The sum of the items the table lists: the whole bill, or the chosen
// project's items.
BillSum listed_sum(const FooterRows &rows)
{
    if (rows.listed && rows.collection)
        return bill_sum(*rows.collection, *rows.listed);
    return bill_sum(rows.collection);
}

// "Genel Toplam: …" of the items listed, with the shown items' sum while
// the search hides some.
QString bill_footer(const FooterRows &rows)
{
    std::optional<BillSum> shown_sum;
    if (rows.shown && rows.collection)
        shown_sum = bill_sum(*rows.collection, *rows.shown);
    return grand_total_text(listed_sum(rows), shown_sum);
}

// The bill's PDF: the grand total, or while the search hides items only the
// sum of those it shows, never the grand total beside it.
QString bill_pdf_footer(const FooterRows &rows)
{
    if (rows.shown && rows.collection)
        return shown_total_text(bill_sum(*rows.collection, *rows.shown));
    return grand_total_text(listed_sum(rows));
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
        QStringLiteral("Toplam"), {QStringLiteral("Miktar"), QStringLiteral("Birim Fiyat")}, not_a_number, item_total,
        QStringLiteral("Hata"),   QStringLiteral("Miktar ve fiyat sayısal olmalı."),
    };
    setup.footer = TableFooter{QStringLiteral("grandTotal"), bill_footer, bill_pdf_footer};
    setup.csv_name = QStringLiteral("kesif_metraj.csv");
    setup.number_fields = {QStringLiteral("Miktar"), QStringLiteral("Birim Fiyat"), QStringLiteral("Toplam")};
    return build_record_page(*this, setup).page;
}
