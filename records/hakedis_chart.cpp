/*
 * Paints the periods as pairs of bars with a cumulative line over them, and answers which period
 * lies under a point. set_periods stores the list and derives both scales from it; the geometry
 * functions then compute positions from those scales and the widget's current size, so a resize
 * needs no recalculation. Painting and hovering share that geometry, which keeps the tooltips in
 * step with the drawing. The painting order matters, as later shapes cover earlier ones:
 * background, legend, zero line, bars, labels, cumulative line.
 */
#include "records/hakedis_chart.h"

#include <QColor>
#include <QEvent>
#include <QFontMetricsF>
#include <QHelpEvent>
#include <QPainter>
#include <QPainterPath>
#include <QToolTip>

#include <algorithm>

namespace {

// The program's colours (the style sheet's).
const QColor background(0x11, 0x18, 0x27);
const QColor grid(0x33, 0x41, 0x55);
const QColor label_text(0x94, 0xa3, 0xb8);
const QColor work_colour(0xf9, 0x73, 0x16);
const QColor net_colour(0x94, 0xa3, 0xb8);
const QColor line_colour(0xf8, 0xfa, 0xfc);

constexpr double margin_left = 12;
constexpr double margin_right = 12;
constexpr double margin_top = 30;    // the legend
constexpr double margin_bottom = 24; // the period labels

QString amount(Kurus value) { return QString::fromStdString(format_kurus(value)) + QStringLiteral(" TL"); }

} // namespace

HakedisChart::HakedisChart(QWidget *parent) : QWidget(parent)
{
    setMouseTracking(true);
    setObjectName(QStringLiteral("hakedisChart"));
}

void HakedisChart::set_periods(QList<ChartPeriod> periods)
{
    periods_ = std::move(periods);
    // Starting from 0 keeps zero inside both scales: amounts of 100 and -20 give a range from -20
    // to 100, while 50 and 100 give 0 to 100.
    bar_low_ = bar_high_ = line_low_ = line_high_ = 0;
    for (const ChartPeriod &period : periods_) {
        bar_low_ = std::min({bar_low_, period.work, period.net});
        bar_high_ = std::max({bar_high_, period.work, period.net});
        line_low_ = std::min(line_low_, period.cumulative_net);
        line_high_ = std::max(line_high_, period.cumulative_net);
    }
    update();
}

QSize HakedisChart::sizeHint() const { return {520, 200}; }

QSize HakedisChart::minimumSizeHint() const { return {160, 120}; }

QRectF HakedisChart::plot_area() const
{
    // The floor of 1 keeps the area from becoming empty or negative when the widget is smaller
    // than its margins, for instance at a height of 40 with 54 taken by the margins.
    return QRectF(margin_left, margin_top, std::max(1.0, width() - margin_left - margin_right),
                  std::max(1.0, height() - margin_top - margin_bottom));
}

double HakedisChart::slot_width() const { return periods_.isEmpty() ? 0.0 : plot_area().width() / periods_.size(); }

double HakedisChart::bar_y(Kurus value) const
{
    const QRectF area = plot_area();
    // Both ends become doubles before the subtraction, so two far-apart amounts can't overflow
    // Kurus.
    const double span = static_cast<double>(bar_high_) - static_cast<double>(bar_low_);
    // Happens when there are no periods or every amount is 0; the early return avoids dividing by
    // zero.
    if (span <= 0)
        return area.bottom();
    // Widget y grows downwards, so the share is taken off the bottom. At a height of 200 the area
    // runs from 30 to 176; on a scale from -50 to 150, zero lies a quarter up, at 176 - 0.25 × 146
    // = 139.5.
    return area.bottom() - (static_cast<double>(value) - static_cast<double>(bar_low_)) / span * area.height();
}

double HakedisChart::line_y(Kurus value) const
{
    const QRectF area = plot_area();
    const double span = static_cast<double>(line_high_) - static_cast<double>(line_low_);
    if (span <= 0)
        return area.bottom();
    // Same mapping as bar_y but on the line's own range, so equal amounts on the line and on a bar
    // can stand at different heights.
    return area.bottom() - (static_cast<double>(value) - static_cast<double>(line_low_)) / span * area.height();
}

// side 0: the İmalat bar on the left of the slot, 1: the Net bar beside it.
QRectF HakedisChart::bar(int period, Kurus value, int side) const
{
    if (period < 0 || period >= periods_.size())
        return {};
    const double slot = slot_width();
    // In a slot 100 wide the gap is 15 and each bar 35: İmalat covers 15 to 50 and Net Ödeme 50 to
    // 85, touching in the middle.
    const double gap = slot * 0.15;
    const double width = (slot - 2 * gap) / 2;
    const double left = plot_area().left() + period * slot + gap + side * width;
    const double zero = bar_y(0);
    const double top = bar_y(value);
    // A negative amount puts its top below the zero line; ordering the two ends keeps the
    // rectangle's height from being negative, and the bar hangs downwards.
    return QRectF(QPointF(left, std::min(zero, top)), QPointF(left + width, std::max(zero, top)));
}

QRectF HakedisChart::work_bar(int period) const
{
    // The range is tested here as well as in bar, because periods_[period] is read before bar is
    // entered.
    return period >= 0 && period < periods_.size() ? bar(period, periods_[period].work, 0) : QRectF();
}

