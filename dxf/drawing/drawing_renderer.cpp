#include "dxf/drawing/drawing_renderer.h"

#include "dxf/drawing/drawing_index.h"
#include "dxf/drawing/layer_colour.h"
#include "dxf/thread_team.h"

#include <QPainter>
#include <QRect>

#include <algorithm>
#include <array>
#include <atomic>
#include <cmath>
#include <limits>
#include <new>
#include <numeric>

namespace {

constexpr QRgb BACKGROUND = 0xff111827;
constexpr float FULL_FILL_ALPHA = 0.2F;
constexpr float DIMMED_FILL_ALPHA = 0.06F;
// How much of its colour a dimmed layer's line keeps over the background.
constexpr double DIMMED_LINE_WEIGHT = 0.3;
// Below this transmittance further fills change a pixel by less than half
// a step of eight bits, so the pixel is left alone.
constexpr float SATURATED = 1.0F / 512;
constexpr double FIT_MARGIN = 0.04;
constexpr double MARKER_RADIUS = 3.0;
// How many primitives a band draws between two looks at whether the picture
// is still wanted.
constexpr std::size_t CANCEL_STRIDE = 4096;

struct LayerPaint {
    QRgb line = 0;
    std::array<float, 3> fill{}; // the fill's colour times its opacity
    float keep = 1.0F;           // 1 - opacity
};

// Everything a band needs to draw: the mapping of geometry points to
// pixels and each layer's paint.
struct Frame {
    int width = 0;
    int height = 0;
    double scale = 1.0;
    DrawingViewport view; // in the picture's pixels
    std::vector<LayerPaint> paints;
    std::vector<std::size_t> order;            // the parts, those of dimmed layers first
    const DrawingGeometry *geometry = nullptr; // drawn, for the layer of each part
    std::vector<QPoint> ring;                  // the marker's pixels around its centre
    double ring_reach = 0.0;                   // how far they reach from it
    const std::atomic<bool> *cancel = nullptr; // the picture is no longer wanted once true
    const DrawingIndex *index = nullptr;       // where the primitives lie, if known

    bool cancelled() const { return cancel && cancel->load(std::memory_order_relaxed); }

