#pragma once

#include "core/json.h"

#include <cstddef>
#include <cstdint>

// A data document of the program's own shape for timing: the five standard
// collections, with `records_per_register` records in each of projects,
// daily, metraj and hakedis (dxf stays empty), made of short Turkish texts
// and, for bill items, a double total. The same seed always gives the same
// document, on every platform. The defaults give about 20 MB of file.
inline constexpr std::uint64_t default_generator_seed = 20261220;
inline constexpr std::size_t default_records_per_register = 25000;

Json generate_data_document(std::uint64_t seed = default_generator_seed,
                            std::size_t records_per_register = default_records_per_register);
