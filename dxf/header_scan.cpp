/*
 * Runs the take-off's pair interpreter over the start of a drawing with a sink that keeps two
 * header strings, then picks the name decoder from them. The text is first copied between runs of
 * zero bytes, so that reads just outside it stay inside the buffer.
 */
#include "dxf/header_scan.h"

#include "dxf/pair_interpreter.h"

#include <cstdint>

namespace dxf {

namespace {

// Keeps the header variables' values and nothing of the entities.
class HeaderSink {
public:
    static constexpr bool wants_geometry = false;

    static HeaderSink for_piece() { return {}; }
    void line(std::string_view, const Contribution &, const LineGeometry &) {}
    void polyline(std::string_view, const Contribution &, const PolylineGeometry &) {}
    void insert(std::string_view, const Contribution &, const InsertGeometry &) {}
    void layer_entry(const LayerTableEntry &) {}
    void curve(std::string_view, Curve, std::int64_t) {}
    void units(std::int64_t) {}
    void drawing_version(std::string_view acadver) { header.acadver.assign(acadver); }
    void code_page(std::string_view dwgcodepage) { header.dwgcodepage.assign(dwgcodepage); }
    void merge(HeaderSink &&) {}

    HeaderText header;
};

// The bytes around a text that the interpreter may read.
constexpr std::size_t PADDING = 64;

} // namespace

HeaderText scan_header(std::string_view head, bool whole)
{
    std::string padded(PADDING, '\0');
    padded.append(head.substr(0, whole ? head.size() : last_cut(head)));
    // Taken before the trailing padding goes in: 100 bytes of text give 164 - 64 = 100, where a
    // later count would give 164.
    const std::size_t size = padded.size() - PADDING;
    padded.append(PADDING, '\0');
    HeaderSink sink;
    PairInterpreter<HeaderSink> reader(sink);
    // The views are made after the last append, which may move the buffer and leave earlier views
    // dangling.
    reader.read_text(std::string_view(padded).substr(PADDING, size), padded);
    reader.finish_entity();
    return std::move(sink.header);
}

std::optional<NameDecoder> name_decoder_of(std::string_view head, bool whole)
{
    const HeaderText header = scan_header(head, whole);
    return NameDecoder::for_drawing(header.acadver, header.dwgcodepage);
}

} // namespace dxf