    // Where the points of a part go: pixel x = x * scale + offset.x(), y =
    // offset.y() - y * scale.
    QPointF offset_of(const LayerGeometry &layer) const
    {
        return {(layer.origin_x - view.centre_x) * scale + width / 2.0,
                (view.centre_y - layer.origin_y) * scale + height / 2.0};
    }
};

QRgb mixed(Rgb colour, double weight)
{
    const auto mix = [weight](int value, int background) {
        return static_cast<int>(std::lround(background + (value - background) * weight));
    };
    return qRgb(mix(colour.red, qRed(BACKGROUND)), mix(colour.green, qGreen(BACKGROUND)),
                mix(colour.blue, qBlue(BACKGROUND)));
}

bool any_selected(const LayerSelection &selected)
{
    return std::find(selected.begin(), selected.end(), true) != selected.end();
}

std::vector<QPoint> ring_of(double radius)
{
    std::vector<QPoint> ring;
    const int reach = static_cast<int>(std::ceil(radius));
    for (int dy = -reach; dy <= reach; ++dy) {
        for (int dx = -reach; dx <= reach; ++dx) {
            const double distance = std::hypot(dx, dy);
            if (distance >= radius - 0.5 && distance < radius + 0.5)
                ring.emplace_back(dx, dy);
        }
    }
    return ring;
}

Frame make_frame(const DrawingGeometry &geometry, const DrawingViewport &view, QSize size,
                 const LayerSelection &selected, double pixel_ratio)
{
    Frame frame;
    frame.width = size.width();
    frame.height = size.height();
    frame.scale = view.scale;
    frame.view = view;
    frame.ring = ring_of(MARKER_RADIUS * pixel_ratio);
    frame.ring_reach = MARKER_RADIUS * pixel_ratio + 2;
    frame.index = geometry.index();

    const bool selection = any_selected(selected);
    const std::vector<std::string> &names = geometry.layer_names();
    std::vector<std::size_t> full;
    for (std::size_t i = 0; i < names.size(); ++i) {
        const LayerColour colour = layer_colour(i, geometry.layer_colour(names[i]));
        const bool in_full = selection ? i < selected.size() && selected[i] : !colour.off;
        const float alpha = in_full ? FULL_FILL_ALPHA : DIMMED_FILL_ALPHA;
        LayerPaint paint;
        paint.line = mixed(colour.rgb, in_full ? 1.0 : DIMMED_LINE_WEIGHT);
        paint.fill = {colour.rgb.red * alpha, colour.rgb.green * alpha, colour.rgb.blue * alpha};
        paint.keep = 1.0F - alpha;
        frame.paints.push_back(paint);
        (in_full ? full : frame.order).push_back(i);
    }
    frame.order.insert(frame.order.end(), full.begin(), full.end());
    frame.geometry = &geometry;
    // Each layer's far parts drawn with it, right after its own.
    if (!geometry.far_parts().empty()) {
        std::vector<std::size_t> parts;
        parts.reserve(geometry.part_count());
        for (std::size_t layer : frame.order) {
            const std::vector<std::size_t> of_layer = geometry.parts_of(layer);
            parts.insert(parts.end(), of_layer.begin(), of_layer.end());
        }
        frame.order = std::move(parts);
    }
    return frame;
}

// A value of at most a few thousand in 32.32 fixed point, rounded.
std::int64_t fixed_point(double value) { return static_cast<std::int64_t>(std::floor(value * 4294967296.0 + 0.5)); }

struct PixelPoint {
    double x = 0.0;
    double y = 0.0;
};

// The rows [first_row, end_row) of the picture, drawn by one thread. Bands
// share the picture's buffers and write only their own rows. The fills are
// blended first; the lines and markers then only mark their pixels with
// their layer, and a last pass gives every pixel its colour.
class Band {
public:
    Band(const Frame &frame, int first_row, int end_row, QRgb *pixels, std::uint32_t *ids, float *fill,
         std::int32_t *next)
        : frame_(frame), width_(frame.width), first_row_(first_row), end_row_(end_row), pixels_(pixels), ids_(ids),
          fill_(fill), next_(next)
    {
    }

    void draw(const DrawingGeometry &geometry)
    {
        std::fill(ids_ + first_pixel(), ids_ + end_pixel(), 0U);
        const bool fills = fill_ != nullptr;
        if (fills)
            draw_fills(geometry);
        for (std::size_t part : frame_.order) {
            if (frame_.cancelled())
                return;
            draw_lines(geometry.part(part), part);
        }
        for (std::size_t part : frame_.order) {
            if (frame_.cancelled())
                return;
            draw_markers(geometry.part(part), part);
        }
        colour_pixels(fills);
    }

private:
    std::size_t first_pixel() const { return static_cast<std::size_t>(first_row_) * static_cast<std::size_t>(width_); }
    std::size_t end_pixel() const { return static_cast<std::size_t>(end_row_) * static_cast<std::size_t>(width_); }

    void colour_pixels(bool fills)
    {
        const float background[3] = {static_cast<float>(qRed(BACKGROUND)), static_cast<float>(qGreen(BACKGROUND)),
                                     static_cast<float>(qBlue(BACKGROUND))};
        for (std::size_t i = first_pixel(), end = end_pixel(); i < end; ++i) {
            if (const std::uint32_t id = ids_[i]) {
                pixels_[i] = frame_.paints[id - 1].line;
            } else if (fills) {
                const float *cell = fill_ + 4 * i;
                const auto channel = [&](int c) {
                    return static_cast<int>(std::min(255.0F, cell[c] + cell[3] * background[c]) + 0.5F);
                };
                pixels_[i] = qRgb(channel(0), channel(1), channel(2));
            } else {
                pixels_[i] = BACKGROUND;
            }
        }
    }

