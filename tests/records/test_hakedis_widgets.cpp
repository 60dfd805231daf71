/*
 * Exercises the card and the chart on their own, without the main window or a data file. The card
 * is given texts with their calculation and asked for its lines, check and chooser index; the
 * chart is given periods and asked for its bars and points. Painted output is measured too:
 * image_of() renders a chart, and coloured_run() finds how far a bar's colour reaches in one pixel
 * column. The colours and margins defined here must agree with what the chart paints, or the runs
 * come out wrong.
 */
#include "records/hakedis_card.h"
#include "records/hakedis_chart.h"
#include "tests/support/test_files.h"

#include <QApplication>
#include <QComboBox>
#include <QHelpEvent>
#include <QImage>
#include <QSignalSpy>
#include <QToolTip>
#include <QtTest>

// Lets a QVariant hold a Withholding, so that value<Withholding>() can take it from the recorded
// signal. The macro must stand outside the unnamed namespace.
Q_DECLARE_METATYPE(Withholding)

namespace {

const QColor work_colour(0xf9, 0x73, 0x16);
const QColor net_colour(0x94, 0xa3, 0xb8);

// The defaults give a record whose typed net equals the computed one. Withholding comes first here
// but last in HakedisTexts.
HakedisTexts march(const std::string &withholding = {}, const std::string &net = "1.412.500,00")
{
    return {"1.250.000,00", "20", "6", "12.500,00", net, withholding};
}

// Between the legend and the period labels, which share the bars' colours.
constexpr int plot_top = 30;
constexpr int labels_height = 24;

// The pixels of `colour` in the image's column x of the plot: from the
// first to the last one, whatever crosses them between (the cumulative
// line); length 0 when there are none.
struct Run {
    int top = -1;
    int length = 0;
};
Run coloured_run(const QImage &image, int x, const QColor &colour)
{
    Run run;
    for (int y = plot_top; y < image.height() - labels_height; ++y) {
        if (image.pixelColor(x, y) != colour)
            continue;
        if (run.top < 0)
            run.top = y;
        // Set again at each match, the length ends up reaching to the last one: matches in rows 50
        // to 60 and 64 to 100 give top 50 and length 51.
        run.length = y - run.top + 1;
    }
    return run;
}

// grab() paints the widget even if it was never shown; RGB32 drops the alpha channel, so pixels
// compare equal to the opaque colours above.
QImage image_of(QWidget &widget) { return widget.grab().toImage().convertToFormat(QImage::Format_RGB32); }

} // namespace

// QtTest calls a _data slot first to fill the rows, then runs the slot of the same name once for
// each row.
class TestHakedisWidgets : public QObject {
    Q_OBJECT

private Q_SLOTS:
    void card_shows_the_lines_and_the_check_data();
    void card_shows_the_lines_and_the_check();
    void card_shows_cumulative_figures_of_a_record_only();
    void card_chooser_reports_the_users_rate();
    void chart_bars_stand_as_high_as_their_amounts_data();
    void chart_bars_stand_as_high_as_their_amounts();
    void chart_cumulative_line_rises_with_the_periods();
    void chart_hover_shows_the_periods_amounts();
    void chart_without_periods_paints_no_bars();
};

