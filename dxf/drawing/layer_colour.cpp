#include "dxf/drawing/layer_colour.h"

#include <array>
#include <cmath>
#include <cstdlib>

namespace {

constexpr std::array<Rgb, 10> FIRST_COLOURS = {{
    {0, 0, 0},
    {255, 0, 0},     // 1 red
    {255, 255, 0},   // 2 yellow
    {0, 255, 0},     // 3 green
    {0, 255, 255},   // 4 cyan
    {0, 0, 255},     // 5 blue
    {255, 0, 255},   // 6 magenta
    {255, 255, 255}, // 7 white on a dark background
    {128, 128, 128}, // 8
    {192, 192, 192}, // 9
}};

// 250 to 255.
constexpr std::array<std::uint8_t, 6> GREYS = {51, 80, 105, 130, 190, 255};

// The brightness of the ten shades of each hue of 10 to 249, even shades
// full, odd ones pale.
constexpr std::array<int, 5> SHADE_LEVELS = {255, 165, 127, 76, 38};

// Distinct colours that stand out on the dark background and from each
// other.
constexpr std::array<Rgb, 12> PALETTE = {{
    {0xf9, 0x73, 0x16},
    {0x38, 0xbd, 0xf8},
    {0xa3, 0xe6, 0x35},
    {0xf4, 0x72, 0xb6},
    {0xfa, 0xcc, 0x15},
    {0x34, 0xd3, 0x99},
    {0xa7, 0x8b, 0xfa},
    {0xfb, 0x71, 0x85},
    {0x22, 0xd3, 0xee},
    {0xd9, 0x46, 0xef},
    {0x60, 0xa5, 0xfa},
    {0xe5, 0xe7, 0xeb},
}};

// The full colour of a hue in steps of 15 degrees (0 red, 4 yellow, 8
// green, ...): one component full, one zero, one on a ramp in quarters.
std::array<int, 3> hue_components(int hue)
{
    constexpr std::array<int, 4> rising = {0, 63, 127, 191};
    constexpr std::array<int, 4> falling = {255, 191, 127, 63};
    const int up = rising[static_cast<std::size_t>(hue % 4)];
    const int down = falling[static_cast<std::size_t>(hue % 4)];
    switch (hue / 4) {
    case 0:
        return {255, up, 0};
    case 1:
        return {down, 255, 0};
    case 2:
        return {0, 255, up};
    case 3:
        return {0, down, 255};
    case 4:
        return {up, 0, 255};
    default:
        return {255, 0, down};
    }
}

std::uint8_t at_level(int component, int level)
{
    return static_cast<std::uint8_t>(std::lround(component * level / 255.0));
}

Rgb hue_shade(int index)
{
    std::array<int, 3> components = hue_components(index / 10 - 1);
    const int shade = index % 10;
    if (shade % 2 == 1) {
        for (int &component : components)
            component = (255 + component) / 2;
    }
    const int level = SHADE_LEVELS[static_cast<std::size_t>(shade / 2)];
    return {at_level(components[0], level), at_level(components[1], level), at_level(components[2], level)};
}

} // namespace

Rgb aci_colour(int index)
{
    if (index >= 1 && index <= 9)
        return FIRST_COLOURS[static_cast<std::size_t>(index)];
    if (index >= 10 && index <= 249)
        return hue_shade(index);
    if (index >= 250 && index <= 255) {
        const std::uint8_t grey = GREYS[static_cast<std::size_t>(index - 250)];
        return {grey, grey, grey};
    }
    return {};
}

Rgb palette_colour(std::size_t layer_number) { return PALETTE[layer_number % PALETTE.size()]; }

LayerColour layer_colour(std::size_t layer_number, std::optional<int> number)
{
    if (number && *number >= -255 && *number <= 255 && *number != 0)
        return {aci_colour(std::abs(*number)), *number < 0};
    return {palette_colour(layer_number), false};
}