    void draw_fills(const DrawingGeometry &geometry)
    {
        for (std::size_t i = first_pixel(), end = end_pixel(); i < end; ++i) {
            float *cell = fill_ + 4 * i;
            cell[0] = cell[1] = cell[2] = 0.0F;
            cell[3] = 1.0F;
        }
        for (int row = first_row_; row < end_row_; ++row) {
            std::int32_t *next = next_row(row);
            std::iota(next, next + width_ + 1, 0);
        }
        // The last fill is the topmost: going from it downwards, a pixel
        // whose earlier fills could no longer be seen is skipped.
        // Within a layer the fills blend alike in any order.
        for (auto part = frame_.order.rbegin(); part != frame_.order.rend(); ++part) {
            use_part(geometry.part(*part));
            const VertexRuns &runs = geometry.part(*part).closed_polylines;
            const LayerPaint &paint = frame_.paints[frame_.geometry->layer_of_part(*part)];
            if (!visit_near(*part, PrimitiveList::closed_polylines, runs.size(), 0.0,
                            [&](std::size_t run) { fill_polygon(runs.run(run), paint); }))
                return;
        }
    }

    // Whether all of `box` lies so far outside the band's rows (or the
    // picture's columns) that nothing within `reach` pixels of it is drawn
    // there. The box's corners map to pixels as its primitives' points do,
    // so this holds for every primitive inside it.
    bool outside(const IndexBox &box, double reach) const
    {
        return y(box.min_y) < first_row_ - reach || y(box.max_y) >= end_row_ + reach || x(box.max_x) < -reach
            || x(box.min_x) >= width_ + reach;
    }

    // Calls visit(i) for the primitives of a part's list that may reach
    // the band: with the list's index those of the groups near the band,
    // else every one in order. False once the picture is no longer wanted.
    template <class Visit>
    bool visit_near(std::size_t part, PrimitiveList list, std::size_t count, double reach, const Visit &visit) const
    {
        const ListIndex *index = frame_.index ? frame_.index->find(part, list) : nullptr;
        if (!index) {
            for (std::size_t i = 0; i < count; ++i) {
                if (i % CANCEL_STRIDE == CANCEL_STRIDE - 1 && frame_.cancelled())
                    return false;
                visit(i);
            }
            return true;
        }
        const std::size_t groups = index->groups.size();
        for (std::size_t cluster = 0; cluster < index->clusters.size(); ++cluster) {
            if (outside(index->clusters[cluster], reach))
                continue;
            if (frame_.cancelled())
                return false;
            const std::size_t first_group = cluster * DrawingIndex::CLUSTER;
            for (std::size_t group = first_group; group < std::min(groups, first_group + DrawingIndex::CLUSTER);
                 ++group) {
                if (outside(index->groups[group], reach))
                    continue;
                const std::size_t first = group * DrawingIndex::GROUP;
                for (std::size_t k = first, end = std::min(count, first + DrawingIndex::GROUP); k < end; ++k)
                    visit(index->order[k]);
            }
        }
        return true;
    }

    std::int32_t *next_row(int row) const
    {
        return next_ + static_cast<std::size_t>(row) * static_cast<std::size_t>(width_ + 1);
    }

    // The first pixel from `x` on that fills still change.
    static std::int32_t unsaturated(std::int32_t *next, std::int32_t x)
    {
        while (next[x] != x) {
            next[x] = next[next[x]];
            x = next[x];
        }
        return x;
    }

    // The column range [first, end) whose pixel centres lie in [from, to].
    std::pair<int, int> columns(double from, double to) const
    {
        const double low = std::clamp(from, -1.0, width_ + 1.0);
        const double high = std::clamp(to, -1.0, width_ + 1.0);
        return {std::max(0, static_cast<int>(std::ceil(low - 0.5))),
                std::min(width_, static_cast<int>(std::floor(high - 0.5)) + 1)};
    }

