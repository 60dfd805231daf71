/*
 * Turns a table cell into the text an export writes. export_cell decides once whether the cell
 * still counts as a number, and the other functions go by that choice, trying integer, then
 * double, then the shown text. csv_rows puts a whole table into the CSV form row by row and leaves
 * the headings to its caller.
 */
#include "reports/export_cells.h"

#include "core/numbers.h"

#include <string>
#include <utility>

namespace {

QString from_std(const std::string &text) { return QString::fromStdString(text); }

// The stored number as a table cell shows it.
std::string shortest_form(const std::variant<std::monostate, std::int64_t, double> &number)
{
    if (const auto *integer = std::get_if<std::int64_t>(&number))
        return format_integer(*integer);
    if (const auto *value = std::get_if<double>(&number))
        return format_double(*value);
    return {};
}

} // namespace

ExportCell export_cell(QString text, std::variant<std::monostate, std::int64_t, double> number)
{
    ExportCell cell{std::move(text), {}};
    // A stored 12 shown as "12" keeps its number; once edited to "15" the texts differ, `number`
    // stays empty and "15" is exported as text. `text` has been moved from by now, so the
    // comparison reads `cell.text`.
    if (!std::holds_alternative<std::monostate>(number) && cell.text == from_std(shortest_form(number)))
        cell.number = number;
    return cell;
}

QString csv_cell_text(const ExportCell &cell)
{
    if (const auto *integer = std::get_if<std::int64_t>(&cell.number))
        return from_std(format_integer(*integer));
    if (const auto *value = std::get_if<double>(&cell.number))
        return from_std(format_decimal_comma(*value));
    return cell.text;
}

QString pdf_cell_text(const ExportCell &cell)
{
    if (const auto *integer = std::get_if<std::int64_t>(&cell.number))
        return from_std(format_turkish_integer(*integer));
    if (const auto *value = std::get_if<double>(&cell.number))
        return from_std(format_turkish_amount(*value));
    return cell.text;
}

QString pdf_amount_text(const ExportCell &cell)
{
    // Stored numbers leave here, so an integer stays whole even in an amount column, while a typed
    // "2,5" goes on to become "2,50".
    if (cell.holds_number())
        return pdf_cell_text(cell);
    // Trimmed for reading alone: a text that doesn't read as a number goes out with its spaces.
    const std::string typed = cell.text.trimmed().toStdString();
    const TurkishNumber number = read_turkish_number(typed);
    return number.is_number() ? from_std(format_turkish_amount(number.value)) : cell.text;
}

QList<QStringList> csv_rows(const ExportTable &table)
{
    QList<QStringList> rows;
    rows.reserve(table.rows.size());
    for (const QList<ExportCell> &cells : table.rows) {
        QStringList row;
        row.reserve(cells.size());
        for (const ExportCell &cell : cells)
            row.append(csv_cell_text(cell));
        rows.append(row);
    }
    return rows;
}
