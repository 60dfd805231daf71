/*
 * Calculates progress payments in whole kuruş from the texts of a record, checks the typed net
 * payment against the result and adds up records per project. hakedis_texts pulls the fields out
 * of the JSON, calculate_hakedis turns them into amounts or a list of unreadable fields, and the
 * text functions describe that outcome. An empty optional stands for a value that can't be read or
 * doesn't fit, and it passes through the arithmetic to the net. HakedisRegister does this once for
 * a whole collection when built, then answers from its stored results.
 */
#include "records/hakedis_calc.h"

#include "core/ascii.h"
#include "core/projects.h"
#include "core/record_document.h"

#include <QStringList>

#include <algorithm>
#include <limits>
#include <map>

namespace {

// A missing field, or a record that is no object, gives an empty text, which later counts as zero
// or as no withholding. A JSON null that is present gives "?" instead, so the field is reported as
// unreadable.
std::string member_text(const Json &record, std::string_view field)
{
    const Json *value = record.is_object() ? record.find(std::string(field)) : nullptr;
    if (!value)
        return {};
    if (value->is_string())
        return value->as_string();
    // Numbers of a hand-edited file read as the shortest form shows them.
    if (value->is_integer())
        return format_integer(value->as_integer());
    if (value->is_big_integer())
        return value->big_integer_digits();
    if (value->is_double())
        return format_double(value->as_double());
    // Any other kind can't be an amount; a text no reading takes stands in.
    return "?";
}

// An amount field: empty counts as 0.
std::optional<Kurus> amount_of(const std::string &text)
{
    if (strip_blanks(text).empty())
        return 0;
    return read_kurus(text);
}

// A percentage field: empty counts as 0 %. The ambiguous form ("1.250")
// is no percentage: neither 1250 % nor a rate to three decimals is a
// reading the calculation may guess.
std::optional<Fraction> percent_of(const std::string &text)
{
    if (strip_blanks(text).empty())
        return Fraction{};
    // The percent sign goes first so that "1.250%" is caught as ambiguous just like "1.250".
    if (read_turkish_number(without_percent_sign(text)).is_ambiguous())
        return std::nullopt;
    return read_percent(text);
}

// The smallest Kurus has no positive counterpart, so negating it would overflow; it is refused
// before the subtraction becomes an addition.
std::optional<Kurus> subtract(std::optional<Kurus> a, std::optional<Kurus> b)
{
    if (!a || !b || *b == std::numeric_limits<Kurus>::min())
        return std::nullopt;
    return add_kurus(*a, -*b);
}

std::optional<Kurus> add(std::optional<Kurus> a, std::optional<Kurus> b)
{
    if (!a || !b)
        return std::nullopt;
    return add_kurus(*a, *b);
}

QString text_of(std::string_view utf8) { return QString::fromUtf8(utf8.data(), static_cast<qsizetype>(utf8.size())); }

QString amount_text(Kurus amount) { return QString::fromStdString(format_kurus(amount)); }

// "%20" for a typed percentage as it reads, "%0" for an empty one.
QString percent_label(const std::string &typed)
{
    const std::string_view text = without_percent_sign(typed);
    return QStringLiteral("%") + (text.empty() ? QStringLiteral("0") : text_of(text));
}

// All six columns must fit or there is no sum at all, so a caller never gets a total with some
// columns added and others not.
std::optional<HakedisAmounts> add_amounts(const HakedisAmounts &a, const HakedisAmounts &b)
{
    HakedisAmounts sum;
    const auto plus = [](Kurus x, Kurus y, Kurus &out) {
        const std::optional<Kurus> total = add_kurus(x, y);
        if (total)
            out = *total;
        return total.has_value();
    };
    if (plus(a.work, b.work, sum.work) && plus(a.vat, b.vat, sum.vat)
        && plus(a.withheld_vat, b.withheld_vat, sum.withheld_vat) && plus(a.retention, b.retention, sum.retention)
        && plus(a.deduction, b.deduction, sum.deduction) && plus(a.net, b.net, sum.net))
        return sum;
    return std::nullopt;
}

} // namespace

