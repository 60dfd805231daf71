#pragma once

#include "core/numbers.h"

#include <QList>
#include <QRectF>
#include <QString>
#include <QWidget>

#include <optional>

// One period of the progress-payment chart.
struct ChartPeriod {
    QString label; // the record's "Dönem"
    Kurus work = 0;
    Kurus net = 0;
    Kurus cumulative_net = 0; // the net of this period and all before it
};

// The periods of the Hakediş register as a chart, painted in the program's
// colours: per period an İmalat bar (orange) and a Net Ödeme bar (grey)
// side by side on one scale from zero, and the cumulative net as a line on
// a scale of its own (right). Hovering a bar shows its period's amounts.
class HakedisChart : public QWidget {
    Q_OBJECT

public:
    explicit HakedisChart(QWidget *parent = nullptr);

    void set_periods(QList<ChartPeriod> periods);
    const QList<ChartPeriod> &periods() const { return periods_; }

    // Where a period's bars stand, in the widget's coordinates; empty
    // rectangles for an amount of 0.
    QRectF work_bar(int period) const;
    QRectF net_bar(int period) const;
    // The point of the cumulative line at a period.
    QPointF cumulative_point(int period) const;
    // The period whose bars (with the gap around them) hold the point.
    std::optional<int> period_at(QPointF point) const;
    // What hovering a period's bars shows.
    QString tooltip_text(int period) const;

    QSize sizeHint() const override;
    QSize minimumSizeHint() const override;

protected:
    bool event(QEvent *event) override;
    void paintEvent(QPaintEvent *event) override;

private:
    QRectF plot_area() const;
    double slot_width() const;
    double bar_y(Kurus amount) const;
    double line_y(Kurus amount) const;
    QRectF bar(int period, Kurus amount, int side) const;

    QList<ChartPeriod> periods_;
    // The bars' scale runs from bar_low_ to bar_high_ (0 included), the
    // line's from line_low_ to line_high_.
    Kurus bar_low_ = 0;
    Kurus bar_high_ = 0;
    Kurus line_low_ = 0;
    Kurus line_high_ = 0;
};
