/*
 * Shows a drawing by putting either an exact picture or the last exact one moved and scaled on
 * screen. Input handlers alter view_ and call moved(), whose timer leads to changed(); changed()
 * sets exact_due_, and paintEvent() acts on it. Large drawings are rendered by a thread into
 * spare_, and render_finished() swaps that renderer with renderer_ on the GUI thread. The thread
 * touches only its Render job and spare_, so both must outlive it: cancel_render(true) has to come
 * before either is replaced or destroyed.
 */
#include "dxf/drawing/drawing_view.h"

#include <QHelpEvent>
#include <QMouseEvent>
#include <QPainter>
#include <QToolTip>
#include <QWheelEvent>

#include <algorithm>
#include <atomic>
#include <cmath>
#include <cstdint>
#include <new>
#include <thread>

namespace {

const QColor HINT_COLOUR(0x94, 0xa3, 0xb8);
// In logical pixels; layer_near() scales it to the picture's own pixels.
constexpr int HOVER_RADIUS = 4;
// The room between the view's edges and the note in its corner.
constexpr int NOTE_MARGIN = 6;
// How far the view may zoom out from the whole drawing.
constexpr double WIDEST_ZOOM = 1.0 / 50;
// Per eighth of a degree of wheel turn: a notch (15 degrees) zooms by 1.2.
const double ZOOM_PER_STEP = std::pow(1.2, 1.0 / 120);
// How long the view stays still before the exact picture is drawn.
constexpr int REST_MS = 150;

std::size_t primitive_count(const DrawingGeometry &geometry)
{
    return geometry.segment_count() + geometry.marker_count();
}

} // namespace

// An exact picture drawn on a thread of its own into the spare renderer,
// with what it was asked for; the thread tells the view when it is done.
struct DrawingView::Render {
    // Shares ownership, so the drawing stays alive for as long as the thread reads it.
    std::shared_ptr<const DrawingGeometry> geometry;
    DrawingViewport view;
    QSize size;
    double pixel_ratio = 1.0;
    LayerSelection selected;
    std::uint64_t number = 0; // which of the view's pictures
    // The only field written while the thread runs; the others are set before it starts.
    std::atomic<bool> cancel{false};
    bool complete = false; // written by the thread, read after joining it
    std::thread thread;
};

DrawingView::DrawingView(QWidget *parent) : QWidget(parent), renderer_(std::make_unique<DrawingRenderer>())
{
    setMouseTracking(true);
    // Promises Qt that each paint covers the whole widget, so every branch of paintEvent() has to
    // fill rect().
    setAttribute(Qt::WA_OpaquePaintEvent);
    setMinimumSize(120, 90);
    rest_.setSingleShot(true);
    rest_.setInterval(REST_MS);
    connect(&rest_, &QTimer::timeout, this, &DrawingView::changed);
}

// The thread holds this and the spare renderer, so it is joined before any member goes.
DrawingView::~DrawingView() { cancel_render(true); }

QSize DrawingView::sizeHint() const { return {640, 480}; }

void DrawingView::set_geometry(std::shared_ptr<const DrawingGeometry> geometry)
{
    // The picture of the drawing before, and its memory, go with it.
    cancel_render(true);
    // Safe to touch the renderers only after the join above, as the thread may have been drawing
    // into spare_.
    renderer_->forget();
    spare_.reset();
    geometry_ = std::move(geometry);
    selected_.clear();
    if (geometry_)
        setCursor(Qt::OpenHandCursor);
    else
        unsetCursor();
    fit();
}

void DrawingView::set_selected_layers(const QStringList &names)
{
    selected_.clear();
    if (geometry_) {
        selected_.assign(geometry_->layer_names().size(), false);
        for (const QString &name : names) {
            if (const std::optional<std::size_t> layer = geometry_->find_layer(name.toStdString()))
                selected_[*layer] = true;
        }
    }
    changed();
}

void DrawingView::fit()
{
    // A view not yet visible may still get another size, so the fit below is provisional and the
    // first paintEvent() repeats it.
    fit_pending_ = geometry_ && !isVisible();
    if (geometry_)
        view_ = fitted_viewport(geometry_->bounds(), size());
    changed();
}

void DrawingView::changed()
{
    // Does not wait, which keeps input responsive; the cancelled job stays in render_ until
    // render_finished() or start_render() joins it.
    cancel_render(false);
    rest_.stop();
    exact_due_ = true;
    update();
}