// This text is also what with_withholding stores and withholding_from_text compares with, so a
// changed wording would make stored records unreadable.
std::string withholding_text(Withholding rate)
{
    if (rate.tenths <= 0)
        return "yok";
    if (rate.tenths >= 10)
        return "tamamı";
    return std::to_string(rate.tenths) + "/10";
}

// Matches the exact text of a listed rate, without trimming blanks. An empty text matches none;
// calculate_hakedis handles that case before calling.
std::optional<Withholding> withholding_from_text(std::string_view text)
{
    for (Withholding rate : WITHHOLDING_RATES)
        if (text == withholding_text(rate))
            return rate;
    return std::nullopt;
}

// The default rate is stored as no field at all, which calculate_hakedis reads back as the same
// default. Other rates are written as text.
Json with_withholding(Json record, Withholding rate)
{
    if (!record.is_object())
        return record;
    if (rate != Withholding{}) {
        record.set(WITHHOLDING_FIELD, Json(withholding_text(rate)));
        return record;
    }
    Json::Object &members = record.members();
    // Removes every member of that name, should the record hold it more than once.
    members.erase(std::remove_if(members.begin(), members.end(),
                                 [](const Json::Member &member) { return member.first == WITHHOLDING_FIELD; }),
                  members.end());
    return record;
}

HakedisTexts hakedis_texts(const Json &record)
{
    HakedisTexts texts;
    texts.work = member_text(record, WORK_FIELD);
    texts.vat = member_text(record, VAT_FIELD);
    texts.retention = member_text(record, RETENTION_FIELD);
    texts.deduction = member_text(record, DEDUCTION_FIELD);
    texts.net = member_text(record, NET_FIELD);
    texts.withholding = member_text(record, WITHHOLDING_FIELD);
    return texts;
}

// Each part is worked out only when its inputs are there. Work of 100000 kuruş at 20 % VAT gives
// 20000; 4 tenths withheld is 8000, 5 % retention of the work is 5000, and with a deduction of
// 5000 the net is 100000 + 20000 - 8000 - 5000 - 5000 = 102000.
HakedisCalculation calculate_hakedis(const HakedisTexts &texts)
{
    HakedisCalculation calculation;
    const std::optional<Kurus> work = amount_of(texts.work);
    const std::optional<Fraction> vat_rate = percent_of(texts.vat);
    const std::optional<Fraction> retention_rate = percent_of(texts.retention);
    const std::optional<Kurus> deduction = amount_of(texts.deduction);
    // Only a truly empty text means no withholding; blanks alone are looked up as a rate and not
    // found.
    const std::optional<Withholding> withholding = texts.withholding.empty() ? std::optional<Withholding>(Withholding{})
                                                                             : withholding_from_text(texts.withholding);

    std::optional<Kurus> vat, withheld, retention, net;
    if (work && vat_rate)
        vat = apply_fraction(*work, *vat_rate);
    if (vat && withholding)
        withheld = scale_kurus(*vat, static_cast<std::uint64_t>(withholding->tenths), 10);
    if (work && retention_rate)
        retention = apply_fraction(*work, *retention_rate);
    // Has a value only if every part has one and each intermediate result stays in range.
    net = subtract(subtract(subtract(add(work, vat), withheld), retention), deduction);

    // A field that reads but yields an amount beyond the range is named with
    // the field it came from.
    if (!work)
        calculation.unreadable.push_back(WORK_FIELD);
    // VAT is blamed for a missing amount only when the work was readable; otherwise the cause is
    // the work field, already listed.
    if (!vat_rate || (work && !vat))
        calculation.unreadable.push_back(VAT_FIELD);
    if (!retention_rate || (work && !retention))
        calculation.unreadable.push_back(RETENTION_FIELD);
    if (!deduction)
        calculation.unreadable.push_back(DEDUCTION_FIELD);
    if (!withholding)
        calculation.unreadable.push_back(WITHHOLDING_FIELD);
    // Only a sum past the kuruş range is left: the amount is too large.
    if (calculation.unreadable.empty() && !net)
        calculation.unreadable.push_back(WORK_FIELD);
    // Set ahead of the early return, because calculation_lines names the rate even when the
    // amounts couldn't be computed.
    if (withholding)
        calculation.withholding = *withholding;
    if (!calculation.unreadable.empty())
        return calculation;

    // An empty list of unreadable fields means net has a value, and so has every part it was made
    // from; the dereferences rely on that.
    calculation.amounts = {*work, *vat, *withheld, *retention, *deduction, *net};
    // A blank net is told apart here, as amount_of would turn it into a typed 0 and report a
    // difference.
    if (strip_blanks(texts.net).empty()) {
        calculation.net_check = NetCheck::Missing;
        return calculation;
    }
    const std::optional<Kurus> typed = read_kurus(texts.net);
    // Typed minus calculated: 100000 typed against 102000 gives -2000. A difference out of range
    // is reported like an unreadable net.
    const std::optional<Kurus> difference = subtract(typed, net);
    if (!typed || !difference) {
        calculation.net_check = NetCheck::Unreadable;
        return calculation;
    }
    calculation.typed_net = *typed;
    calculation.difference = *difference;
    calculation.net_check = *difference == 0 ? NetCheck::Same : NetCheck::Differs;
    return calculation;
}