    void fill_polygon(std::span<const DrawingPoint> run, const LayerPaint &paint)
    {
        double min_x = std::numeric_limits<double>::max(), max_x = -min_x;
        double min_y = min_x, max_y = -min_x;
        for (DrawingPoint point : run) {
            const PixelPoint corner = point_of(point);
            min_x = std::min(min_x, corner.x);
            max_x = std::max(max_x, corner.x);
            min_y = std::min(min_y, corner.y);
            max_y = std::max(max_y, corner.y);
        }
        if (max_y < first_row_ || min_y >= end_row_ || max_x < 0 || min_x >= width_)
            return;
        // Rows whose centres lie inside [min_y, max_y).
        const int top = std::max(first_row_, row_at_or_below(min_y));
        const int bottom = std::min(end_row_, row_at_or_below(max_y));
        const auto [left, right] = columns(min_x, max_x);
        edges_.clear();
        for (std::size_t i = 0, j = run.size() - 1; i < run.size(); j = i++) {
            const PixelPoint a = point_of(run[j]);
            const PixelPoint b = point_of(run[i]);
            if (a.y == b.y)
                continue;
            const PixelPoint upper = a.y < b.y ? a : b;
            const PixelPoint lower = a.y < b.y ? b : a;
            edges_.push_back({row_at_or_below(upper.y), row_at_or_below(lower.y), upper.x, upper.y,
                              (lower.x - upper.x) / (lower.y - upper.y)});
        }
        for (int row = top; row < bottom; ++row) {
            std::int32_t *next = next_row(row);
            if (unsaturated(next, left) < right)
                fill_row(row, next, paint);
        }
    }

    // The first row whose centre lies at or below `y`, within a row of the band.
    int row_at_or_below(double y) const
    {
        return static_cast<int>(std::ceil(std::clamp(y, first_row_ - 1.0, end_row_ + 1.0) - 0.5));
    }

    // Fills the row's spans between the polygon's edges, even-odd.
    void fill_row(int row, std::int32_t *next, const LayerPaint &paint)
    {
        const double centre = row + 0.5;
        crossings_.clear();
        for (const Edge &edge : edges_) {
            if (row < edge.first_row || row >= edge.end_row)
                continue;
            const double x = edge.x + (centre - edge.y) * edge.slope;
            // Kept in order as they come: a row crosses few edges.
            std::size_t at = crossings_.size();
            crossings_.push_back(x);
            for (; at > 0 && crossings_[at - 1] > x; --at)
                crossings_[at] = crossings_[at - 1];
            crossings_[at] = x;
        }
        float *cells = fill_ + 4 * static_cast<std::size_t>(row) * static_cast<std::size_t>(width_);
        for (std::size_t k = 0; k + 1 < crossings_.size(); k += 2) {
            const auto [first, end] = columns(crossings_[k], crossings_[k + 1]);
            // A span wholly beside the picture starts past the row's last
            // column, where `next` holds the next row (another band's).
            if (first >= end)
                continue;
            for (std::int32_t x = unsaturated(next, first); x < end; x = unsaturated(next, x + 1)) {
                float *cell = cells + 4 * static_cast<std::size_t>(x);
                cell[0] += cell[3] * paint.fill[0];
                cell[1] += cell[3] * paint.fill[1];
                cell[2] += cell[3] * paint.fill[2];
                cell[3] *= paint.keep;
                if (cell[3] < SATURATED)
                    next[x] = x + 1;
            }
        }
    }

