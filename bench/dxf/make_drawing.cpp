// Writes a benchmark drawing:
//   make_dxf_drawing SIZE OUTPUT [SEED]        the AutoCAD-style drawing
//   make_dxf_drawing --lines SIZE OUTPUT       bare 0/LINE pairs
//   make_dxf_drawing --layers COUNT OUTPUT     one INSERT on each of COUNT layers
//   make_dxf_drawing --polyline COUNT OUTPUT   one closed LWPOLYLINE of COUNT vertices
//   make_dxf_drawing --contours COUNT OUTPUT   COUNT closed LWPOLYLINEs of 100,000 vertices
//   make_dxf_drawing --comment SIZE OUTPUT     a comment line of SIZE bytes, then a LINE
//   make_dxf_drawing --layer-name SIZE OUTPUT  a LINE on a layer of a SIZE-byte name
//   make_dxf_drawing --u2028 SIZE OUTPUT       LINEs whose only line break is U+2028
//   make_dxf_drawing --nel SIZE OUTPUT         the same with NEL (U+0085)
//   make_dxf_drawing --tiny-lines COUNT OUTPUT COUNT LINEs of length 1 on 3 layers
// where SIZE and COUNT are numbers with an optional suffix K, M or G (powers
// of 1024).

#include "drawing_generator.h"

#include <algorithm>
#include <cstdio>
#include <iterator>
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
    const std::string_view kinds[] = {"",          "--lines",      "--layers", "--polyline", "--contours",
                                      "--comment", "--layer-name", "--u2028",  "--nel",      "--tiny-lines"};
    const bool known = std::find(std::begin(kinds), std::end(kinds), kind) != std::end(kinds);
    if (argc < 3 || argc > 4 || !parse_size(argv[1], size) || !known) {
        std::fprintf(stderr,
                     "usage: make_dxf_drawing [--lines|--layers|--polyline|--contours|--comment|"
                     "--layer-name|--u2028|--nel|--tiny-lines] SIZE OUTPUT [SEED]\n");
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
    else if (kind == "--polyline")
        generate_long_polyline(size, write);
    else if (kind == "--contours")
        generate_contours(size, 100000, write);
    else if (kind == "--comment")
        generate_long_comment(size, write);
    else if (kind == "--layer-name")
        generate_long_layer_name(size, write);
    else if (kind == "--u2028")
        generate_separated_lines(size, "\xe2\x80\xa8", write);
    else if (kind == "--nel")
        generate_separated_lines(size, "\xc2\x85", write);
    else if (kind == "--tiny-lines")
        generate_tiny_lines(size, write);
    else
        generate_drawing(size, seed, write);
    ok = std::fclose(out) == 0 && ok;
    if (!ok) {
        std::perror(argv[2]);
        return 1;
    }
    return 0;
}
