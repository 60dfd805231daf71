#pragma once

#include "dxf/block_source.h"
#include "dxf/drawing_notes.h"
#include "dxf/parallel_take_off.h"
#include "dxf/drawing/preview_sink.h"
#include "dxf/take_off_options.h"
#include "dxf/take_off_sink.h"
#include "tests/dxf/drawing_builders.h"

#include <QString>

#include <algorithm>
#include <cstdint>
#include <memory>
#include <random>
#include <string>
#include <string_view>
#include <tuple>
#include <vector>

// Sinks that record what the pair interpreter hands them, and the checks
// of the take-off that go through them: each entity's contribution and
// geometry, and the preview's geometry, against the totals.

// A sink that records every counted entity with its contribution and, when
// it wants geometry, what it was measured from.
template <bool geometry> class RecordingSink {
public:
    static constexpr bool wants_geometry = geometry;

    struct Entity {
        std::string layer;
        Contribution contribution;
        char type = ' ';           // L, P or I
        std::vector<Point> points; // a complete LINE's two, an LWPOLYLINE's, an INSERT's one
        bool closed = false;
    };

    static RecordingSink for_piece() { return {}; }

    void line(std::string_view layer, const Contribution &c, const LineGeometry &g)
    {
        record(layer, c, 'L').points = g.complete ? std::vector<Point>{g.start, g.end} : std::vector<Point>{};
    }
    void polyline(std::string_view layer, const Contribution &c, const PolylineGeometry &g)
    {
        Entity &entity = record(layer, c, 'P');
        entity.points.assign(g.vertices.begin(), g.vertices.end());
        entity.closed = g.closed;
    }
    void insert(std::string_view layer, const Contribution &c, const InsertGeometry &g)
    {
        record(layer, c, 'I').points = {g.at};
    }
    void layer_entry(const LayerTableEntry &entry)
    {
        layers.push_back({std::string(entry.name), entry.has_colour, entry.colour});
    }
    void curve(std::string_view layer, Curve kind, std::int64_t count)
    {
        curves.emplace_back(std::string(layer), kind, count);
    }
    void units(std::int64_t value) { insunits.push_back(value); }
    void drawing_version(std::string_view) {}
    void code_page(std::string_view) {}
    void merge(RecordingSink &&later)
    {
        entities.insert(entities.end(), later.entities.begin(), later.entities.end());
        layers.insert(layers.end(), later.layers.begin(), later.layers.end());
        curves.insert(curves.end(), later.curves.begin(), later.curves.end());
        insunits.insert(insunits.end(), later.insunits.begin(), later.insunits.end());
    }

    std::vector<Entity> entities;
    std::vector<std::tuple<std::string, bool, std::int64_t>> layers;
    std::vector<std::tuple<std::string, Curve, std::int64_t>> curves;
    std::vector<std::int64_t> insunits;

private:
    Entity &record(std::string_view layer, const Contribution &c, char type)
    {
        return entities.emplace_back(Entity{std::string(layer), c, type, {}, false});
    }
};

// Adds a recorded entity's contribution to its layer's sums, by plain
// addition; a layer met first goes last.
template <class Entity> void add_contribution(Entries &entries, const Entity &entity)
{
    auto found = std::find_if(entries.begin(), entries.end(),
                              [&](const ReferenceEntry &entry) { return entry.name == entity.layer; });
    if (found == entries.end())
        found = entries.insert(entries.end(), ReferenceEntry{entity.layer});
    found->uzunluk += entity.contribution.length;
    found->alan += entity.contribution.area;
    found->adet += entity.contribution.count;
}

// The contributions added up per layer in file order.
template <class Sink> Entries summed(const Sink &sink)
{
    Entries entries;
    for (const auto &entity : sink.entities)
        add_contribution(entries, entity);
    return entries;
}

template <class Sink> Sink recorded(std::string_view bytes, std::size_t buffer_bytes, std::size_t pieces)
{
    const std::unique_ptr<dxf::ByteReader> reader = dxf::memory_reader(bytes);
    TakeOffOptions options;
    options.buffer_bytes = buffer_bytes;
    options.pieces = pieces;
    return dxf::take_off<Sink>(*reader, options);
}

// Each entity's geometry gives its contribution again, bit for bit.
bool geometry_gives_contributions(const RecordingSink<true> &sink, QString &problem);

// The preview's totals are the take-off's, bit for bit; its geometry holds
// exactly the counted entities, on their layers, in file order, and their
// contributions summed per layer give the totals; the layers are the
// totals' layers in their order, coloured by the LAYER table.
void check_preview(const DrawingTakeOff &preview, const RecordingSink<true> &recording, const Entries &expected);

// The sinks' contributions summed per layer give the totals, with and
// without geometry, in one pass and in pieces; the geometry gives the
// contributions again.
void check_contributions(const std::string &input, std::mt19937_64 &random);