    // Every line of a layer marks its pixels with the same layer, so the
    // order they are drawn in doesn't change the picture.
    void draw_lines(const LayerGeometry &layer, std::size_t part)
    {
        use_part(layer);
        const std::uint32_t id = id_of(part);
        const bool whole = visit_near(part, PrimitiveList::segments, layer.segments.size(), 0.0, [&](std::size_t i) {
            draw_line(point_of(layer.segments[i].start), point_of(layer.segments[i].end), id);
        });
        if (whole && draw_runs(part, PrimitiveList::open_polylines, layer.open_polylines, false, id))
            draw_runs(part, PrimitiveList::closed_polylines, layer.closed_polylines, true, id);
    }

    // What a pixel of the part's layer is marked with.
    std::uint32_t id_of(std::size_t part) const
    {
        return static_cast<std::uint32_t>(frame_.geometry->layer_of_part(part) + 1);
    }

    bool draw_runs(std::size_t part, PrimitiveList list, const VertexRuns &runs, bool closed, std::uint32_t id)
    {
        return visit_near(part, list, runs.size(), 0.0, [&](std::size_t i) {
            const std::span<const DrawingPoint> run = runs.run(i);
            PixelPoint previous = point_of(run.front());
            for (std::size_t k = 1; k < run.size(); ++k) {
                const PixelPoint point = point_of(run[k]);
                draw_line(previous, point, id);
                previous = point;
            }
            if (closed)
                draw_line(previous, point_of(run.front()), id);
        });
    }

    // The part whose points are drawn next.
    void use_part(const LayerGeometry &layer)
    {
        const QPointF offset = frame_.offset_of(layer);
        offset_x_ = offset.x();
        offset_y_ = offset.y();
    }
    double x(float x) const { return x * frame_.scale + offset_x_; }
    double y(float y) const { return offset_y_ - y * frame_.scale; }
    PixelPoint point_of(DrawingPoint point) const { return {x(point.x), y(point.y)}; }

    void mark(int x, int row, std::uint32_t id)
    {
        ids_[static_cast<std::size_t>(row) * static_cast<std::size_t>(width_) + static_cast<std::size_t>(x)] = id;
    }

    // Cuts the line to the picture and a pixel around it, the same way in
    // every band; false when nothing of it is left.
    bool clip(PixelPoint &a, PixelPoint &b) const
    {
        const double dx = b.x - a.x;
        const double dy = b.y - a.y;
        double enter = 0.0, leave = 1.0;
        // The part where p * t <= q.
        const auto keep = [&](double p, double q) {
            if (p == 0.0)
                return q >= 0.0;
            const double t = q / p;
            if (p < 0.0)
                enter = std::max(enter, t);
            else
                leave = std::min(leave, t);
            return enter <= leave;
        };
        if (!keep(-dx, a.x + 1.0) || !keep(dx, width_ + 1.0 - a.x) || !keep(-dy, a.y + 1.0)
            || !keep(dy, frame_.height + 1.0 - a.y))
            return false;
        const PixelPoint start = a;
        if (enter > 0.0)
            a = {start.x + enter * dx, start.y + enter * dy};
        if (leave < 1.0)
            b = {start.x + leave * dx, start.y + leave * dy};
        return true;
    }

    // A line of one pixel: one pixel per column (or per row, for a steep
    // line) where the line crosses the column's centre. Each band draws the
    // pixels of its rows of the very same line. A line within a pixel marks
    // that pixel.
    void draw_line(PixelPoint a, PixelPoint b, std::uint32_t id)
    {
        if (std::max(a.y, b.y) < first_row_ || std::min(a.y, b.y) >= end_row_ || std::max(a.x, b.x) < 0
            || std::min(a.x, b.x) >= width_ || !clip(a, b))
            return;
        if (std::abs(b.x - a.x) >= std::abs(b.y - a.y)) {
            if (b.x < a.x)
                std::swap(a, b);
            step_along(a.x, a.y, b.x, b.y, true, id);
        } else {
            if (b.y < a.y)
                std::swap(a, b);
            step_along(a.y, a.x, b.y, b.x, false, id);
        }
    }

