#pragma once

#include "dxf/drawing/drawing_geometry.h"

#include <cstddef>
#include <cstdint>

// The geometry a reader keeps of a drawing from generate_drawing() of about
// `drawing_bytes`: the same mix of LINE, LWPOLYLINE (two to ten vertices,
// half of them closed) and INSERT entities per megabyte as the generated
// drawings have, on the same fourteen layers, over the same extent of
// 50000 by 30000 units, with the LAYER table's colour 7 for each layer.
DrawingGeometry generate_geometry(std::size_t drawing_bytes, std::uint64_t seed);

// The same mix, each entity's points within `reach` times the extent of a
// point of its own, as in a plan of many small rooms (a reach of 1 gives
// generate_geometry()'s entities, spread over the whole extent).
DrawingGeometry generate_geometry(std::size_t drawing_bytes, std::uint64_t seed, double reach);
