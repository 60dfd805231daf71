/*
 * Generates DXF text for measuring a reader and hands it to a sink in pieces, so that a large
 * drawing need not be held in memory. The realistic drawing comes from a writer class that sends
 * every group code and value through one buffer and takes every random choice from one seeded
 * sequence, so the order of the calls is part of the output. The free functions after it build
 * extreme inputs without randomness: very many entities, layers or vertices, or single lines of
 * great length. Pieces are views of a reused buffer, so a sink has to use or copy the bytes before
 * it returns.
 */
#include "drawing_generator.h"
#include "bench/seeded_random.h"

#include <array>
#include <cstdio>
#include <string>

namespace {

// The size of this list is written to the layer table and bounds the random pick for each entity,
// so adding, removing or moving a name changes the bytes a given seed produces.
constexpr std::array<const char *, 14> LAYERS = {
    "0",   "DUVAR-Çatı", "İskele",     "Döşeme",   "KAPI",      "PENCERE", "Merdiven",
    "Aks", "Ölçü",       "Tesisat-Su", "Elektrik", "Zemin Kat", "Kolon",   "Şev-Kazı",
};

constexpr std::array<const char *, 4> BLOCKS = {"KAPI-90", "PENCERE-120", "Kolon 30x50", "Ağaç"};

constexpr std::array<const char *, 5> TEXTS = {
    "Kat Planı Ölçek 1/50", "ZEMİN KAT", "Islak Hacim", "Çatı Arası", "Giriş Holü",
};

// Writes one drawing and is then done: the random sequence, the handle counter and the byte count
// all run on from the constructor and are not reset.
class DrawingWriter {
public:
    DrawingWriter(std::uint64_t seed, const std::function<void(std::string_view)> &sink) : random_(seed), sink_(sink)
    {
        // A flush comes only after the pair that fills the chunk, so the extra 4096 bytes let that
        // pair run over without the buffer growing.
        buffer_.reserve(chunk + 4096);
    }

    void write(std::size_t target_bytes)
    {
        header();
        tables();
        blocks();
        section("ENTITIES");
        // Counts the bytes already handed over and those still waiting. The test falls between
        // entities, so the drawing passes the target by the rest of its last entity and the
        // closing pairs; a target smaller than the opening sections gives no entities.
        while (written_ + buffer_.size() < target_bytes)
            entity();
        pair(0, "ENDSEC");
        pair(0, "EOF");
        flush();
    }

private:
    static constexpr std::size_t chunk = 1 << 20;

    void pair(int code, std::string_view value)
    {
        // Codes are padded to three columns, 0 becoming two spaces and a 0 while 100 fills them.
        // Eight bytes hold a code of up to five digits with CR LF and the terminator.
        char text[8];
        const int length = std::snprintf(text, sizeof text, "%3d\r\n", code);
        buffer_.append(text, static_cast<std::size_t>(length));
        buffer_.append(value);
        buffer_.append("\r\n");
        // Tested only after a whole pair, so no piece from this writer ends inside one.
        if (buffer_.size() >= chunk)
            flush();
    }

    void number(int code, double value, int decimals)
    {
        char text[48];
        std::snprintf(text, sizeof text, "%.*f", decimals, value);
        pair(code, text);
    }

    // AutoCAD writes coordinates with up to sixteen significant digits and
    // at least one decimal; points drawn on a grid come out short.
    void coordinate(int code, double range)
    {
        // For a unit() between 0 and 1, a range of 50000 gives -15000 to 35000 and one of 30000
        // gives -9000 to 21000. These are the limits header() writes as $EXTMIN and $EXTMAX, so
        // the two have to change together.
        double value = (random_.unit() - 0.3) * range;
        // Cuts the value towards zero to a multiple of one half: 1234.7 doubles to 2469.4, is cut
        // to 2469 and becomes 1234.5.
        if (random_.below(3) == 0)
            value = static_cast<double>(static_cast<long long>(value * 2)) / 2;
        char text[48];
        std::snprintf(text, sizeof text, "%.16g", value);
        std::string_view written(text);
        // %.16g prints a whole number without a point, so 1234 gets ".0" added; a value with an
        // exponent already reads as a real number and is left as it is.
        if (written.find_first_of(".e") == std::string_view::npos)
            pair(code, std::string(written) + ".0");
        else
            pair(code, written);
    }