    // Steps along the major axis u (x of a flat line, y of a steep one) from
    // centre to centre, v the other axis in 32.32 fixed point.
    void step_along(double u0, double v0, double u1, double v1, bool flat, std::uint32_t id)
    {
        const double first_centre = std::ceil(u0 - 0.5);
        const double last_centre = std::floor(u1 - 0.5);
        if (u1 == u0 || first_centre > last_centre) {
            const double u = (u0 + u1) / 2, v = (v0 + v1) / 2;
            const double x = flat ? u : v, y = flat ? v : u;
            if (x >= 0 && x < width_ && y >= first_row_ && y < end_row_)
                mark(static_cast<int>(x), static_cast<int>(y), id);
            return;
        }
        const double slope = (v1 - v0) / (u1 - u0);
        const std::int64_t start = fixed_point(v0 + (first_centre + 0.5 - u0) * slope);
        const std::int64_t step = fixed_point(slope);
        const int first = static_cast<int>(first_centre);
        int from = first;
        int to = static_cast<int>(last_centre) + 1;
        if (flat) {
            // The columns of the picture near the band's rows.
            from = std::max(from, 0);
            to = std::min(to, width_);
            if (slope != 0.0) {
                const double at_top = u0 + (first_row_ - 1 - v0) / slope;
                const double at_bottom = u0 + (end_row_ + 1 - v0) / slope;
                from = std::max(from, static_cast<int>(std::floor(std::min(at_top, at_bottom))) - 1);
                to = std::min(to, static_cast<int>(std::ceil(std::max(at_top, at_bottom))) + 2);
            }
        } else {
            from = std::max(from, first_row_);
            to = std::min(to, end_row_);
        }
        std::int64_t v = start + step * (from - first);
        const auto rows = static_cast<unsigned>(end_row_ - first_row_);
        if (flat) {
            for (int x = from; x < to; ++x, v += step) {
                const int row = static_cast<int>(v >> 32);
                if (static_cast<unsigned>(row - first_row_) < rows)
                    mark(x, row, id);
            }
        } else {
            for (int row = from; row < to; ++row, v += step) {
                const int x = static_cast<int>(v >> 32);
                if (static_cast<unsigned>(x) < static_cast<unsigned>(width_))
                    mark(x, row, id);
            }
        }
    }

    void draw_markers(const LayerGeometry &layer, std::size_t part)
    {
        use_part(layer);
        const std::uint32_t id = id_of(part);
        const double reach = frame_.ring_reach;
        visit_near(part, PrimitiveList::markers, layer.markers.size(), reach, [&](std::size_t i) {
            const DrawingPoint marker = layer.markers[i];
            const double at_x = x(marker.x);
            const double at_y = y(marker.y);
            if (at_y < first_row_ - reach || at_y >= end_row_ + reach || at_x < -reach || at_x >= width_ + reach)
                return;
            const int cx = static_cast<int>(std::floor(at_x));
            const int cy = static_cast<int>(std::floor(at_y));
            for (QPoint offset : frame_.ring) {
                const int px = cx + offset.x();
                const int row = cy + offset.y();
                if (px >= 0 && px < width_ && row >= first_row_ && row < end_row_)
                    mark(px, row, id);
            }
        });
    }

    const Frame &frame_;
    int width_;
    int first_row_;
    int end_row_;
    QRgb *pixels_;
    std::uint32_t *ids_;
    float *fill_;
    std::int32_t *next_;
    double offset_x_ = 0.0; // of the part drawn, see use_part()
    double offset_y_ = 0.0;
    // The rows [first_row, end_row) whose centres an edge crosses, from its
    // upper end (x, y) down with `slope` columns a row.
    struct Edge {
        int first_row;
        int end_row;
        double x;
        double y;
        double slope;
    };
    std::vector<Edge> edges_;
    std::vector<double> crossings_;
};

} // namespace

QColor drawing_background() { return QColor::fromRgb(BACKGROUND); }

