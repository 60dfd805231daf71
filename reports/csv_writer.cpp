#include "reports/csv_writer.h"

#include "core/numbers.h"
#include "core/work_progress.h"

#include <string_view>

namespace {

constexpr char separator = ';';
constexpr char quote = '"';
constexpr char record_end[] = "\r\n";
constexpr char byte_order_mark[] = "\xEF\xBB\xBF";

bool needs_quotes(const QByteArray &field)
{
    for (const char c : field)
        if (c == separator || c == quote || c == '\r' || c == '\n')
            return true;
    return false;
}

// Excel runs a cell that begins like this as a formula (CSV injection).
bool opens_a_formula(const QByteArray &field)
{
    if (field.isEmpty())
        return false;
    const char first = field.front();
    return first == '=' || first == '+' || first == '-' || first == '@' || first == '\t' || first == '\r';
}

// A number is no formula: "-12,5", "-12.5", "+3" and the Turkish forms
// "-1.250,00" and "-1.250" stay as they are; so does a lone "-", which is
// how a register says "none" and which a spreadsheet shows as text.
bool harmless(const QByteArray &field)
{
    if (field == "-")
        return true;
    const TurkishNumber number =
        read_turkish_number(std::string_view(field.constData(), static_cast<std::size_t>(field.size())));
    return number.kind != TurkishNumber::Kind::None;
}

// What goes into the file for a cell: one apostrophe in front of a cell
// that Excel would run, which it shows as text instead.
QByteArray disarmed(QByteArray field)
{
    if (opens_a_formula(field) && !harmless(field))
        field.prepend('\'');
    return field;
}

void append_quoted(QByteArray &out, const QByteArray &field)
{
    out.append(quote);
    for (const char c : field) {
        if (c == quote)
            out.append(quote);
        out.append(c);
    }
    out.append(quote);
}

} // namespace

QByteArray csv_record(const QStringList &fields)
{
    // A bare empty field alone would make an empty line, which readers skip
    // instead of taking it as a record.
    if (fields.size() == 1 && fields.front().isEmpty())
        return QByteArray(2, quote);

    QByteArray out;
    for (qsizetype i = 0; i < fields.size(); ++i) {
        if (i > 0)
            out.append(separator);
        const QByteArray field = disarmed(fields[i].toUtf8());
        if (needs_quotes(field))
            append_quoted(out, field);
        else
            out.append(field);
    }
    return out;
}

QByteArray csv_bytes(const QStringList &headings, const QList<QStringList> &rows, WorkProgress *progress)
{
    if (progress)
        progress->add_steps(rows.size());
    QByteArray out(byte_order_mark);
    out.append(csv_record(headings)).append(record_end);
    for (const QStringList &row : rows) {
        if (progress) {
            if (progress->cancelled())
                return {};
            progress->step();
        }
        out.append(csv_record(row)).append(record_end);
    }
    return out;
}