QRectF HakedisChart::net_bar(int period) const
{
    return period >= 0 && period < periods_.size() ? bar(period, periods_[period].net, 1) : QRectF();
}

QPointF HakedisChart::cumulative_point(int period) const
{
    if (period < 0 || period >= periods_.size())
        return {};
    // Half a slot further is the slot's centre, where the two bars meet.
    return {plot_area().left() + (period + 0.5) * slot_width(), line_y(periods_[period].cumulative_net)};
}

std::optional<int> HakedisChart::period_at(QPointF point) const
{
    const QRectF area = plot_area();
    // Only the plot area counts, not the bars' heights: a point above a short bar still finds its
    // period, one in the legend or label margin finds none.
    if (periods_.isEmpty() || !area.contains(point))
        return std::nullopt;
    const int period = static_cast<int>((point.x() - area.left()) / slot_width());
    // The area's right edge counts as inside, and there the division gives the number of periods:
    // with 4 of them the result 4 becomes 3.
    return std::clamp(period, 0, static_cast<int>(periods_.size()) - 1);
}

QString HakedisChart::tooltip_text(int period) const
{
    if (period < 0 || period >= periods_.size())
        return {};
    const ChartPeriod &p = periods_[period];
    // One arg call with all four texts fills the places in a single pass, so a "%2" typed in a
    // period's label is left as it is.
    return QStringLiteral("%1\nİmalat: %2\nNet Ödeme: %3\nToplam Net Ödeme: %4")
        .arg(p.label.isEmpty() ? QStringLiteral("(Dönem yok)") : p.label, amount(p.work), amount(p.net),
             amount(p.cumulative_net));
}

bool HakedisChart::event(QEvent *event)
{
    if (event->type() == QEvent::ToolTip) {
        auto *help = static_cast<QHelpEvent *>(event);
        // The event's pos is in the widget's coordinates, as period_at needs, while QToolTip wants
        // the global position. Off the periods the tooltip is hidden, so that an old one doesn't
        // linger.
        if (const std::optional<int> period = period_at(help->pos()))
            QToolTip::showText(help->globalPos(), tooltip_text(*period), this);
        else
            QToolTip::hideText();
        return true;
    }
    return QWidget::event(event);
}

void HakedisChart::paintEvent(QPaintEvent *)
{
    QPainter painter(this);
    painter.fillRect(rect(), background);
    const QRectF area = plot_area();
    const QFontMetricsF metrics(font());

    // The legend.
    double x = area.left();
    const double legend_y = 8;
    // Captures x by reference: each call moves it past its mark, its text and a space of 16, so
    // the entries follow one another from left to right.
    const auto legend = [&](const QColor &colour, const QString &text, bool line) {
        if (line)
            painter.fillRect(QRectF(x, legend_y + 6, 14, 2), colour);
        else
            painter.fillRect(QRectF(x, legend_y + 2, 10, 10), colour);
        x += 18;
        painter.setPen(label_text);
        painter.drawText(QPointF(x, legend_y + metrics.ascent()), text);
        x += metrics.horizontalAdvance(text) + 16;
    };
    legend(work_colour, QStringLiteral("İmalat"), false);
    legend(net_colour, QStringLiteral("Net Ödeme"), false);
    legend(line_colour, QStringLiteral("Toplam Net Ödeme"), true);

    // The zero line of the bars.
    painter.fillRect(QRectF(area.left(), bar_y(0), area.width(), 1), grid);
    // The legend and the zero line are drawn even without periods; the code below needs at least
    // one, as the path starts at period 0.
    if (periods_.isEmpty())
        return;

    for (int period = 0; period < periods_.size(); ++period) {
        painter.fillRect(work_bar(period), work_colour);
        painter.fillRect(net_bar(period), net_colour);
    }

    // The period labels, where there is room for them.
    const double slot = slot_width();
    painter.setPen(label_text);
    for (int period = 0; period < periods_.size(); ++period) {
        // The 4 pixels held back leave 2 on each side of the text. A label that shrinks to nothing
        // or to the ellipsis alone is skipped.
        const QString label = metrics.elidedText(periods_[period].label, Qt::ElideRight, slot - 4);
        if (label.isEmpty() || label == QStringLiteral("…"))
            continue;
        const double left = area.left() + period * slot + (slot - metrics.horizontalAdvance(label)) / 2;
        painter.drawText(QPointF(left, area.bottom() + 4 + metrics.ascent()), label);
    }

    // The cumulative line over the bars.
    painter.setRenderHint(QPainter::Antialiasing);
    // A single period gives a path without a segment, so only its dot below marks it.
    QPainterPath path(cumulative_point(0));
    for (int period = 1; period < periods_.size(); ++period)
        path.lineTo(cumulative_point(period));
    painter.setPen(QPen(line_colour, 2));
    painter.drawPath(path);
    // A dot of radius 3 with the pen of width 2 is 8 across, so in narrower slots neighbouring
    // dots could overlap; there the line stands alone.
    if (slot >= 8) {
        painter.setBrush(line_colour);
        for (int period = 0; period < periods_.size(); ++period)
            painter.drawEllipse(cumulative_point(period), 3, 3);
    }
}