void TestHakedisWidgets::card_shows_the_lines_and_the_check_data()
{
    QTest::addColumn<HakedisTexts>("texts");
    QTest::addColumn<QStringList>("lines");
    QTest::addColumn<QString>("check");
    // The index in the chooser, where "yok" is 0, "4/10" is 3 and "tamamı" is 7.
    QTest::addColumn<int>("chosen");

    QTest::newRow("no withholding") << march()
                                    << QStringList{"İmalat Tutarı=1.250.000,00", "KDV (%20)=250.000,00",
                                                   "KDV Tevkifatı (yok)=0,00",   "Teminat Kesintisi (%6)=75.000,00",
                                                   "Diğer Kesinti=12.500,00",    "Hesaplanan Net Ödeme=1.412.500,00"}
                                    << "✓ Girilen net ödeme hesaplananla aynı." << 0;
    QTest::newRow("4/10 withheld") << march(
        "4/10") << QStringList{"İmalat Tutarı=1.250.000,00",      "KDV (%20)=250.000,00",
                               "KDV Tevkifatı (4/10)=100.000,00", "Teminat Kesintisi (%6)=75.000,00",
                               "Diğer Kesinti=12.500,00",         "Hesaplanan Net Ödeme=1.312.500,00"}
                                   << "⚠ Girilen net ödeme hesaplanandan 100.000,00 TL farklı." << 3;
    // Without a readable work amount the figures turn into dashes, even the empty other deduction.
    // The rates still show: "%20" reads as 20 and an empty Teminat as 0.
    QTest::newRow("unreadable") << HakedisTexts{"bir milyon", "%20", "", "", "", "tamamı"}
                                << QStringList{"İmalat Tutarı=—",          "KDV (%20)=—",
                                               "KDV Tevkifatı (tamamı)=—", "Teminat Kesintisi (%0)=—",
                                               "Diğer Kesinti=—",          "Hesaplanan Net Ödeme=—"}
                                << "⚠ İmalat Tutarı okunamadı." << 7;
}

void TestHakedisWidgets::card_shows_the_lines_and_the_check()
{
    QFETCH(HakedisTexts, texts);
    QFETCH(QStringList, lines);
    QFETCH(QString, check);
    QFETCH(int, chosen);
    HakedisCard card;
    // Puts chooser index 6 and a net of 1.187.500,00 on the card first, so whatever the second
    // call fails to replace shows up in the comparisons.
    card.show_calculation(march("9/10"), calculate_hakedis(march("9/10"))); // shown before
    card.show_calculation(texts, calculate_hakedis(texts));
    QCOMPARE(card.line_texts(), lines);
    QCOMPARE(card.check_line(), check);
    QCOMPARE(card.withholding_chooser()->currentIndex(), chosen);
    QVERIFY(card.cumulative_texts().isEmpty());
}

void TestHakedisWidgets::card_shows_cumulative_figures_of_a_record_only()
{
    const Json records = fixture_json(R"([
      {"İmalat Tutarı": "1.250.000,00", "KDV %": "20", "Teminat %": "6", "Diğer Kesinti": "12.500,00"},
      {"İmalat Tutarı": "?"},
      {"İmalat Tutarı": "2.180.400,00", "KDV %": "20", "Teminat %": "6", "Diğer Kesinti": "0"}
    ])");
    // Built on the address of `records`, which must therefore outlive it.
    const HakedisRegister hakedis(&records);
    HakedisCard card;
    // Record 1 holds the unreadable "?", so the sum before April is March alone, and the card adds
    // a note that 1 earlier record was left out.
    const CumulativeFigures april = hakedis.cumulative(2);
    card.show_calculation(hakedis_texts(records.items()[2]), april.current, april);
    QCOMPARE(card.cumulative_texts(),
             (QStringList{"1.250.000,00|2.180.400,00|3.430.400,00", "1.412.500,00|2.485.656,00|3.898.156,00",
                          "1 önceki kayıt hesaba katılmadı."}));
    // For the unreadable record itself the middle figure is a dash and the sum stays at March's.
    // No note follows, since the one record before it could be read.
    const CumulativeFigures gap = hakedis.cumulative(1);
    card.show_calculation(hakedis_texts(records.items()[1]), gap.current, gap);
    QCOMPARE(card.cumulative_texts(), (QStringList{"1.250.000,00|—|1.250.000,00", "1.412.500,00|—|1.412.500,00"}));
    // The inputs being typed have no place in the register.
    card.show_calculation(march(), calculate_hakedis(march()));
    QVERIFY(card.cumulative_texts().isEmpty());
}

