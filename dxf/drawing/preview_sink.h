#pragma once

#include "dxf/drawing/drawing_geometry.h"
#include "dxf/layer_totals.h"
#include "dxf/take_off_options.h"
#include "dxf/take_off_sink.h"

#include <QString>

#include <cstddef>
#include <string_view>
#include <vector>

// The take-off with its picture: the layer totals, and the geometry they
// were measured from.
struct DrawingTakeOff {
    LayerTotals totals;
    // Every geometry layer is a layer of the totals, in the same order.
    DrawingGeometry geometry;
};

// dxf_read() that also keeps the geometry. The totals are those of
// dxf_read(), bit for bit. Throws FileError as dxf_read() does.
DrawingTakeOff dxf_read_drawing(const QString &path, const TakeOffOptions &options = {});

// dxf_measure() and dxf_measure_buffered() that also keep the geometry.
DrawingTakeOff dxf_measure_drawing(std::string_view bytes);
DrawingTakeOff dxf_measure_drawing_buffered(std::string_view bytes, const TakeOffOptions &options);

// The sink of the take-off with its picture (see take_off_sink.h for what a
// sink is). The totals are added up by a TakeOffSink, call for call, so
// they come out as the take-off's own. The geometry keeps what was
// measured, on the layer it was counted on: the segments of every LINE
// whose length was added (one with all four end point codes) and of every
// LWPOLYLINE of two vertices or more, closed ones as filled outlines (their
// area was added), and a marker at every INSERT. Each counted entity gives
// its layer a place in the geometry, drawn or not, so the geometry's layers
// are the totals' layers. The LAYER table's colour numbers colour the
// layers.
class PreviewSink {
public:
    static constexpr bool wants_geometry = true;

    PreviewSink() = default;
    static PreviewSink for_piece();

    void line(std::string_view layer, const Contribution &c, const LineGeometry &g)
    {
        totals_.line(layer, c, g);
        const std::size_t index = layer_of(layer);
        if (g.complete)
            geometry_.add_line(index, g.start.x, g.start.y, g.end.x, g.end.y);
    }

    void polyline(std::string_view layer, const Contribution &c, const PolylineGeometry &g)
    {
        totals_.polyline(layer, c, g);
        const std::size_t index = layer_of(layer);
        geometry_.add_polyline(index, g.vertices, g.closed);
    }

    void insert(std::string_view layer, const Contribution &c, const InsertGeometry &g)
    {
        totals_.insert(layer, c, g);
        geometry_.add_insert(layer_of(layer), g.at.x, g.at.y);
    }

    void layer_entry(const LayerTableEntry &entry);
    void curve(std::string_view layer, Curve kind, std::int64_t count) { totals_.curve(layer, kind, count); }
    void units(std::int64_t insunits) { totals_.units(insunits); }
    void drawing_version(std::string_view) {}
    void code_page(std::string_view) {}

    void merge(PreviewSink &&later);

    // About the memory a sink for a piece holds, in bytes.
    std::size_t footprint() const { return totals_.footprint() + geometry_.primitive_bytes(); }

    // The result, once the last piece is merged: the pieces' geometry is
    // joined on several threads.
    DrawingTakeOff take_result();

private:
    std::size_t layer_of(std::string_view name)
    {
        return layers_.number_of(name, [this](std::string_view layer) { return geometry_.layer_index(layer); });
    }

    static bool many_layers(const DrawingGeometry &piece);
    void keep(DrawingGeometry &&piece);

    TakeOffSink totals_;
    // The geometry of the entities handed to this sink since its last
    // merge; the geometry before them, of its own and of the pieces merged,
    // in file order. Merging moves geometry, joining it comes at the end.
    DrawingGeometry geometry_;
    std::vector<DrawingGeometry> earlier_;
    bool folding_ = false;   // earlier_ is one geometry, appended to as pieces come
    bool in_pieces_ = false; // pieces were merged, measured on threads of their own
    NameCache layers_;       // geometry_'s layer numbers
};
