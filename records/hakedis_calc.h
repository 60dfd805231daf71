#pragma once

#include "core/json.h"
#include "core/numbers.h"

#include <QString>

#include <array>
#include <cstddef>
#include <optional>
#include <string>
#include <string_view>
#include <vector>

// The progress-payment calculation of a Hakediş record: the amounts the
// accountant re-computes by hand, from the texts as typed, exact to the
// kuruş with every line rounded half away from zero.
//
//   KDV               = İmalat Tutarı × KDV %
//   KDV tevkifatı     = KDV × the withholding rate
//   Teminat kesintisi = İmalat Tutarı × Teminat %
//   Hesaplanan net    = İmalat + KDV − KDV tevkifatı − Teminat kesintisi
//                       − Diğer Kesinti

// The register's field names, which are the record's member names.
inline constexpr std::string_view PERIOD_FIELD = "Dönem";
inline constexpr std::string_view WORK_FIELD = "İmalat Tutarı";
inline constexpr std::string_view VAT_FIELD = "KDV %";
inline constexpr std::string_view RETENTION_FIELD = "Teminat %";
inline constexpr std::string_view DEDUCTION_FIELD = "Diğer Kesinti";
inline constexpr std::string_view NET_FIELD = "Net Ödeme";
// Kept only when a rate other than "yok" is chosen, after the other fields.
inline constexpr std::string_view WITHHOLDING_FIELD = "KDV Tevkifatı";

// The share of the VAT the employer withholds, in tenths.
struct Withholding {
    int tenths = 0;

    friend bool operator==(Withholding, Withholding) = default;
};

// The rates offered, in the order the chooser lists them; the first is none.
inline constexpr std::array<Withholding, 8> WITHHOLDING_RATES = {{{0}, {2}, {3}, {4}, {5}, {7}, {9}, {10}}};

// "yok", "2/10", ..., "9/10", "tamamı".
std::string withholding_text(Withholding rate);
// The rate a text names (one of withholding_text's), or none.
std::optional<Withholding> withholding_from_text(std::string_view text);

// The record with its withholding rate: the member "KDV Tevkifatı" set (at
// the end when it is new) for a rate other than "yok", and taken away for
// "yok", so that a record without withholding keeps the register's fields
// alone. Anything that is no record comes back unchanged.
Json with_withholding(Json record, Withholding rate);

// A record's texts as typed (UTF-8). Missing members are empty texts.
struct HakedisTexts {
    std::string work;
    std::string vat;
    std::string retention;
    std::string deduction;
    std::string net;
    std::string withholding; // empty stands for "yok"
};
HakedisTexts hakedis_texts(const Json &record);

// The lines of the calculation, in kuruş.
struct HakedisAmounts {
    Kurus work = 0;
    Kurus vat = 0;
    Kurus withheld_vat = 0;
    Kurus retention = 0;
    Kurus deduction = 0;
    Kurus net = 0;
};

// What the typed Net Ödeme says against the computed one.
enum class NetCheck {
    Same,       // equal to the kuruş
    Differs,    // readable and different
    Missing,    // left empty
    Unreadable, // typed, but no amount
};

struct HakedisCalculation {
    // The fields that don't read, in field order ("İmalat Tutarı", "KDV %",
    // "Teminat %", "Diğer Kesinti", "KDV Tevkifatı"); a text that reads but
    // whose amounts pass the kuruş range counts as unreadable. When any is
    // listed the amounts are not computed.
    std::vector<std::string_view> unreadable;
    HakedisAmounts amounts;
    Withholding withholding;
    NetCheck net_check = NetCheck::Missing;
    Kurus typed_net = 0;  // when the net reads
    Kurus difference = 0; // typed minus computed, when both exist

    bool computed() const { return unreadable.empty(); }
};

HakedisCalculation calculate_hakedis(const HakedisTexts &texts);

// The check line: "✓ Girilen net ödeme hesaplananla aynı.", "⚠ Girilen net
// ödeme hesaplanandan 9.000,00 TL farklı.", "⚠ KDV % okunamadı.", "⚠ Net
// Ödeme okunamadı." or "Net ödeme girilmedi."
QString check_text(const HakedisCalculation &calculation);

// Whether a row deserves the warning mark: a typed net that differs from or
// can't be checked against the computed one.
bool needs_warning(const HakedisCalculation &calculation);

// A line of the calculation as shown and printed: its label ("KDV (%20)")
// and its amount.
struct CalculationLine {
    QString label;
    Kurus amount = 0;
};
std::vector<CalculationLine> calculation_lines(const HakedisTexts &texts, const HakedisCalculation &calculation);

// The sums of the computed lines over some records, with the records whose
// calculation failed left out and counted.
struct HakedisSum {
    HakedisAmounts amounts;
    std::size_t count = 0;    // records summed
    std::size_t left_out = 0; // records not computed (or beyond the range)
};

// Adds a calculation to the sum, or counts it as left out when it was not
// computed or a sum would leave the kuruş range.
void add_to_sum(HakedisSum &sum, const HakedisCalculation &calculation);

// The cumulative figures of one record: the records before it in register
// order, the record itself and both together.
struct CumulativeFigures {
    HakedisSum previous;
    HakedisCalculation current;
    HakedisAmounts to_date;   // previous + current (current only if computed)
    bool to_date_fits = true; // false when a sum left the kuruş range
};

// The calculations of every record of a register (a collection), computed
// once, with the running sums that make a record's cumulative figures a
// lookup. Entries that are no records are skipped. A record's previous
// periods are the records before it in the collection's order within its
// project: those filed under the same one of `project_ids` (core/projects),
// or, for a record of no project, the other records of no project. Without
// ids every record is of no project, and the whole register counts.
class HakedisRegister {
public:
    HakedisRegister() = default;
    explicit HakedisRegister(const Json *collection, const std::vector<std::string> &project_ids = {});

    std::size_t size() const { return calculations_.size(); }
    const HakedisCalculation &calculation(std::size_t record) const { return calculations_[record]; }
    // The collection position of a record.
    std::size_t position(std::size_t record) const { return positions_[record]; }
    // The record at a collection position, or empty.
    std::optional<std::size_t> record_at(std::size_t position) const;

    CumulativeFigures cumulative(std::size_t record) const;
    // The sum over the records at the given collection positions.
    HakedisSum sum_of_positions(const std::vector<std::size_t> &positions) const;

private:
    std::vector<HakedisCalculation> calculations_;
    std::vector<std::size_t> positions_;
    std::vector<std::ptrdiff_t> record_of_position_;
    std::vector<HakedisSum> before_; // the sum of the records before each, in its project
};

// "Toplam İmalat: … · Toplam KDV: … · Toplam Net Ödeme: …", with
// " (N kayıt hesaba katılmadı)" when records were left out.
QString hakedis_totals_text(const HakedisSum &sum);
