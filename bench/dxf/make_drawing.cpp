// Writes the benchmark drawing: make_dxf_drawing SIZE OUTPUT [SEED], where
// SIZE is a byte count with an optional suffix K, M or G.

#include "drawing_generator.h"

#include <cstdio>
#include <cstdlib>
#include <string>
#include <string_view>

namespace {

bool parse_size(std::string_view text, std::size_t &size)
{
    if (text.empty())
        return false;
    std::size_t scale = 1;
    switch (text.back()) {
    case 'K': case 'k': scale = std::size_t{1} << 10; break;
    case 'M': case 'm': scale = std::size_t{1} << 20; break;
    case 'G': case 'g': scale = std::size_t{1} << 30; break;
    default: break;
    }
    if (scale != 1)
        text.remove_suffix(1);
    if (text.empty())
        return false;
    std::size_t value = 0;
    for (char c : text) {
        if (c < '0' || c > '9')
            return false;
        value = value * 10 + static_cast<std::size_t>(c - '0');
    }
    size = value * scale;
    return true;
}

} // namespace

int main(int argc, char **argv)
{
    std::size_t size = 0;
    if (argc < 3 || argc > 4 || !parse_size(argv[1], size)) {
        std::fprintf(stderr, "usage: make_dxf_drawing SIZE OUTPUT [SEED]\n");
        return 2;
    }
    const std::uint64_t seed = argc == 4 ? std::strtoull(argv[3], nullptr, 10) : 20240611;
    std::FILE *out = std::fopen(argv[2], "wb");
    if (!out) {
        std::perror(argv[2]);
        return 1;
    }
    bool ok = true;
    generate_drawing(size, seed, [out, &ok](std::string_view piece) {
        ok = ok && std::fwrite(piece.data(), 1, piece.size(), out) == piece.size();
    });
    ok = std::fclose(out) == 0 && ok;
    if (!ok) {
        std::perror(argv[2]);
        return 1;
    }
    return 0;
}