QColor layer_line_colour(const DrawingGeometry &geometry, std::size_t layer)
{
    const LayerColour colour = layer_colour(layer, geometry.layer_colour(geometry.layer_names().at(layer)));
    return QColor::fromRgb(mixed(colour.rgb, colour.off ? DIMMED_LINE_WEIGHT : 1.0));
}

QPointF DrawingViewport::to_pixel(double x, double y, QSizeF size) const
{
    return {size.width() / 2 + (x - centre_x) * scale, size.height() / 2 - (y - centre_y) * scale};
}

Point DrawingViewport::to_drawing(QPointF pixel, QSizeF size) const
{
    return {centre_x + (pixel.x() - size.width() / 2) / scale, centre_y - (pixel.y() - size.height() / 2) / scale};
}

DrawingViewport fitted_viewport(const DrawingBounds &bounds, QSizeF size)
{
    if (bounds.empty)
        return {};
    DrawingViewport view;
    view.centre_x = bounds.min_x + bounds.width() / 2;
    view.centre_y = bounds.min_y + bounds.height() / 2;
    const double room_x = size.width() * (1 - 2 * FIT_MARGIN);
    const double room_y = size.height() * (1 - 2 * FIT_MARGIN);
    const double scale_x = bounds.width() > 0 ? room_x / bounds.width() : 0.0;
    const double scale_y = bounds.height() > 0 ? room_y / bounds.height() : 0.0;
    if (scale_x > 0 && scale_y > 0)
        view.scale = std::min(scale_x, scale_y);
    else if (scale_x > 0 || scale_y > 0)
        view.scale = std::max(scale_x, scale_y);
    if (!std::isfinite(view.scale) || view.scale <= 0)
        view.scale = 1.0;
    return view;
}

double finest_scale(const DrawingGeometry &geometry)
{
    if (geometry.bounds().empty)
        return 1.0;
    // The spacing of single-precision numbers at the point farthest from
    // its layer's origin.
    const double spacing = std::max(geometry.reach(), 1e-30) * std::numeric_limits<float>::epsilon();
    return 1.0 / spacing;
}

DrawingRenderer::DrawingRenderer() = default;
DrawingRenderer::~DrawingRenderer() = default;

const QImage &DrawingRenderer::render(const DrawingGeometry &geometry, const DrawingViewport &view, QSize size,
                                      const LayerSelection &selected)
{
    painted_size_ = QSize();
    render_at(geometry, view, size, selected, 1.0, nullptr);
    return image_;
}

bool DrawingRenderer::render_at(const DrawingGeometry &geometry, const DrawingViewport &view, QSize size,
                                const LayerSelection &selected, double pixel_ratio, const std::atomic<bool> *cancel)
{
    size = size.expandedTo(QSize(1, 1));
    if (image_.size() != size)
        image_ = QImage(size, QImage::Format_RGB32);
    if (image_.isNull())
        throw std::bad_alloc(); // the picture doesn't fit in memory
    const auto pixels = static_cast<std::size_t>(size.width()) * static_cast<std::size_t>(size.height());
    ids_.resize(pixels);
    // The fills' buffers, 20 bytes a pixel, only for a drawing with fills.
    const bool fills = geometry.closed_polyline_count() > 0;
    if (fills) {
        fill_.resize(4 * pixels);
        next_.resize(static_cast<std::size_t>(size.width() + 1) * static_cast<std::size_t>(size.height()));
    } else {
        std::vector<float>().swap(fill_);
        std::vector<std::int32_t>().swap(next_);
    }

    Frame frame = make_frame(geometry, view, size, selected, pixel_ratio);
    frame.cancel = cancel;
    if (!team_)
        team_ = std::make_unique<dxf::ThreadTeam>(dxf::processors());
    // More bands than threads even out the work of dense and empty rows.
    const int band_count = std::clamp(static_cast<int>(team_->size()) * 2, 1, std::max(1, size.height() / 8));
    auto *const bits = reinterpret_cast<QRgb *>(image_.bits());
    team_->run(static_cast<std::size_t>(band_count), [&](std::size_t band) {
        const auto index = static_cast<int>(band);
        const int first = size.height() * index / band_count;
        const int end = size.height() * (index + 1) / band_count;
        Band(frame, first, end, bits, ids_.data(), fills ? fill_.data() : nullptr, next_.data()).draw(geometry);
    });
    return !frame.cancelled();
}