void TestHakedisWidgets::card_chooser_reports_the_users_rate()
{
    HakedisCard card;
    QSignalSpy chosen(&card, &HakedisCard::withholding_chosen);
    // Moves the chooser to "2/10" from code. Were that reported, showing a record would pass for
    // the user's choice of a rate.
    card.show_calculation(march("2/10"), calculate_hakedis(march("2/10")));
    QCOMPARE(chosen.count(), 0); // showing a record is no choice
    QComboBox *chooser = card.withholding_chooser();
    QStringList rates;
    for (int index = 0; index < chooser->count(); ++index)
        rates << chooser->itemText(index);
    QCOMPARE(rates, (QStringList{"yok", "2/10", "3/10", "4/10", "5/10", "7/10", "9/10", "tamamı"}));
    card.show();
    QVERIFY(QTest::qWaitForWindowExposed(&card));
    chooser->setFocus();
    QTest::keyClick(chooser, Qt::Key_Down);
    QCOMPARE(chosen.count(), 1);
    // One step down from "2/10" is "3/10". Its index is 2, so the 3 shows that the signal carries
    // the rate and not the list position.
    QCOMPARE(chosen.front().front().value<Withholding>(), Withholding{3});
}

void TestHakedisWidgets::chart_bars_stand_as_high_as_their_amounts_data()
{
    QTest::addColumn<QList<qint64>>("works");
    QTest::addColumn<QList<qint64>>("nets");

    // In this row the tallest bar is a net, in the next two a work bar, so both ways of finding
    // the tallest are used below.
    QTest::newRow("sample") << QList<qint64>{125000000, 218040000} << QList<qint64>{141250000, 248565600};
    QTest::newRow("one period") << QList<qint64>{100000} << QList<qint64>{25000};
    QTest::newRow("a zero net") << QList<qint64>{400000, 100000, 300000} << QList<qint64>{0, 200000, 100000};
}

void TestHakedisWidgets::chart_bars_stand_as_high_as_their_amounts()
{
    QFETCH(QList<qint64>, works);
    QFETCH(QList<qint64>, nets);
    QList<ChartPeriod> periods;
    Kurus cumulative = 0;
    for (qsizetype i = 0; i < works.size(); ++i) {
        cumulative += nets[i];
        periods.append({QStringLiteral("Dönem %1").arg(i + 1), works[i], nets[i], cumulative});
    }
    HakedisChart chart;
    chart.resize(480, 260);
    chart.set_periods(periods);
    const QImage image = image_of(chart);

    // Work and net bars share one scale, so the highest amount of both sets is the measure for the
    // rest.
    const Kurus highest =
        std::max(*std::max_element(works.begin(), works.end()), *std::max_element(nets.begin(), nets.end()));
    const QRectF tallest = works.contains(highest) ? chart.work_bar(int(works.indexOf(highest)))
                                                   : chart.net_bar(int(nets.indexOf(highest)));
    const double full = tallest.height();
    // A full height over 100 px keeps the 1.5 px tolerance below under 1.5 percent of it.
    QVERIFY(full > 100);
    int zero_line = -1;
    for (qsizetype i = 0; i < periods.size(); ++i) {
        const struct {
            QRectF bar;
            QColor colour;
            Kurus amount;
        } bars[] = {{chart.work_bar(int(i)), work_colour, works[i]}, {chart.net_bar(int(i)), net_colour, nets[i]}};
        for (const auto &bar : bars) {
            // A zero amount leaves no pixels to find, and the empty run's top of -1 would break
            // the comparison of bottoms.
            if (bar.amount == 0) {
                QCOMPARE(bar.bar.height(), 0.0);
                continue;
            }
            // The cumulative line's dot at the middle of the period may
            // cover one side's top: the other side shows it.
            const Run left = coloured_run(image, int(bar.bar.left()) + 2, bar.colour);
            const Run right = coloured_run(image, int(bar.bar.right()) - 3, bar.colour);
            const Run run = left.length >= right.length ? left : right;
            // In "one period" the net is 25000 against 100000, so its run must be a quarter of the
            // full height.
            const double expected = full * double(bar.amount) / double(highest);
            QVERIFY2(qAbs(run.length - expected) <= 1.5,
                     qPrintable(QStringLiteral("%1 px for %2 px").arg(run.length).arg(expected)));
            // All bars stand on one zero line.
            const int bottom = run.top + run.length;
            // The first bar measured sets the line; the later ones may differ by 1 px for
            // rounding.
            if (zero_line < 0)
                zero_line = bottom;
            QVERIFY(qAbs(bottom - zero_line) <= 1);
        }
    }
}

