#include "dxf/drawing/drawing_picture.h"

#include "core/file_error.h"
#include "core/files.h"
#include "dxf/drawing/drawing_geometry.h"
#include "dxf/drawing/drawing_renderer.h"

#include <QBuffer>
#include <QFontMetrics>
#include <QPainter>

#include <algorithm>
#include <numeric>
#include <string>
#include <vector>

namespace {

constexpr int LEGEND_MARGIN = 12;
constexpr int LEGEND_PADDING = 8;
constexpr int SWATCH = 10;
constexpr int NAME_WIDTH = 220;

std::vector<std::size_t> layers_by_name(const DrawingGeometry &geometry)
{
    const std::vector<std::string> &names = geometry.layer_names();
    std::vector<std::size_t> order(names.size());
    std::iota(order.begin(), order.end(), std::size_t{0});
    std::sort(order.begin(), order.end(), [&](std::size_t a, std::size_t b) { return names[a] < names[b]; });
    return order;
}

// A box of swatches and names; the layers that don't fit are counted in a
// last line.
void draw_legend(QPainter &painter, const DrawingGeometry &geometry, QSize size)
{
    const std::vector<std::size_t> order = layers_by_name(geometry);
    if (order.empty())
        return;
    QFont font = painter.font();
    font.setPixelSize(12);
    painter.setFont(font);
    const QFontMetrics metrics(font);
    const int line = std::max(metrics.height(), SWATCH) + 4;
    const int room = (size.height() - 2 * LEGEND_MARGIN - 2 * LEGEND_PADDING) / line;
    if (room < 1)
        return;
    const bool cut = static_cast<int>(order.size()) > room;
    const int shown = cut ? room - 1 : static_cast<int>(order.size());

    QStringList names;
    int widest = 0;
    for (int i = 0; i < shown; ++i) {
        const std::string &name = geometry.layer_names()[order[static_cast<std::size_t>(i)]];
        names.append(metrics.elidedText(QString::fromStdString(name), Qt::ElideRight, NAME_WIDTH));
        widest = std::max(widest, metrics.horizontalAdvance(names.back()));
    }
    const QString rest = QStringLiteral("+%1 katman daha").arg(order.size() - static_cast<std::size_t>(shown));
    if (cut)
        widest = std::max(widest, metrics.horizontalAdvance(rest));
    const int rows = shown + (cut ? 1 : 0);
    const QRect box(LEGEND_MARGIN, LEGEND_MARGIN, 2 * LEGEND_PADDING + SWATCH + 6 + widest,
                    2 * LEGEND_PADDING + rows * line);

    painter.setPen(QColor(0x1f, 0x29, 0x37));
    QColor back = drawing_background();
    back.setAlpha(225);
    painter.setBrush(back);
    painter.drawRoundedRect(box, 6, 6);
    for (int i = 0; i < rows; ++i) {
        const int top = box.top() + LEGEND_PADDING + i * line;
        const int text_left = box.left() + LEGEND_PADDING + SWATCH + 6;
        const QRect text_box(text_left, top, widest + 1, line);
        painter.setPen(QColor(0xe5, 0xe7, 0xeb));
        if (i == shown) {
            painter.drawText(text_box, Qt::AlignLeft | Qt::AlignVCenter, rest);
            break;
        }
        painter.fillRect(QRect(box.left() + LEGEND_PADDING, top + (line - SWATCH) / 2, SWATCH, SWATCH),
                         layer_line_colour(geometry, order[static_cast<std::size_t>(i)]));
        painter.drawText(text_box, Qt::AlignLeft | Qt::AlignVCenter, names[i]);
    }
}

} // namespace

QImage drawing_picture(const DrawingGeometry &geometry, QSize size)
{
    DrawingRenderer renderer;
    QImage picture = renderer.render(geometry, fitted_viewport(geometry.bounds(), size), size);
    QPainter painter(&picture);
    painter.setRenderHint(QPainter::Antialiasing);
    painter.setRenderHint(QPainter::TextAntialiasing);
    draw_legend(painter, geometry, picture.size());
    return picture;
}

void write_drawing_png(const QString &path, const DrawingGeometry &geometry, QSize size)
{
    QByteArray bytes;
    QBuffer buffer(&bytes);
    buffer.open(QIODevice::WriteOnly);
    if (!drawing_picture(geometry, size).save(&buffer, "PNG"))
        throw FileError(path, QStringLiteral("PNG resmi oluşturulamadı."));
    write_file_atomically(path, bytes);
}