void DrawingRenderer::paint(QPainter &painter, const QRect &target, const DrawingGeometry &geometry,
                            const DrawingViewport &view, const LayerSelection &selected)
{
    const double ratio = painter.device() ? painter.device()->devicePixelRatioF() : 1.0;
    render_for(target.size(), ratio, geometry, view, selected);
    paint_last(painter, target);
}

bool DrawingRenderer::render_for(QSize size, double pixel_ratio, const DrawingGeometry &geometry,
                                 const DrawingViewport &view, const LayerSelection &selected,
                                 const std::atomic<bool> *cancel)
{
    painted_size_ = QSize();
    DrawingViewport device_view = view;
    device_view.scale *= pixel_ratio;
    const QSize device_size(static_cast<int>(std::lround(size.width() * pixel_ratio)),
                            static_cast<int>(std::lround(size.height() * pixel_ratio)));
    if (!render_at(geometry, device_view, device_size, selected, pixel_ratio, cancel))
        return false;
    image_.setDevicePixelRatio(pixel_ratio);
    painted_view_ = view;
    painted_size_ = size;
    return true;
}

void DrawingRenderer::paint_last(QPainter &painter, const QRect &target) const
{
    painter.drawImage(target.topLeft(), image_);
}

void DrawingRenderer::forget()
{
    painted_size_ = QSize();
    image_ = QImage();
    std::vector<std::uint32_t>().swap(ids_);
    std::vector<float>().swap(fill_);
    std::vector<std::int32_t>().swap(next_);
}

bool DrawingRenderer::shows(const DrawingViewport &view, QSize size) const
{
    return !painted_size_.isEmpty() && painted_view_ == view && painted_size_ == size;
}

void DrawingRenderer::paint_moved(QPainter &painter, const QRect &target, const DrawingViewport &view) const
{
    painter.fillRect(target, drawing_background());
    if (painted_size_.isEmpty())
        return;
    const double zoom = view.scale / painted_view_.scale;
    const QPointF centre = view.to_pixel(painted_view_.centre_x, painted_view_.centre_y, target.size());
    const QSizeF size(painted_size_.width() * zoom, painted_size_.height() * zoom);
    const QRectF placed(
        QPointF(target.left() + centre.x() - size.width() / 2, target.top() + centre.y() - size.height() / 2), size);
    painter.save();
    painter.setClipRect(target);
    painter.setRenderHint(QPainter::SmoothPixmapTransform, false);
    painter.drawImage(placed, image_);
    painter.restore();
}

std::optional<std::size_t> DrawingRenderer::layer_at(QPoint pixel, int radius) const
{
    const int width = image_.width();
    const int height = image_.height();
    std::optional<std::size_t> nearest;
    int best = std::numeric_limits<int>::max();
    for (int dy = -radius; dy <= radius; ++dy) {
        for (int dx = -radius; dx <= radius; ++dx) {
            const int x = pixel.x() + dx;
            const int y = pixel.y() + dy;
            const int distance = dx * dx + dy * dy;
            if (x < 0 || y < 0 || x >= width || y >= height || distance > radius * radius || distance >= best)
                continue;
            const std::uint32_t id =
                ids_[static_cast<std::size_t>(y) * static_cast<std::size_t>(width) + static_cast<std::size_t>(x)];
            if (id != 0) {
                nearest = id - 1;
                best = distance;
            }
        }
    }
    return nearest;
}