void TestHakedisWidgets::chart_cumulative_line_rises_with_the_periods()
{
    HakedisChart chart;
    chart.resize(480, 260);
    // The bars are all equal while the cumulative amounts are 100, 200 and 400, so the second step
    // is twice the first.
    chart.set_periods({{"Mart", 100, 100, 100}, {"Nisan", 100, 100, 200}, {"Mayıs", 100, 100, 400}});
    const QPointF first = chart.cumulative_point(0);
    const QPointF second = chart.cumulative_point(1);
    const QPointF third = chart.cumulative_point(2);
    // On its own scale: the last point at the top, equal steps in amount
    // equal steps in height.
    QVERIFY(first.y() > second.y() && second.y() > third.y());
    QVERIFY(qAbs((first.y() - second.y()) * 2 - (second.y() - third.y())) < 0.5);
    // A bar of 100 has the full height here, and the cumulative 400 ends level with it. On the
    // bars' scale that point would lie four times as high.
    QVERIFY(qAbs(third.y() - chart.work_bar(0).top()) < 0.5);
    // Drawn in the line's colour.
    const QImage image = image_of(chart);
    QCOMPARE(image.pixelColor(third.toPoint()), QColor(0xf8, 0xfa, 0xfc));
}

void TestHakedisWidgets::chart_hover_shows_the_periods_amounts()
{
    HakedisChart chart;
    chart.resize(480, 260);
    chart.set_periods(
        {{"Mart 2025", 125000000, 141250000, 141250000}, {"Nisan 2025", 218040000, 248565600, 389815600}});
    chart.show();
    QVERIFY(QTest::qWaitForWindowExposed(&chart));
    const QPoint over_april = chart.net_bar(1).center().toPoint();
    QCOMPARE(chart.period_at(over_april), std::optional<int>(1));
    QCOMPARE(chart.period_at(chart.work_bar(0).center()), std::optional<int>(0));
    // A point near the corner belongs to no period, so the optional is empty.
    QVERIFY(!chart.period_at(QPointF(2, 2)));
    const QString expected = QStringLiteral(
        "Nisan 2025\nİmalat: 2.180.400,00 TL\nNet Ödeme: 2.485.656,00 TL\nToplam Net Ödeme: 3.898.156,00 TL");
    QCOMPARE(chart.tooltip_text(1), expected);
    // Sent directly, the event stands in for a resting mouse and doesn't depend on the tool tip
    // delay. It needs the position twice, in the widget and on the screen.
    QHelpEvent hover(QEvent::ToolTip, over_april, chart.mapToGlobal(over_april));
    QApplication::sendEvent(&chart, &hover);
    QTRY_COMPARE(QToolTip::text(), expected);
}

void TestHakedisWidgets::chart_without_periods_paints_no_bars()
{
    HakedisChart chart;
    chart.resize(300, 200);
    // Periods are set first so that the empty list has bars to take away.
    chart.set_periods({{"Mart", 500, 500, 500}});
    chart.set_periods({});
    const QImage image = image_of(chart);
    // With no periods there is no bar rectangle to say where to look, so every column is scanned.
    for (int x = 0; x < image.width(); ++x) {
        QCOMPARE(coloured_run(image, x, work_colour).length, 0);
        QCOMPARE(coloured_run(image, x, net_colour).length, 0);
    }
}

// Supplies main() with the QApplication that widgets need. The moc output is included after it
// because the Q_OBJECT class is declared in a .cpp.
QTEST_MAIN(TestHakedisWidgets)
#include "test_hakedis_widgets.moc"
