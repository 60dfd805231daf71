/*
 * Builds a drawing's geometry directly in memory from random numbers, without writing or parsing
 * any DXF text. The size in bytes is turned into an entity count, the layers are registered first,
 * and then one loop draws a kind, a layer and coordinates for each entity. The shorter overload
 * runs the same loop with a reach of 1.
 */
#include "geometry_generator.h"
#include "bench/seeded_random.h"

#include <array>
#include <vector>

namespace {

constexpr std::array<const char *, 14> LAYERS = {
    "0",   "DUVAR-Çatı", "İskele",     "Döşeme",   "KAPI",      "PENCERE", "Merdiven",
    "Aks", "Ölçü",       "Tesisat-Su", "Elektrik", "Zemin Kat", "Kolon",   "Şev-Kazı",
};

// Entities of every kind in the 20 MiB drawing of generate_drawing(): 88450.
constexpr double ENTITIES_PER_BYTE = 88450.0 / (20 << 20);

} // namespace

DrawingGeometry generate_geometry(std::size_t drawing_bytes, std::uint64_t seed)
{
    return generate_geometry(drawing_bytes, seed, 1.0);
}

DrawingGeometry generate_geometry(std::size_t drawing_bytes, std::uint64_t seed, double reach)
{
    SeededRandom random(seed);
    // Each entity's points within `reach` of the extent from a point of its
    // own; a reach of 1 scatters them over all of it.
    double anchor_x = 0.0, anchor_y = 0.0;
    // At a reach of 1 the anchor stays 0, so a unit() of 0 gives -15000 and one of 1 gives 35000.
    const auto x = [&] { return anchor_x + (random.unit() - 0.3) * 50000 * reach; };
    const auto y = [&] { return anchor_y + (random.unit() - 0.3) * 30000 * reach; };
    DrawingGeometry geometry;
    std::array<std::size_t, LAYERS.size()> layers{};
    for (std::size_t i = 0; i < LAYERS.size(); ++i) {
        layers[i] = geometry.layer_index(LAYERS[i]);
        geometry.set_layer_colour(LAYERS[i], 7);
    }
    std::vector<Point> vertices;
    // The fraction is cut off: 1 MiB gives 4422.5, so 4422 passes of the loop.
    const auto entities = static_cast<std::size_t>(static_cast<double>(drawing_bytes) * ENTITIES_PER_BYTE);
    for (std::size_t i = 0; i < entities; ++i) {
        if (reach < 1.0) {
            anchor_x = (random.unit() - 0.3) * 50000;
            anchor_y = (random.unit() - 0.3) * 30000;
        }
        // Rolls of 85 and above match no branch below: such a pass counts as an entity but adds no
        // geometry.
        const unsigned roll = random.below(100);
        const std::size_t layer = layers[random.below(LAYERS.size())];
        if (roll < 45) {
            const double x1 = x(), y1 = y();
            geometry.add_line(layer, x1, y1, x(), y());
        } else if (roll < 75) {
            // The buffer is reused between polylines; every vertex left in it is overwritten
            // below.
            vertices.resize(2 + random.below(9));
            const bool closed = random.below(2) == 0;
            for (Point &vertex : vertices) {
                vertex.x = x();
                vertex.y = y();
            }
            geometry.add_polyline(layer, vertices, closed);
        } else if (roll < 85) {
            // Drawn in its own statement because the evaluation order of call arguments is
            // unspecified.
            const double at_x = x();
            geometry.add_insert(layer, at_x, y());
        }
    }
    geometry.shrink_to_fit();
    return geometry;
}
