// The DXF take-off on any bytes against the step-by-step reference take-off
// of the tests: the same layers and all totals bit for bit, and the same
// curves and unit noted beside them, read in place
// and through a read buffer whose size and number of pieces the input's
// last two bytes give, and the same again with CR LF for LF, and with names
// longer than a bound its third last byte gives kept in the file; no crash,
// no hang.

#include "dxf/dxf_reader.h"
#include "dxf/long_names.h"
#include "fuzz/fuzz_check.h"
#include "tests/dxf/reference_take_off.h"

#include <bit>
#include <cmath>
#include <cstddef>
#include <cstdint>
#include <string>
#include <string_view>
#include <vector>

namespace {

bool same_double(double a, double b)
{
    if (std::isnan(a) || std::isnan(b))
        return std::isnan(a) && std::isnan(b);
    return std::bit_cast<std::uint64_t>(a) == std::bit_cast<std::uint64_t>(b);
}

// The text of a name of the totals, which may be kept in the file.
std::string text_of(const LayerTotals &totals, std::string_view name)
{
    return totals.long_names() ? totals.long_names()->text(name) : std::string(name);
}

bool same_as_reference(const LayerTotals &totals, const std::vector<ReferenceEntry> &reference)
{
    if (totals.size() != reference.size())
        return false;
    for (std::size_t i = 0; i < reference.size(); ++i) {
        const LayerEntry &x = totals.entries()[i];
        const ReferenceEntry &y = reference[i];
        if (text_of(totals, x.name) != y.name || !same_double(x.uzunluk, y.uzunluk) || !same_double(x.alan, y.alan) || x.adet != y.adet
            || totals.find(x.name) != &x)
            return false;
    }
    return true;
}

bool same_notes(const LayerTotals &totals, const ReferenceNotes &reference)
{
    const DrawingNotes &notes = totals.notes();
    const std::vector<LayerCurves> &layers = notes.curves.layers();
    if (notes.insunits != reference.insunits || layers.size() != reference.curves.size())
        return false;
    for (std::size_t i = 0; i < layers.size(); ++i)
        if (text_of(totals, layers[i].layer) != reference.curves[i].layer || layers[i].counts.of != reference.curves[i].counts)
            return false;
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
    const std::vector<ReferenceEntry> reference = reference_take_off(input);
    const ReferenceNotes notes = reference_notes(input);
    const LayerTotals in_place = dxf_measure(input);
    FUZZ_CHECK(same_as_reference(in_place, reference), "in place: the reference's totals");
    FUZZ_CHECK(same_notes(in_place, notes), "in place: the reference's curves and unit");

    TakeOffOptions options;
    options.buffer_bytes = size >= 1 ? 1 + data[size - 1] % 128 : 1;
    // One input in four in pieces (on threads, which cost far more time).
    const unsigned pieces_byte = size >= 2 ? data[size - 2] : 0;
    options.pieces = pieces_byte % 4 == 3 ? 2 + pieces_byte / 4 % 3 : 1;
    const LayerTotals buffered = dxf_measure_buffered(input, options);
    FUZZ_CHECK(same_as_reference(buffered, reference), "through a small buffer, in pieces: the reference's totals");
    FUZZ_CHECK(same_notes(buffered, notes), "through a small buffer, in pieces: the reference's curves and unit");

    options.longest_held_name = size >= 3 ? 1 + data[size - 3] % 16 : 1;
    const LayerTotals kept = dxf_measure_buffered(input, options);
    FUZZ_CHECK(same_as_reference(kept, reference), "names kept in the file: the reference's totals");
    FUZZ_CHECK(same_notes(kept, notes), "names kept in the file: the reference's curves and unit");
    options.longest_held_name = 0;

    if (input.find('\r') == std::string_view::npos && input.find('\n') != std::string_view::npos)
        FUZZ_CHECK(same_as_reference(dxf_measure_buffered(with_crlf(input), options), reference),
                   "CR LF line ends give the same totals as LF");
    return 0;
}
