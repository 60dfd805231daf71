#pragma once

#include "dxf/drawing/drawing_geometry.h"
#include "dxf/drawing/drawing_renderer.h"

#include <QPoint>
#include <QString>
#include <QStringList>
#include <QTimer>
#include <QWidget>

#include <chrono>
#include <cstddef>
#include <cstdint>
#include <memory>
#include <optional>

class QPainter;

// Shows a measured drawing: fitted when it comes, zoomed by the wheel about
// the pointer, panned by dragging, fitted again by a double click, with the
// layer's name as the tooltip of a line or marker under the pointer. Keeps
// its zoom when resized. Before any drawing it asks for one.
//
// While the view moves (zoom, pan, resize) each frame shows the last exact
// picture moved and scaled, which costs the same for any drawing; once the
// view has rested for a moment the exact picture is drawn again. A drawing
// of many primitives is drawn exactly on a thread of its own, the quick
// frame shown until the picture is ready; a newer move or change cancels
// the older picture, so no paint or input waits for one.
class DrawingView : public QWidget {
    Q_OBJECT

public:
    explicit DrawingView(QWidget *parent = nullptr);
    ~DrawingView() override;

    // Shows `geometry` fitted into the view, no layer selected; null shows
    // no drawing.
    void set_geometry(std::shared_ptr<const DrawingGeometry> geometry);
    const DrawingGeometry *geometry() const { return geometry_.get(); }

    // Draws these layers in full and the others dimmed; no names draw all
    // in full. Names the drawing doesn't have are passed over.
    void set_selected_layers(const QStringList &names);

    // Shows the whole drawing again.
    void fit();

    // The part of the drawing shown, in the widget's logical pixels.
    const DrawingViewport &viewport() const { return view_; }
    // The name of the layer whose line or marker passes within a few
    // pixels of `position` in the exact picture shown; none while the view
    // moves.
    std::optional<QString> layer_near(QPoint position) const;

    // What the view's lower left corner says of the entities that were
    // counted but can't be drawn (a coordinate beyond single precision, or
    // infinite): "N öğe çizilemedi"; empty when every one is drawn.
    QString unshown_note() const;

    QSize sizeHint() const override;

    // From how many primitives on the exact picture is drawn off the GUI
    // thread; below, a paint draws it at once.
    static constexpr std::size_t BACKGROUND_PRIMITIVES = 20'000;
    void set_background_primitives(std::size_t primitives) { background_primitives_ = primitives; }
    // How long the view waits after the last zoom, pan or resize before it
    // draws the exact picture; a timer already running starts over.
    void set_rest_interval(std::chrono::milliseconds interval) { rest_.setInterval(interval); }
    // Whether an exact picture is being drawn off the GUI thread.
    bool rendering() const { return render_ != nullptr; }

protected:
    bool event(QEvent *event) override;
    void paintEvent(QPaintEvent *event) override;
    void resizeEvent(QResizeEvent *event) override;
    void wheelEvent(QWheelEvent *event) override;
    void mousePressEvent(QMouseEvent *event) override;
    void mouseMoveEvent(QMouseEvent *event) override;
    void mouseReleaseEvent(QMouseEvent *event) override;
    void mouseDoubleClickEvent(QMouseEvent *event) override;

private:
    void zoom_about(QPointF position, double factor);
    void paint_unshown_note(QPainter &painter) const;
    // The drawing or the way it is drawn changed: the next frame is exact.
    void changed();
    // The view moved: frames show the last picture moved until it rests.
    void moved();
    bool renders_off_thread() const;
    // Starts the exact picture of the view as it is now off the GUI thread.
    void start_render();
    // The picture is no longer wanted: cancelled, and with `wait` waited for.
    void cancel_render(bool wait);
    void render_finished(std::uint64_t number);

    std::shared_ptr<const DrawingGeometry> geometry_;
    DrawingViewport view_;
    bool fit_pending_ = false; // to fit once the view has its size
    LayerSelection selected_;
    std::unique_ptr<DrawingRenderer> renderer_; // the last exact picture shown
    std::unique_ptr<DrawingRenderer> spare_;    // drawn into off the GUI thread
    struct Render;
    std::unique_ptr<Render> render_; // the picture being drawn off the GUI thread
    std::uint64_t renders_started_ = 0;
    std::size_t background_primitives_ = BACKGROUND_PRIMITIVES;
    bool exact_due_ = true; // the next frame draws the exact picture
    QTimer rest_;           // until the view counts as resting
    std::optional<QPointF> drag_from_;
};