QString check_text(const HakedisCalculation &calculation)
{
    // Must come before the switch, since net_check is only decided once the amounts are computed.
    if (!calculation.computed()) {
        QStringList fields;
        for (std::string_view field : calculation.unreadable)
            fields << text_of(field);
        return QStringLiteral("⚠ %1 okunamadı.").arg(fields.join(QStringLiteral(", ")));
    }
    switch (calculation.net_check) {
    case NetCheck::Same:
        return QStringLiteral("✓ Girilen net ödeme hesaplananla aynı.");
    case NetCheck::Differs: {
        const Kurus difference = calculation.difference;
        // The message gives the size without its direction. Dropping the leading sign from the
        // text avoids negating the number, which the smallest Kurus wouldn't survive.
        const QString size =
            difference < 0 ? QString::fromStdString(format_kurus(difference)).mid(1) : amount_text(difference);
        return QStringLiteral("⚠ Girilen net ödeme hesaplanandan %1 TL farklı.").arg(size);
    }
    case NetCheck::Unreadable:
        return QStringLiteral("⚠ %1 okunamadı.").arg(text_of(NET_FIELD));
    case NetCheck::Missing:
        break;
    }
    return QStringLiteral("Net ödeme girilmedi.");
}

// A net that wasn't typed is no reason for a warning, though check_text still mentions it.
bool needs_warning(const HakedisCalculation &calculation)
{
    return !calculation.computed() || calculation.net_check == NetCheck::Differs
        || calculation.net_check == NetCheck::Unreadable;
}

// The typed rates come from texts and the amounts from calculation, so both must belong to the
// same record or the labels won't match the figures.
std::vector<CalculationLine> calculation_lines(const HakedisTexts &texts, const HakedisCalculation &calculation)
{
    const HakedisAmounts &a = calculation.amounts;
    return {
        {text_of(WORK_FIELD), a.work},
        {QStringLiteral("KDV (%1)").arg(percent_label(texts.vat)), a.vat},
        {QStringLiteral("KDV Tevkifatı (%1)").arg(text_of(withholding_text(calculation.withholding))), a.withheld_vat},
        {QStringLiteral("Teminat Kesintisi (%1)").arg(percent_label(texts.retention)), a.retention},
        {text_of(DEDUCTION_FIELD), a.deduction},
        {QStringLiteral("Hesaplanan Net Ödeme"), a.net},
    };
}

