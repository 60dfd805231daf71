/*
 * Counts a drawing's curves per layer and turns the counts and the declared unit into Turkish
 * text. Each way of adding goes through counts_of(), which keeps layers_ and index_ in step;
 * total() sums the layers into one CurveCounts, the form curve_summary() takes.
 */
#include "dxf/drawing_notes.h"

#include <algorithm>
#include <array>

void CurveCounts::add(const CurveCounts &other)
{
    for (std::size_t i = 0; i < CURVE_KINDS; ++i)
        of[i] += other.of[i];
}

bool CurveCounts::empty() const
{
    return std::all_of(of.begin(), of.end(), [](std::int64_t count) { return count == 0; });
}

// The reference points into layers_, so a later call that appends a layer may leave it dangling;
// the add() overloads use it at once.
CurveCounts &CurveTally::counts_of(std::string_view layer)
{
    const auto name_of = [this](std::size_t number) -> std::string_view { return layers_[number].layer; };
    const auto [number, added] = index_.find_or_add(layer, layers_.size(), name_of);
    // A new name is indexed under the size layers_ had before this push, so the number is its
    // position. Skipping the push would leave the index pointing past the end.
    if (added)
        layers_.push_back(LayerCurves{std::string(layer), {}});
    return layers_[number].counts;
}

void CurveTally::add(std::string_view layer, Curve kind, std::int64_t count) { counts_of(layer).add(kind, count); }

void CurveTally::add(std::string_view layer, const CurveCounts &counts) { counts_of(layer).add(counts); }

// Layers new to this tally go to the end in the other's order: A, B joined by C, A gives A, B, C,
// with A's counts summed.
void CurveTally::add(const CurveTally &later)
{
    for (const LayerCurves &layer : later.layers_)
        add(layer.layer, layer.counts);
}

const CurveCounts *CurveTally::find(std::string_view layer) const
{
    const auto name_of = [this](std::size_t number) -> std::string_view { return layers_[number].layer; };
    const std::optional<std::size_t> found = index_.find(layer, name_of);
    return found ? &layers_[*found].counts : nullptr;
}

CurveCounts CurveTally::total() const
{
    CurveCounts total;
    for (const LayerCurves &layer : layers_)
        total.add(layer.counts);
    return total;
}

std::string_view drawing_unit_name(std::optional<std::int64_t> insunits)
{
    // The units of $INSUNITS by their numbers, 1 to 24.
    static constexpr std::array<std::string_view, 25> names = {
        "birim belirtilmemiş",
        "inç",
        "fit",
        "mil",
        "milimetre",
        "santimetre",
        "metre",
        "kilometre",
        "mikroinç",
        "binde inç",
        "yarda",
        "angstrom",
        "nanometre",
        "mikron",
        "desimetre",
        "dekametre",
        "hektometre",
        "gigametre",
        "astronomik birim",
        "ışık yılı",
        "parsek",
        "ABD ölçme fiti",
        "ABD ölçme inci",
        "ABD ölçme yardası",
        "ABD ölçme mili",
    };
    // Tested before the cast, as a negative value would turn into a huge index. 6 gives "metre";
    // 25 and -1 give names[0].
    if (!insunits || *insunits < 0 || *insunits >= static_cast<std::int64_t>(names.size()))
        return names[0];
    return names[static_cast<std::size_t>(*insunits)];
}

std::string_view curve_word(Curve kind)
{
    // Indexed by Curve's value, so the order must follow the enum.
    static constexpr std::array<std::string_view, CURVE_KINDS> words = {
        "yay", "daire", "elips", "spline", "eski tip çoklu çizgi", "kavisli çoklu çizgi parçası",
    };
    return words[static_cast<std::size_t>(kind)];
}

std::string curve_summary(const CurveCounts &counts)
{
    std::string text;
    for (std::size_t i = 0; i < CURVE_KINDS; ++i) {
        if (counts.of[i] == 0)
            continue;
        // Tests the text, not i, since leading kinds may be skipped: 0 arcs and 4 circles start
        // with "4 daire", without a comma.
        if (!text.empty())
            text += ", ";
        text += std::to_string(counts.of[i]);
        text += ' ';
        text += curve_word(static_cast<Curve>(i));
        if (static_cast<Curve>(i) == Curve::BulgedSegment)
            text += " (kiriş olarak ölçüldü)";
    }
    return text;
}
