#pragma once

#include "core/json.h"

#include <array>
#include <cstdint>

// A version as three whole numbers: major, minor and patch. std::array
// compares element by element in that order, so `a > b` reads "a is newer".
using VersionTriple = std::array<std::uint64_t, 3>;

// The version triple of a feed value (text or number, as it arrives, or the
// running VERSION). The value is first turned into text: a text unchanged,
// an integer (also one too large for 64 bits) as its digits, a double in the
// shortest decimal form, and any other kind (true, false, null, an array, an
// object) as its compact JSON text, so that a list or an object counts by
// the digits written in it. The text is split at every ".", each piece keeps
// only its ASCII digits 0-9 (a piece without digits counts 0, leading zeros
// are ignored), and the numbers are padded with zeros or cut to three.
// A piece whose number does not fit in 64 bits counts as the largest 64-bit
// value instead of wrapping around.
VersionTriple parse_ver(const Json &v);
