/*
 * Makes a picture of the whole drawing with a legend of its layers beside it, and can write that
 * picture as a PNG. drawing_picture() renders the drawing first, because the height of the result
 * decides how many legend rows legend_of() may choose. It then paints both onto a wider image,
 * using the sizes the Legend computes from its rows and widest text. write_drawing_png() encodes
 * that image in memory before it turns to the file.
 */
#include "dxf/drawing/drawing_picture.h"

#include "core/file_error.h"
#include "core/files.h"
#include "dxf/drawing/drawing_geometry.h"
#include "dxf/drawing/drawing_renderer.h"

#include <QBuffer>
#include <QFont>
#include <QFontMetrics>
#include <QPainter>

#include <algorithm>
#include <new>
#include <numeric>
#include <string>
#include <vector>

namespace {

constexpr int LEGEND_MARGIN = 12;
constexpr int LEGEND_PADDING = 8;
constexpr int SWATCH = 10;
constexpr int NAME_WIDTH = 220;

// Returns layer numbers, not names, so that the legend can still look up each layer's colour.
// Names compare byte by byte: "B" comes before "a", and "10" before "2".
std::vector<std::size_t> layers_by_name(const DrawingGeometry &geometry)
{
    const std::vector<std::string> &names = geometry.layer_names();
    std::vector<std::size_t> order(names.size());
    std::iota(order.begin(), order.end(), std::size_t{0});
    std::sort(order.begin(), order.end(), [&](std::size_t a, std::size_t b) { return names[a] < names[b]; });
    return order;
}

// The legend's lines: as many layers as the height holds, in order of
// name, the rest counted in a last line.
struct Legend {
    QFont font;
    // Height of one row in pixels, the gap between rows included.
    int line = 0;
    std::vector<std::size_t> layers;
    QStringList names;
    QString rest; // empty when every layer is listed
    // Width in pixels of the widest text as drawn, after long names are shortened.
    int widest = 0;

