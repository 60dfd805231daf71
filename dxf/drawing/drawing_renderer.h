#pragma once

#include "dxf/drawing/drawing_geometry.h"

#include <QColor>
#include <QImage>
#include <QPointF>
#include <QSize>
#include <QSizeF>

#include <atomic>
#include <cstdint>
#include <memory>
#include <optional>
#include <span>
#include <vector>

class QPainter;
class QRect;

// The background drawings are shown on: the theme's card and table colour.
QColor drawing_background();

// The colour a layer's lines are drawn in when no layer is selected (a
// layer switched off in the LAYER table dimmed): its swatch in a legend.
// `layer` is a number of layer_names().
QColor layer_line_colour(const DrawingGeometry &geometry, std::size_t layer);

// Which part of the drawing a picture shows: the drawing point at the
// picture's centre and the pixels per drawing unit. Y points up, as in the
// drawing. Pixel (i, j) covers [i, i + 1) x [j, j + 1) of picture space.
struct DrawingViewport {
    double centre_x = 0.0;
    double centre_y = 0.0;
    double scale = 1.0;

    QPointF to_pixel(double x, double y, QSizeF size) const;
    Point to_drawing(QPointF pixel, QSizeF size) const;

    friend bool operator==(const DrawingViewport &, const DrawingViewport &) = default;
};

// Shows all of `bounds` centred in a picture of `size`, a small margin left
// around it. A drawing without extent (one point, or nothing) is shown at
// one pixel per unit.
DrawingViewport fitted_viewport(const DrawingBounds &bounds, QSizeF size);

// The largest useful scale: beyond it single precision no longer places the
// geometry's points within a pixel.
double finest_scale(const DrawingGeometry &geometry);

// Which layers are drawn in full: with an empty selection all of them, else
// those whose entry is true (a layer past the end is not selected). Layers
// switched off in the LAYER table are dimmed unless selected.
using LayerSelection = std::vector<bool>;

class ThreadTeam;
namespace dxf {
using ::ThreadTeam;
}

// Draws a geometry in software on several threads: closed polylines filled
// with a translucent colour of their layer, then every segment as a line of
// one pixel, then each insertion as a small ring, constant on screen. The
// dimmed layers go below those drawn in full. Keeps its buffers from one
// picture to the next, and which layer each pixel's line came from.
class DrawingRenderer {
public:
    DrawingRenderer();
    ~DrawingRenderer();
    DrawingRenderer(const DrawingRenderer &) = delete;
    DrawingRenderer &operator=(const DrawingRenderer &) = delete;

    // The picture of `size` pixels. Throws std::bad_alloc when a picture
    // of that size doesn't fit in memory (about 28 bytes a pixel with
    // fills, 8 without).
    const QImage &render(const DrawingGeometry &geometry, const DrawingViewport &view, QSize size,
                         const LayerSelection &selected = {});

    // Renders for `target` of the painter's device (at its pixel ratio) and
    // draws the picture there; `view` is in the target's logical pixels.
    void paint(QPainter &painter, const QRect &target, const DrawingGeometry &geometry, const DrawingViewport &view,
               const LayerSelection &selected = {});

    // What paint() renders for a target of `size` logical pixels at
    // `pixel_ratio`, kept to be drawn by paint_last(): for a view that
    // renders off the GUI thread. Gives up, with false and no picture shown,
    // once `cancel` turns true. Throws std::bad_alloc as render() does.
    bool render_for(QSize size, double pixel_ratio, const DrawingGeometry &geometry, const DrawingViewport &view,
                    const LayerSelection &selected = {}, const std::atomic<bool> *cancel = nullptr);
    // Draws the last picture at the top left of `target`.
    void paint_last(QPainter &painter, const QRect &target) const;
    // Lets the last picture and its buffers go: nothing is shown.
    void forget();

    // The last picture, as render() or paint() made it.
    const QImage &picture() const { return image_; }

    // Whether the last picture of paint() shows `view` at `size`.
    bool shows(const DrawingViewport &view, QSize size) const;
    // Draws the last picture of paint() moved and scaled to where its part
    // of the drawing lies in `view`, the rest in the background colour: a
    // quick picture while the view moves, until an exact one is painted.
    void paint_moved(QPainter &painter, const QRect &target, const DrawingViewport &view) const;

    // The layer of the topmost segment or marker of the last picture that
    // passes within `radius` pixels of `pixel` (pixels of the picture),
    // the nearest first.
    std::optional<std::size_t> layer_at(QPoint pixel, int radius) const;

private:
    // False when `cancel` turned true before the picture was complete.
    bool render_at(const DrawingGeometry &geometry, const DrawingViewport &view, QSize size,
                   const LayerSelection &selected, double pixel_ratio, const std::atomic<bool> *cancel);

    QImage image_;
    DrawingViewport painted_view_; // of the last picture of paint(), in logical pixels
    QSize painted_size_;
    std::vector<std::uint32_t> ids_;        // per pixel: layer + 1 of its line, or 0
    std::vector<float> fill_;               // per pixel: colour and transmittance of the fills
    std::vector<std::int32_t> next_;        // per pixel: the next pixel that fills still change
    std::unique_ptr<dxf::ThreadTeam> team_; // made for the first picture, kept for the next
};