    void handle(int code = 5)
    {
        char text[24];
        // Handles are upper-case hexadecimal and count up through tables, blocks and entities
        // alike, which keeps them unique in the drawing.
        std::snprintf(text, sizeof text, "%llX", static_cast<unsigned long long>(next_handle_++));
        pair(code, text);
    }

    void entity_head(const char *type, const char *subclass)
    {
        pair(0, type);
        handle();
        pair(330, "1F");
        pair(100, "AcDbEntity");
        pair(8, LAYERS[random_.below(LAYERS.size())]);
        pair(100, subclass);
    }

    void entity()
    {
        // One roll picks the kind by cumulative limits, so each share is the difference between
        // neighbours: 80 is past 75 but below 85 and gives an INSERT, one of ten such values.
        const unsigned roll = random_.below(100);
        if (roll < 45)
            line();
        else if (roll < 75)
            polyline();
        else if (roll < 85)
            insert();
        else if (roll < 95)
            circle();
        else
            text();
    }

    void line()
    {
        entity_head("LINE", "AcDbLine");
        coordinate(10, 50000);
        coordinate(20, 30000);
        pair(30, "0.0");
        coordinate(11, 50000);
        coordinate(21, 30000);
        pair(31, "0.0");
    }

    void polyline()
    {
        // Between 2 and 10 vertices. This draw and the next come before entity_head() draws the
        // layer; swapping them would change every drawing made from the same seed.
        const unsigned vertices = 2 + random_.below(9);
        const bool bulges = random_.below(4) == 0;
        entity_head("LWPOLYLINE", "AcDbPolyline");
        pair(90, std::to_string(vertices));
        // Bit 1 marks the polyline closed and bit 128 sets the linetype generation, so two of the
        // four values are closed. The padding to six columns is part of the value.
        static constexpr std::array<const char *, 4> flags = {"     0", "     1", "   128", "   129"};
        pair(70, flags[random_.below(flags.size())]);
        pair(43, "0.0");
        for (unsigned i = 0; i < vertices; ++i) {
            coordinate(10, 50000);
            coordinate(20, 30000);
            // A bulge belongs to the vertex whose coordinates precede it, so it has to follow
            // codes 10 and 20. Without bulges the second draw is skipped.
            if (bulges && random_.below(2) == 0)
                number(42, random_.unit() - 0.5, 16);
        }
    }

    void insert()
    {
        entity_head("INSERT", "AcDbBlockReference");
        pair(2, BLOCKS[random_.below(BLOCKS.size())]);
        coordinate(10, 50000);
        coordinate(20, 30000);
        pair(30, "0.0");
        // Half of the inserts carry no code 50, which a DXF reader takes as a rotation of 0.
        if (random_.below(2) == 0)
            number(50, random_.below(360), 1);
    }

    void circle()
    {
        entity_head("CIRCLE", "AcDbCircle");
        coordinate(10, 50000);
        coordinate(20, 30000);
        pair(30, "0.0");
        number(40, random_.unit() * 500, 14);
    }

    void text()
    {
        entity_head("TEXT", "AcDbText");
        coordinate(10, 50000);
        coordinate(20, 30000);
        pair(30, "0.0");
        pair(40, "250.0");
        pair(1, TEXTS[random_.below(TEXTS.size())]);
        // The subclass marker appears a second time because a TEXT entity has two AcDbText parts
        // in DXF.
        pair(100, "AcDbText");
    }

    void section(const char *name)
    {
        pair(0, "SECTION");
        pair(2, name);
    }

    void header()
    {
        section("HEADER");
        pair(9, "$ACADVER");
        pair(1, "AC1027");
        pair(9, "$DWGCODEPAGE");
        pair(3, "ANSI_1254");
        pair(9, "$INSBASE");
        pair(10, "0.0");
        pair(20, "0.0");
        pair(30, "0.0");
        pair(9, "$EXTMIN");
        pair(10, "-15000.0");
        pair(20, "-9000.0");
        pair(30, "0.0");
        pair(9, "$EXTMAX");
        pair(10, "35000.0");
        pair(20, "21000.0");
        pair(30, "0.0");
        pair(9, "$INSUNITS");
        pair(70, "     6");
        pair(9, "$HANDSEED");
        pair(5, "FFFFFFF");
        pair(0, "ENDSEC");
    }

