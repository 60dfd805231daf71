// The DXF take-off on any bytes: no crash, no hang, and the same totals when
// every line feed of a drawing without carriage returns becomes CR LF.

#include "dxf/dxf_reader.h"
#include "fuzz/fuzz_check.h"

#include <cmath>
#include <cstddef>
#include <cstdint>
#include <cstring>
#include <string>
#include <string_view>

namespace {

bool same_double(double a, double b)
{
    if (std::isnan(a) || std::isnan(b))
        return std::isnan(a) && std::isnan(b);
    return a == b;
}

bool same_totals(const LayerTotals &a, const LayerTotals &b)
{
    if (a.size() != b.size())
        return false;
    for (std::size_t i = 0; i < a.size(); ++i) {
        const LayerEntry &x = a.entries()[i];
        const LayerEntry &y = b.entries()[i];
        if (x.name != y.name || !same_double(x.uzunluk, y.uzunluk) || !same_double(x.alan, y.alan)
            || x.adet != y.adet)
            return false;
    }
    return true;
}

bool consistent(const LayerTotals &totals)
{
    for (const LayerEntry &entry : totals.entries()) {
        const LayerEntry *found = totals.find(entry.name);
        if (found != &entry || entry.adet < 0)
            return false;
        // Lengths and areas are sums of non-negative terms.
        if (entry.uzunluk < 0.0 || entry.alan < 0.0)
            return false;
    }
    return true;
}

std::string with_crlf(std::string_view text)
{
    std::string out;
    out.reserve(text.size() + text.size() / 8);
    for (char c : text) {
        if (c == '\n')
            out += '\r';
        out += c;
    }
    return out;
}

} // namespace

extern "C" int LLVMFuzzerTestOneInput(const std::uint8_t *data, std::size_t size)
{
    const std::string_view input(reinterpret_cast<const char *>(data), size);
    const LayerTotals totals = dxf_measure(input);
    FUZZ_CHECK(consistent(totals), "every entry is found under its name, with totals >= 0");

    if (input.find('\r') == std::string_view::npos && input.find('\n') != std::string_view::npos) {
        const LayerTotals crlf = dxf_measure(with_crlf(input));
        FUZZ_CHECK(same_totals(totals, crlf), "CR LF line ends give the same totals as LF");
    }
    return 0;
}
