/*
 * Works out bill line totals and sums the stored ones. bill_sum turns a collection into positions,
 * and a BillSummer takes the item at each one: finite_total either gives a double for ExactSum or
 * leads to the item being counted as left out. Rounding to two decimals happens once, after the
 * last item, so the order of the items doesn't change the cents while the running sum stays within
 * double range. The two text functions only format a finished BillSum.
 */
#include "records/bill_total.h"

#include "core/numbers.h"
#include "core/record_document.h"
#include "core/text_convert.h"

#include <cmath>
#include <utility>

namespace {

// A sum of doubles without rounding errors (Shewchuk's partial sums, as in
// Python's math.fsum): the partials together hold the exact sum, and value()
// gives the double nearest to it. A naive sum of 25,000 totals can be a cent
// off.
class ExactSum {
public:
    // Carries x up through the partials: each step splits a sum into its rounded value, which
    // moves on, and its rounding error, which is kept. Adding 1 to the single partial 1e16 gives
    // high 1e16 and low 1, so the partials become {1, 1e16} and nothing is lost. Kept errors
    // overwrite the list being read, which works because at most one is written for each partial
    // read.
    void add(double x)
    {
        naive_ += x;
        std::size_t kept = 0;
        for (double y : partials_) {
            // The error formula below is exact only when x is the larger in magnitude.
            if (std::fabs(x) < std::fabs(y))
                std::swap(x, y);
            const double high = x + y;
            const double low = y - (high - x);
            if (low != 0.0)
                partials_[kept++] = low;
            x = high;
        }
        partials_.resize(kept);
        partials_.push_back(x);
        // Stays set once a partial is infinite or not a number, since the partials no longer hold
        // the sum from then on.
        overflowed_ = overflowed_ || !std::isfinite(x);
    }

    // Adds the partials from the largest down and stops at the first remainder, as the smaller
    // ones can then matter only in a tie.
    double value() const
    {
        // Beyond the double range only the sign of the sum is left to tell.
        if (overflowed_)
            return naive_;
        std::size_t n = partials_.size();
        if (n == 0)
            return 0.0;
        double high = partials_[--n];
        double low = 0.0;
        while (n > 0) {
            const double x = high;
            const double y = partials_[--n];
            high = x + y;
            low = y - (high - x);
            if (low != 0.0)
                break;
        }
        // A remainder of the same sign below the last partial taken breaks
        // a tie between two doubles away from the even one.
        if (n > 0 && ((low < 0.0 && partials_[n - 1] < 0.0) || (low > 0.0 && partials_[n - 1] > 0.0))) {
            // With partials {2^-60, 1, 1e16}, high is 1e16 and low is 1, exactly half the gap to
            // the next double. Doubling low gives 1e16 + 2 without rounding, which proves the tie,
            // and the positive 2^-60 makes the upper neighbour the right result.
            const double y = low * 2.0;
            const double x = high + y;
            if (y == x - high)
                high = x;
        }
        return high;
    }

private:
    std::vector<double> partials_;
    double naive_ = 0.0;
    bool overflowed_ = false;
};

std::optional<double> finite_total(const Json &item)
{
    const Json *total = item.find("Toplam");
    if (!total)
        return std::nullopt;
    double value = 0.0;
    if (total->is_double())
        value = total->as_double();
    else if (total->is_integer())
        value = static_cast<double>(total->as_integer());
    else if (total->is_big_integer())
        value = read_decimal(total->big_integer_digits()).value_or(0.0);
    else
        return std::nullopt;
    // One infinite total would otherwise swallow the whole sum.
    if (!std::isfinite(value))
        return std::nullopt;
    return value;
}

class BillSummer {
public:
    void add(const Json &item)
    {
        if (const std::optional<double> total = finite_total(item))
            sum_.add(*total);
        else
            ++left_out_;
    }
    BillSum result() const { return {round2(sum_.value()), left_out_}; }

private:
    ExactSum sum_;
    std::size_t left_out_ = 0;
};

QString amount_text(double value) { return QString::fromStdString(format_turkish_amount(value)); }

} // namespace

double bill_total(double quantity, double unit_price) { return round2(quantity * unit_price); }

std::optional<double> bill_total(const QString &quantity, const QString &unit_price)
{
    const std::optional<double> amount = read_decimal_comma(to_utf8(quantity));
    const std::optional<double> price = read_decimal_comma(to_utf8(unit_price));
    if (!amount || !price)
        return std::nullopt;
    return bill_total(*amount, *price);
}

BillSum bill_sum(const Json *metraj)
{
    if (!metraj)
        return {};
    return bill_sum(*metraj, record_positions(metraj));
}

// A position past the end, or a collection that is no array, adds nothing and isn't counted as
// left out. A position given twice is added twice.
BillSum bill_sum(const Json &metraj, const std::vector<std::size_t> &positions)
{
    BillSummer summer;
    if (metraj.is_array())
        for (std::size_t position : positions)
            if (position < metraj.items().size())
                summer.add(metraj.items()[position]);
    return summer.result();
}

// The left-out count printed is that of the whole bill; the shown rows contribute only their
// total.
QString grand_total_text(const BillSum &all, const std::optional<BillSum> &shown)
{
    QString text = QStringLiteral("Genel Toplam: ") + amount_text(all.total);
    if (all.left_out > 0)
        text += QStringLiteral(" (%1 kalem hesaba katılmadı)").arg(all.left_out);
    if (shown)
        text += QStringLiteral(" · Gösterilen: ") + amount_text(shown->total);
    return text;
}

QString shown_total_text(const BillSum &shown)
{
    QString text = QStringLiteral("Gösterilen satırların toplamı: ") + amount_text(shown.total);
    if (shown.left_out > 0)
        text += QStringLiteral(" (%1 kalem hesaba katılmadı)").arg(shown.left_out);
    return text;
}