    void tables()
    {
        section("TABLES");
        pair(0, "TABLE");
        pair(2, "LAYER");
        handle();
        pair(330, "0");
        pair(100, "AcDbSymbolTable");
        pair(70, std::to_string(LAYERS.size()));
        for (const char *layer : LAYERS) {
            pair(0, "LAYER");
            handle();
            pair(330, "2");
            pair(100, "AcDbSymbolTableRecord");
            pair(100, "AcDbLayerTableRecord");
            pair(2, layer);
            pair(70, "     0");
            pair(62, "     7");
            pair(6, "Continuous");
        }
        pair(0, "ENDTAB");
        pair(0, "ENDSEC");
    }

    void blocks()
    {
        section("BLOCKS");
        for (const char *name : BLOCKS) {
            pair(0, "BLOCK");
            handle();
            pair(330, "1F");
            pair(100, "AcDbEntity");
            pair(8, "0");
            pair(100, "AcDbBlockBegin");
            pair(2, name);
            pair(70, "     0");
            pair(10, "0.0");
            pair(20, "0.0");
            pair(30, "0.0");
            pair(3, name);
            pair(1, "");
            // These lines draw from the same random sequence as the entities, so a change to the
            // blocks also shifts everything written after them.
            for (int i = 0; i < 4; ++i)
                line();
            pair(0, "ENDBLK");
            handle();
            pair(330, "1F");
            pair(100, "AcDbEntity");
            pair(8, "0");
            pair(100, "AcDbBlockEnd");
        }
        pair(0, "ENDSEC");
    }

    void flush()
    {
        // The sink sees the buffer itself, which is cleared right after the call.
        sink_(buffer_);
        written_ += buffer_.size();
        buffer_.clear();
    }

    SeededRandom random_;
    // Kept as a reference, so the caller's function has to outlive the writer; generate_drawing()
    // uses the writer within a single expression.
    const std::function<void(std::string_view)> &sink_;
    std::string buffer_;
    std::size_t written_ = 0;
    std::uint64_t next_handle_ = 0x30;
};

} // namespace

void generate_drawing(std::size_t target_bytes, std::uint64_t seed, const std::function<void(std::string_view)> &sink)
{
    DrawingWriter(seed, sink).write(target_bytes);
}

std::string generate_drawing(std::size_t target_bytes, std::uint64_t seed)
{
    std::string drawing;
    // The extra mebibyte leaves room for what is written past the target, so that the string need
    // not grow and copy itself at the end.
    drawing.reserve(target_bytes + (1 << 20));
    generate_drawing(target_bytes, seed, [&drawing](std::string_view piece) { drawing.append(piece); });
    return drawing;
}

void generate_bare_lines(std::size_t target_bytes, const std::function<void(std::string_view)> &sink)
{
    std::string chunk;
    // Seven bytes 65536 times make a chunk of 458752 bytes. Only whole chunks are sent, so a
    // target of 1000000 gives three of them, 1376256 bytes.
    for (int i = 0; i < 1 << 16; ++i)
        chunk += "0\nLINE\n";
    for (std::size_t written = 0; written < target_bytes; written += chunk.size())
        sink(chunk);
}

void generate_many_layers(std::size_t layers, const std::function<void(std::string_view)> &sink)
{
    std::string chunk;
    for (std::size_t i = 0; i < layers; ++i) {
        char text[64];
        const int length = std::snprintf(text, sizeof text, "  0\r\nINSERT\r\n  8\r\nK%07zu\r\n", i);
        chunk.append(text, static_cast<std::size_t>(length));
        // The last layer also sends whatever is left, so no flush is needed after the loop; with
        // zero layers the sink is not called.
        if (chunk.size() >= (1 << 20) || i + 1 == layers) {
            sink(chunk);
            chunk.clear();
        }
    }
}

namespace {

// Hands `chunk` to the sink once it holds a mebibyte or more.
void flush_when_full(std::string &chunk, const std::function<void(std::string_view)> &sink)
{
    if (chunk.size() >= (std::size_t{1} << 20)) {
        sink(chunk);
        chunk.clear();
    }
}

// The vertices of a polyline, with coordinates of a surveyed plan.
void append_vertices(std::string &chunk, std::size_t vertices, std::size_t shift,
                     const std::function<void(std::string_view)> &sink)
{
    for (std::size_t v = 0; v < vertices; ++v) {
        char text[96];
        // The x offset starts again after 100000 vertices and the y offset after 997, while the
        // shift moves each contour one unit along x. Vertex 1000 with a shift of 2 lies at
        // 500252.000 and 4500001.500.
        const int length = std::snprintf(text, sizeof text, "10\n%.3f\n20\n%.3f\n",
                                         500000.0 + static_cast<double>(v % 100000) * 0.25 + static_cast<double>(shift),
                                         4500000.0 + static_cast<double>(v % 997) * 0.5);
        chunk.append(text, static_cast<std::size_t>(length));
        flush_when_full(chunk, sink);
    }
}

const char *const ENTITIES_START = "0\nSECTION\n2\nENTITIES\n";
const char *const ENTITIES_END = "0\nENDSEC\n0\nEOF\n";
// Runs from (0, 0) to (3, 4), so its length is exactly 5.
const char *const WALL = "0\nLINE\n8\nDuvar\n10\n0\n20\n0\n11\n3\n21\n4\n";

// `bytes` bytes of `c`, a mebibyte at a time.
void repeat(char c, std::size_t bytes, const std::function<void(std::string_view)> &sink)
{
    const std::string block(std::size_t{1} << 20, c);
    for (; bytes >= block.size(); bytes -= block.size())
        sink(block);
    // Sends the remainder, which is an empty piece when the count is a multiple of a mebibyte.
    sink(std::string_view(block).substr(0, bytes));
}

} // namespace

