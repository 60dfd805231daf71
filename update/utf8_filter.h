#pragma once

#include <string>
#include <string_view>

// The bytes of `bytes` that form well-formed UTF-8 sequences, in their
// order; every other byte is dropped without a replacement character.
// Well-formed means the shortest encoding of a code point up to U+10FFFF
// that is no surrogate half.
std::string drop_invalid_utf8(std::string_view bytes);