void DrawingView::moved()
{
    // A picture of the old position is useless now. exact_due_ is left alone: the timer's
    // changed() sets it once the view rests.
    cancel_render(false);
    rest_.start();
    update();
}

bool DrawingView::renders_off_thread() const
{
    return geometry_ && primitive_count(*geometry_) >= background_primitives_;
}

void DrawingView::start_render()
{
    // spare_ can serve one thread at a time, so an earlier job, usually cancelled already, is
    // joined first.
    cancel_render(true);
    if (!spare_)
        spare_ = std::make_unique<DrawingRenderer>();
    auto render = std::make_unique<Render>();
    render->geometry = geometry_;
    render->view = view_;
    render->size = size();
    render->pixel_ratio = devicePixelRatioF();
    render->selected = selected_;
    render->number = ++renders_started_;
    // Raw pointers stay valid for the thread: moving the unique_ptr into render_ does not move the
    // Render, and spare_ is not swapped or reset before a join.
    Render *job = render.get();
    DrawingRenderer *target = spare_.get();
    render->thread = std::thread([this, job, target] {
        try {
            job->complete =
                target->render_for(job->size, job->pixel_ratio, *job->geometry, job->view, job->selected, &job->cancel);
        } catch (const std::bad_alloc &) {
            job->complete = false; // no memory for a picture of this size: the quick frame stays
        }
        // Runs on the GUI thread, unless the view is gone by then.
        QMetaObject::invokeMethod(
            this, [this, number = job->number] { render_finished(number); }, Qt::QueuedConnection);
    });
    render_ = std::move(render);
}

void DrawingView::cancel_render(bool wait)
{
    if (!render_)
        return;
    render_->cancel = true;
    if (!wait)
        return;
    // Also discards the job, so a completion call it has already queued finds another number or no
    // job in render_finished().
    render_->thread.join();
    render_.reset();
}

void DrawingView::render_finished(std::uint64_t number)
{
    if (!render_ || render_->number != number)
        return; // cancelled and waited for since
    render_->thread.join();
    // A job may complete just before its cancellation, so the flag is checked again here, along
    // with the view and size it was drawn for.
    const bool shown = render_->complete && !render_->cancel && render_->view == view_ && render_->size == size();
    render_.reset();
    if (shown) {
        // The former picture's renderer becomes the spare, and its buffers serve the next render.
        std::swap(renderer_, spare_);
        update();
    }
}

std::optional<QString> DrawingView::layer_near(QPoint position) const
{
    if (!geometry_ || !renderer_->shows(view_, size()))
        return std::nullopt;
    const double ratio = renderer_->picture().devicePixelRatio();
    // Rounds down because pixel i covers [i, i + 1): at ratio 1.5, position 3 gives 4.5 and so
    // pixel 4.
    const QPoint pixel(static_cast<int>(std::floor(position.x() * ratio)),
                       static_cast<int>(std::floor(position.y() * ratio)));
    const std::optional<std::size_t> layer =
        renderer_->layer_at(pixel, static_cast<int>(std::lround(HOVER_RADIUS * ratio)));
    if (!layer)
        return std::nullopt;
    return QString::fromStdString(geometry_->layer_names()[*layer]);
}

bool DrawingView::event(QEvent *event)
{
    if (event->type() == QEvent::ToolTip) {
        auto *help = static_cast<QHelpEvent *>(event);
        if (const std::optional<QString> name = layer_near(help->pos())) {
            QToolTip::showText(help->globalPos(), *name, this);
        } else {
            QToolTip::hideText();
            event->ignore();
        }
        return true;
    }
    return QWidget::event(event);
}

void DrawingView::paintEvent(QPaintEvent *)
{
    QPainter painter(this);
    if (!geometry_) {
        painter.fillRect(rect(), drawing_background());
        painter.setPen(HINT_COLOUR);
        painter.drawText(rect(), Qt::AlignCenter, QStringLiteral("Bir DXF dosyası yükleyin."));
        return;
    }
    if (fit_pending_) {
        fit_pending_ = false;
        view_ = fitted_viewport(geometry_->bounds(), size());
        exact_due_ = true;
    }
    if (renderer_->shows(view_, size()) && !exact_due_) {
        renderer_->paint_last(painter, rect());
    } else if (exact_due_ && renders_off_thread()) {
        // Cleared before the work starts, so frames painted meanwhile, or after a failure, don't
        // start the same picture again.
        exact_due_ = false;
        start_render();
        renderer_->paint_moved(painter, rect(), view_);
    } else if (exact_due_) {
        exact_due_ = false;
        try {
            renderer_->paint(painter, rect(), *geometry_, view_, selected_);
        } catch (const std::bad_alloc &) {
            // No memory for a picture of this size: the view stays empty.
            painter.fillRect(rect(), drawing_background());
        }
    } else {
        renderer_->paint_moved(painter, rect(), view_);
    }
    paint_unshown_note(painter);
}