void generate_long_polyline(std::size_t vertices, const std::function<void(std::string_view)> &sink)
{
    generate_contours(1, vertices, sink);
}

void generate_contours(std::size_t count, std::size_t vertices, const std::function<void(std::string_view)> &sink)
{
    std::string chunk = ENTITIES_START;
    for (std::size_t c = 0; c < count; ++c) {
        // The number is added to the layer name only when there are several contours: a single one
        // lies on Kontur, two lie on Kontur0 and Kontur1.
        chunk += "0\nLWPOLYLINE\n8\nKontur" + (count > 1 ? std::to_string(c) : std::string()) + "\n90\n"
            + std::to_string(vertices) + "\n70\n1\n";
        append_vertices(chunk, vertices, c, sink);
    }
    chunk += ENTITIES_END;
    sink(chunk);
}

void generate_long_comment(std::size_t bytes, const std::function<void(std::string_view)> &sink)
{
    sink("999\n");
    repeat('x', bytes, sink);
    sink(std::string("\n") + ENTITIES_START + WALL + ENTITIES_END);
}

void generate_long_layer_name(std::size_t bytes, const std::function<void(std::string_view)> &sink)
{
    sink(std::string(ENTITIES_START) + "0\nLINE\n8\n");
    repeat('K', bytes, sink);
    // Completes the entity begun before the long name with the same 3 by 4 line as the wall after
    // it, so both layers measure 5.
    sink(std::string("\n10\n0\n20\n0\n11\n3\n21\n4\n") + WALL + ENTITIES_END);
}

void generate_separated_lines(std::size_t target_bytes, std::string_view separator,
                              const std::function<void(std::string_view)> &sink)
{
    std::string line;
    // Codes and values alternate, and each is followed by the separator, the last one too, so that
    // copies can be joined directly.
    for (const char *text : {"0", "LINE", "8", "Duvar", "10", "0", "20", "0", "11", "3", "21", "4"})
        line += std::string(text) + std::string(separator);
    std::string chunk;
    for (std::size_t written = 0; written < target_bytes; written += line.size()) {
        chunk += line;
        flush_when_full(chunk, sink);
    }
    sink(chunk);
}

void generate_tiny_lines(std::size_t count, const std::function<void(std::string_view)> &sink)
{
    std::string chunk = ENTITIES_START;
    for (std::size_t i = 0; i < count; ++i) {
        char text[96];
        const int length = std::snprintf(text, sizeof text, "0\nLINE\n8\n%c\n10\n%zu\n20\n0\n11\n%zu\n21\n0\n",
                                         "ABC"[i % 3], i % 100, i % 100 + 1);
        chunk.append(text, static_cast<std::size_t>(length));
        flush_when_full(chunk, sink);
    }
    chunk += ENTITIES_END;
    sink(chunk);
}

// The result is stored only on success, so a caller's default survives a false return. "200M"
// gives 200 times 1048576, which is 209715200.
bool parse_size(std::string_view text, std::size_t &size)
{
    if (text.empty())
        return false;
    std::size_t scale = 1;
    switch (text.back()) {
    case 'K':
    case 'k':
        scale = std::size_t{1} << 10;
        break;
    case 'M':
    case 'm':
        scale = std::size_t{1} << 20;
        break;
    case 'G':
    case 'g':
        scale = std::size_t{1} << 30;
        break;
    default:
        break;
    }
    if (scale != 1)
        text.remove_suffix(1);
    // Tested again because a suffix alone, such as "M", leaves no digits.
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