    int rows() const { return static_cast<int>(layers.size()) + (rest.isEmpty() ? 0 : 1); }
    // The 6 is the gap between swatch and text, and draw_legend() uses the same value to place the
    // text; change both together. With widest = 100 and five rows of 20, the box is 16 + 10 + 6 +
    // 100 = 132 wide and 16 + 100 = 116 high.
    QSize box() const { return {2 * LEGEND_PADDING + SWATCH + 6 + widest, 2 * LEGEND_PADDING + rows() * line}; }
    // The room it takes beside the drawing; none without layers.
    int width() const { return rows() == 0 ? 0 : box().width() + 2 * LEGEND_MARGIN; }
};

Legend legend_of(const DrawingGeometry &geometry, const QFont &base, int height)
{
    Legend legend;
    legend.font = base;
    legend.font.setPixelSize(12);
    const QFontMetrics metrics(legend.font);
    legend.line = std::max(metrics.height(), SWATCH) + 4;
    const std::vector<std::size_t> order = layers_by_name(geometry);
    // At least one line, even in a picture lower than the legend's box.
    const int room = std::max(1, (height - 2 * LEGEND_MARGIN - 2 * LEGEND_PADDING) / legend.line);
    // With no layers rows() is 0, and so is width(), by which drawing_picture() knows to leave the
    // legend out.
    if (order.empty())
        return legend;
    // When the layers don't fit, one row is given up for the count. A height of 600 with rows of
    // 20 has room for (600 - 24 - 16) / 20 = 28, so of 40 layers 27 are named and the last row
    // counts 13. With room for one row only the count is shown.
    const bool cut = static_cast<int>(order.size()) > room;
    const auto shown = static_cast<std::size_t>(cut ? room - 1 : static_cast<int>(order.size()));
    legend.layers.assign(order.begin(), order.begin() + static_cast<std::ptrdiff_t>(shown));
    for (std::size_t layer : legend.layers) {
        const std::string &name = geometry.layer_names()[layer];
        // The shortened text is what is kept and measured, so no name makes the box wider than
        // NAME_WIDTH allows.
        legend.names.append(metrics.elidedText(QString::fromStdString(name), Qt::ElideRight, NAME_WIDTH));
        legend.widest = std::max(legend.widest, metrics.horizontalAdvance(legend.names.back()));
    }
    if (cut) {
        legend.rest = QStringLiteral("+%1 katman daha").arg(order.size() - shown);
        legend.widest = std::max(legend.widest, metrics.horizontalAdvance(legend.rest));
    }
    return legend;
}

// A box of swatches and names at `left` of the picture.
void draw_legend(QPainter &painter, const DrawingGeometry &geometry, const Legend &legend, int left)
{
    painter.setFont(legend.font);
    const QRect box(QPoint(left + LEGEND_MARGIN, LEGEND_MARGIN), legend.box());
    painter.setPen(QColor(0x1f, 0x29, 0x37));
    painter.setBrush(drawing_background());
    painter.drawRoundedRect(box, 6, 6);
    const int text_left = box.left() + LEGEND_PADDING + SWATCH + 6;
    painter.setPen(QColor(0xe5, 0xe7, 0xeb));
    for (int i = 0; i < legend.rows(); ++i) {
        const int top = box.top() + LEGEND_PADDING + i * legend.line;
        const QRect text_box(text_left, top, legend.widest + 1, legend.line);
        // rows() goes one past the layers only when `rest` is set; that row has no swatch and no
        // entry in `names`, so the loop must end here.
        if (i == static_cast<int>(legend.layers.size())) {
            painter.drawText(text_box, Qt::AlignLeft | Qt::AlignVCenter, legend.rest);
            break;
        }
        // Centres the swatch in its row, which legend_of() makes at least 4 pixels higher than
        // SWATCH.
        painter.fillRect(QRect(box.left() + LEGEND_PADDING, top + (legend.line - SWATCH) / 2, SWATCH, SWATCH),
                         layer_line_colour(geometry, legend.layers[static_cast<std::size_t>(i)]));
        painter.drawText(text_box, Qt::AlignLeft | Qt::AlignVCenter, legend.names[i]);
    }
}

} // namespace

QImage drawing_picture(const DrawingGeometry &geometry, QSize size)
{
    DrawingRenderer renderer;
    const QImage &drawing = renderer.render(geometry, fitted_viewport(geometry.bounds(), size), size);
    const Legend legend = legend_of(geometry, QFont(), drawing.height());
    if (legend.width() == 0)
        return drawing;
    // The legend beside the drawing, never over it: the picture grows by it.
    QImage picture(drawing.width() + legend.width(),
                   std::max(drawing.height(), legend.box().height() + 2 * LEGEND_MARGIN), QImage::Format_RGB32);
    if (picture.isNull())
        throw std::bad_alloc(); // the picture doesn't fit in memory
    // A new QImage's pixels are undefined, and the drawing covers only its own rectangle. The
    // legend's column needs the fill, and so does the strip below a low drawing: beside one 20
    // pixels high, a single row of 20 needs 36 + 24 = 60.
    picture.fill(drawing_background());
    QPainter painter(&picture);
    painter.drawImage(QPoint(0, 0), drawing);
    painter.setRenderHint(QPainter::Antialiasing);
    painter.setRenderHint(QPainter::TextAntialiasing);
    draw_legend(painter, geometry, legend, drawing.width());
    return picture;
}

void write_drawing_png(const QString &path, const DrawingGeometry &geometry, QSize size)
{
    QByteArray bytes;
    QBuffer buffer(&bytes);
    // The buffer must be open for writing before save() can use it as its device.
    buffer.open(QIODevice::WriteOnly);
    // A failed encoding throws before write_file_atomically() is called, so nothing has been
    // written to `path` by then.
    if (!drawing_picture(geometry, size).save(&buffer, "PNG"))
        throw FileError(path, QStringLiteral("PNG resmi oluşturulamadı."));
    write_file_atomically(path, bytes);
}
