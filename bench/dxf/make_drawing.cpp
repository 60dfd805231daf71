// Writes a benchmark drawing:
//   make_dxf_drawing SIZE OUTPUT [SEED]       the AutoCAD-style drawing
//   make_dxf_drawing --lines SIZE OUTPUT      bare 0/LINE pairs
//   make_dxf_drawing --layers COUNT OUTPUT    one INSERT on each of COUNT layers
// where SIZE and COUNT are numbers with an optional suffix K, M or G (powers
// of 1024).

#include "drawing_generator.h"

#include <cstdio>
#include <cstdlib>
#include <string>
#include <string_view>

int main(int argc, char **argv)
{
    const std::string_view kind = argc > 1 && argv[1][0] == '-' ? argv[1] : "";
    if (!kind.empty()) {
        --argc;
        ++argv;
    }
    std::size_t size = 0;
    if (argc < 3 || argc > 4 || !parse_size(argv[1], size) || (kind != "" && kind != "--lines" && kind != "--layers")) {
        std::fprintf(stderr, "usage: make_dxf_drawing [--lines|--layers] SIZE OUTPUT [SEED]\n");
        return 2;
    }
    const std::uint64_t seed = argc == 4 ? std::strtoull(argv[3], nullptr, 10) : DRAWING_SEED;
    std::FILE *out = std::fopen(argv[2], "wb");
    if (!out) {
        std::perror(argv[2]);
        return 1;
    }
    bool ok = true;
    const auto write = [out, &ok](std::string_view piece) {
        ok = ok && std::fwrite(piece.data(), 1, piece.size(), out) == piece.size();
    };
    if (kind == "--lines")
        generate_bare_lines(size, write);
    else if (kind == "--layers")
        generate_many_layers(size, write);
    else
        generate_drawing(size, seed, write);
    ok = std::fclose(out) == 0 && ok;
    if (!ok) {
        std::perror(argv[2]);
        return 1;
    }
    return 0;
}
