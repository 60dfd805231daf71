#pragma once

#include "core/json.h"

#include <array>
#include <functional>
#include <string_view>

class LayerTotals;

// The fields of a layer record, in their order: the layer name, the total
// length, the closed area and the block count.
inline constexpr std::array<std::string_view, 4> LAYER_RECORD_FIELDS = {"Layer", "Toplam Uzunluk", "Kapalı Alan",
                                                                        "Blok Adedi"};

enum class Rounding {
    TwoDecimals, // as the import stores them
    None,        // the totals as measured
};

// One record per layer, in ascending order of layer name by code point (byte
// order of the UTF-8 names): the name as a text, length and area as doubles,
// the block count as an integer.
Json layer_records(const LayerTotals &totals, Rounding rounding = Rounding::TwoDecimals);

// The same records, of totals that are used up on the way: each entry's
// memory goes as its record comes, so that a drawing of a million layers
// never holds its totals and its records whole at once. The totals are
// left without entries.
Json take_layer_records(LayerTotals &&totals, Rounding rounding = Rounding::TwoDecimals);

// The text of write_json(layer_records(totals, rounding), line_end), byte for
// byte, handed to `out` piece by piece: a drawing of a million layers never
// holds all its records, nor the whole text, at once.
void write_layer_records(const LayerTotals &totals, Rounding rounding, std::string_view line_end,
                         const std::function<void(std::string_view)> &out);

// The member of a record that holds the layer's curves the take-off did not
// measure or measured as chords (dxf/drawing_notes.h): an object of the
// count of each kind, by curve_word().
inline constexpr std::string_view UNMEASURED_CURVES_FIELD = "Ölçülmeyen Eğri";

// write_layer_records() with the curves: each record of a layer with curves
// ends with the member UNMEASURED_CURVES_FIELD, and a layer with curves but
// no entry in the totals has a record of its own, of its name and curves
// alone, in its place in the order of names.
void write_layer_records_with_curves(const LayerTotals &totals, Rounding rounding, std::string_view line_end,
                                     const std::function<void(std::string_view)> &out);
