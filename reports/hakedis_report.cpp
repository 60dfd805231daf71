/*
 * Fills a PdfReport with the figures of one progress payment. The register built from the
 * document's "hakedis" collection finds the record and sums it with the earlier ones; the rows
 * then set previous, current and cumulative amounts side by side, matched by line index. Texts
 * taken from the records pass through shown_member, so a gap prints as a dash. A position without
 * a record ends the work before any of the report is built.
 */
#include "reports/hakedis_report.h"

#include "core/display_text.h"
#include "core/projects.h"
#include "records/hakedis_calc.h"

namespace {

QString amount_text(Kurus amount) { return QString::fromStdString(format_kurus(amount)); }

QString text_of(std::string_view utf8) { return QString::fromUtf8(utf8.data(), static_cast<qsizetype>(utf8.size())); }

// A member as the table shows it, "—" when missing or blank.
QString shown_member(const Json *record, std::string_view field)
{
    const Json *value = record && record->is_object() ? record->find(std::string(field)) : nullptr;
    const QString text = value ? display_text(*value) : QString();
    return text.trimmed().isEmpty() ? QStringLiteral("—") : text;
}

// The project record the hakediş record is filed under, if any.
const Json *project_of(const Json &document, const Json &record)
{
    // An empty id matches no project, so a record without one isn't paired with a project that
    // lacks one too. Among projects sharing an id the first wins.
    const std::string id = project_id_of(record);
    const Json *projects = document.find("projects");
    if (id.empty() || !projects || !projects->is_array())
        return nullptr;
    for (const Json &project : projects->items())
        if (project.is_object() && project_id_of(project) == id)
            return &project;
    return nullptr;
}

// The amounts of a sum's lines in calculation_lines' order.
QList<Kurus> line_amounts(const HakedisAmounts &a)
{
    // The order is a contract: hakedis_report pairs these amounts with calculation_lines' labels
    // by index alone, so a line added or moved there must be added or moved here.
    return {a.work, a.vat, a.withheld_vat, a.retention, a.deduction, a.net};
}

} // namespace

std::optional<PdfReport> hakedis_report(const Json &document, std::size_t position, const QDate &date)
{
    // May be null; it is dereferenced only once record_at has found a record.
    const Json *collection = document.is_object() ? document.find("hakedis") : nullptr;
    const std::vector<std::string> ids = document.is_object() ? project_ids(document) : std::vector<std::string>{};
    const HakedisRegister hakedis(collection, ids);
    const std::optional<std::size_t> record = hakedis.record_at(position);
    if (!record)
        return std::nullopt;
    // `position` counts the collection's items, whereas `*record` is the register's own index; the
    // two must not be swapped.
    const Json &item = collection->items()[position];
    const CumulativeFigures figures = hakedis.cumulative(*record);
    const HakedisCalculation &current = figures.current;
    const Json *project = project_of(document, item);

    PdfReport report;
    report.title = QStringLiteral("Hakediş Raporu");
    report.company = report_company_name(document);
    report.date = date;
    // Earlier records left out of the sums still take a number: two counted and one left out make
    // this payment No 4.
    const std::size_t number = figures.previous.count + figures.previous.left_out + 1;
    report.notes = {
        QStringLiteral("Proje: ") + shown_member(project, "Proje Adı"),
        QStringLiteral("İşveren: ") + shown_member(project, "İşveren"),
        QStringLiteral("Dönem: ") + shown_member(&item, PERIOD_FIELD),
        QStringLiteral("Hakediş No: %1").arg(number),
    };
    report.headings = {QStringLiteral("Kalem"), QStringLiteral("Önceki Hakedişler"), QStringLiteral("Bu Hakediş"),
                       QStringLiteral("Toplam")};
    report.number_columns = {1, 2, 3};
    const HakedisTexts texts = hakedis_texts(item);
    const std::vector<CalculationLine> lines = calculation_lines(texts, current);
    const QList<Kurus> previous = line_amounts(figures.previous.amounts);
    const QList<Kurus> to_date = line_amounts(figures.to_date);
    const QString none = QStringLiteral("—");
    // Runs over the amounts of line_amounts, so calculation_lines has to return at least as many
    // lines. The dashes are chosen per column: a current sum that can't be computed leaves the
    // previous amounts printed.
    for (qsizetype line = 0; line < previous.size(); ++line) {
        report.rows.append({lines[static_cast<std::size_t>(line)].label, amount_text(previous[line]),
                            current.computed() ? amount_text(lines[static_cast<std::size_t>(line)].amount) : none,
                            figures.to_date_fits ? amount_text(to_date[line]) : none});
    }
    // The typed net is printed as stored, not reformatted, in the column of this payment; the
    // empty strings keep the row as wide as the headings.
    const QString typed = shown_member(&item, NET_FIELD);
    report.rows.append({text_of(NET_FIELD) + QStringLiteral(" (girilen)"), QString(), typed, QString()});
    report.total_line = check_text(current);
    if (figures.previous.left_out > 0)
        report.total_line += QStringLiteral(" (%1 önceki kayıt hesaba katılmadı)").arg(figures.previous.left_out);
    report.signatures = {QStringLiteral("Hazırlayan"), QStringLiteral("Kontrol Eden"), QStringLiteral("Onaylayan")};
    return report;
}