// A record that would push any column out of range is left out like one that can't be computed;
// the sum keeps its earlier amounts, and later records may still fit.
void add_to_sum(HakedisSum &sum, const HakedisCalculation &calculation)
{
    if (calculation.computed()) {
        if (const std::optional<HakedisAmounts> total = add_amounts(sum.amounts, calculation.amounts)) {
            sum.amounts = *total;
            ++sum.count;
            return;
        }
    }
    ++sum.left_out;
}

// Walks the records in the order record_positions gives, which decides what counts as earlier.
// Vectors indexed by record hold the calculation and the sum before it, while record_of_position_
// leads from a collection entry back to its record.
HakedisRegister::HakedisRegister(const Json *collection, const std::vector<std::string> &project_ids)
{
    positions_ = record_positions(collection);
    calculations_.reserve(positions_.size());
    before_.reserve(positions_.size());
    const std::size_t entries = collection && collection->is_array() ? collection->items().size() : 0;
    // -1 stays for entries that are no records.
    record_of_position_.assign(entries, -1);
    // The running sum of each project's records so far; "" for no project.
    std::map<std::string, HakedisSum, std::less<>> running;
    for (std::size_t record = 0; record < positions_.size(); ++record) {
        const std::size_t position = positions_[record];
        const Json &item = collection->items()[position];
        record_of_position_[position] = static_cast<std::ptrdiff_t>(record);
        calculations_.push_back(calculate_hakedis(hakedis_texts(item)));
        // A project not among project_ids falls back to "", so such records share one running sum;
        // with no ids given, all records do.
        std::string project = project_ids.empty() ? std::string() : project_id_of(item);
        if (std::find(project_ids.begin(), project_ids.end(), project) == project_ids.end())
            project.clear();
        HakedisSum &sum = running[project];
        // Stored before the record itself is added: nets of 100, 50 and 30 in one project leave
        // earlier sums of 0, 100 and 150.
        before_.push_back(sum);
        add_to_sum(sum, calculations_.back());
    }
}

std::optional<std::size_t> HakedisRegister::record_at(std::size_t position) const
{
    if (position >= record_of_position_.size() || record_of_position_[position] < 0)
        return std::nullopt;
    return static_cast<std::size_t>(record_of_position_[position]);
}

// Takes a record index, not a collection position, and doesn't check its range; record_at gives a
// valid one.
CumulativeFigures HakedisRegister::cumulative(std::size_t record) const
{
    CumulativeFigures figures;
    figures.previous = before_[record];
    figures.current = calculations_[record];
    // Stays at the earlier sum when the current record can't be computed or the new total doesn't
    // fit; only the second case clears to_date_fits.
    figures.to_date = figures.previous.amounts;
    if (figures.current.computed()) {
        const std::optional<HakedisAmounts> total = add_amounts(figures.previous.amounts, figures.current.amounts);
        figures.to_date_fits = total.has_value();
        if (total)
            figures.to_date = *total;
    }
    return figures;
}

// Positions that hold no record are skipped without counting as left out, and a repeated position
// is added again.
HakedisSum HakedisRegister::sum_of_positions(const std::vector<std::size_t> &positions) const
{
    HakedisSum sum;
    for (std::size_t position : positions)
        if (const std::optional<std::size_t> record = record_at(position))
            add_to_sum(sum, calculations_[*record]);
    return sum;
}

QString hakedis_totals_text(const HakedisSum &sum)
{
    QString text = QStringLiteral("Toplam İmalat: %1 · Toplam KDV: %2 · Toplam Net Ödeme: %3")
                       .arg(amount_text(sum.amounts.work), amount_text(sum.amounts.vat), amount_text(sum.amounts.net));
    if (sum.left_out > 0)
        text += QStringLiteral(" (%1 kayıt hesaba katılmadı)").arg(sum.left_out);
    return text;
}