QString DrawingView::unshown_note() const
{
    if (!geometry_ || geometry_->unshown() == 0)
        return {};
    return QStringLiteral("%1 öğe çizilemedi").arg(geometry_->unshown());
}

void DrawingView::paint_unshown_note(QPainter &painter) const
{
    const QString note = unshown_note();
    if (note.isEmpty())
        return;
    painter.setPen(HINT_COLOUR);
    painter.drawText(rect().adjusted(NOTE_MARGIN, NOTE_MARGIN, -NOTE_MARGIN, -NOTE_MARGIN),
                     Qt::AlignLeft | Qt::AlignBottom, note);
}

void DrawingView::resizeEvent(QResizeEvent *)
{
    // The centre and the scale stay, so the drawing keeps its zoom.
    moved();
}

void DrawingView::zoom_about(QPointF position, double factor)
{
    if (!geometry_)
        return;
    const double widest = fitted_viewport(geometry_->bounds(), size()).scale * WIDEST_ZOOM;
    // Keeps the upper limit from falling below the lower one, which std::clamp requires.
    const double finest = std::max(finest_scale(*geometry_), widest);
    const double scale = std::clamp(view_.scale * factor, widest, finest);
    const Point fixed = view_.to_drawing(position, size());
    view_.scale = scale;
    // Moves the centre so that `fixed` is under the pointer again.
    const QPointF now = view_.to_pixel(fixed.x, fixed.y, size());
    // The pointer's offset in pixels, divided by the new scale, is the centre's shift. In a view
    // 640 wide with centre 0 and scale 1, position 420 is drawing x 100; at scale 2 it lands on
    // 520, so the centre moves by 100 / 2 = 50 and x 100 is back at 420.
    view_.centre_x += (now.x() - position.x()) / scale;
    // The sign is reversed because pixel y grows downwards and drawing y upwards.
    view_.centre_y -= (now.y() - position.y()) / scale;
    moved();
}

void DrawingView::wheelEvent(QWheelEvent *event)
{
    const int steps = event->angleDelta().y();
    // A purely horizontal scroll has no vertical steps and is left to the parent widget.
    if (steps == 0 || !geometry_) {
        event->ignore();
        return;
    }
    // The power makes steps multiply up: 120 gives 1.2, 240 gives 1.44, and -120 undoes one notch.
    zoom_about(event->position(), std::pow(ZOOM_PER_STEP, steps));
    event->accept();
}

void DrawingView::mousePressEvent(QMouseEvent *event)
{
    if (event->button() != Qt::LeftButton || !geometry_) {
        QWidget::mousePressEvent(event);
        return;
    }
    drag_from_ = event->position();
    setCursor(Qt::ClosedHandCursor);
    QToolTip::hideText();
}

void DrawingView::mouseMoveEvent(QMouseEvent *event)
{
    // Mouse tracking delivers moves with no button held as well; those must not pan.
    if (!drag_from_)
        return;
    const QPointF delta = event->position() - *drag_from_;
    drag_from_ = event->position();
    // The centre moves against the pointer: 30 pixels to the right at scale 2 takes it 15 units to
    // the left, so the drawing follows the hand.
    view_.centre_x -= delta.x() / view_.scale;
    view_.centre_y += delta.y() / view_.scale;
    moved();
}

void DrawingView::mouseReleaseEvent(QMouseEvent *event)
{
    if (event->button() == Qt::LeftButton && drag_from_) {
        drag_from_.reset();
        setCursor(Qt::OpenHandCursor);
    }
}

void DrawingView::mouseDoubleClickEvent(QMouseEvent *event)
{
    // QWidget's default would treat this as another press and begin a drag, so it is not called.
    if (event->button() == Qt::LeftButton)
        fit();
}
