#pragma once

#include <cstddef>
#include <cstdint>
#include <optional>

struct Rgb {
    std::uint8_t red = 0;
    std::uint8_t green = 0;
    std::uint8_t blue = 0;

    friend bool operator==(const Rgb &, const Rgb &) = default;
};

// How a layer is drawn: its colour, and whether the layer is switched off
// (drawn all the same, dimmed).
struct LayerColour {
    Rgb rgb;
    bool off = false;

    friend bool operator==(const LayerColour &, const LayerColour &) = default;
};

// The colour of index 1 to 255 of the AutoCAD colour index, as drawn on a
// dark background: index 7, black or white after the background, is white.
// Other indices give black.
Rgb aci_colour(int index);

// The colour of the fixed palette of distinct colours that a layer without
// a colour of its own gets, by the layer's number in its drawing (the order
// in which the drawing first names its layers): a drawing's first twelve
// layers get twelve different colours, whatever their names.
Rgb palette_colour(std::size_t layer_number);

// The colour of a layer from the number of its entry in the drawing's LAYER
// table (group 62): 1 to 255 through the colour index; the negative of such
// a number the same colour, switched off. No entry, or a number outside
// those (0 and 256, by-block and by-layer, mean nothing for a layer), gives
// the palette colour of the layer's number.
LayerColour layer_colour(std::size_t layer_number, std::optional<int> number);
