#include "reports/pdf_text.h"

#include <QBuffer>
#include <QGuiApplication>
#include <QPageSize>
#include <QPainter>
#include <QPdfWriter>
#include <QRegularExpression>
#include <QtTest>

#include <functional>

namespace {

// The fonts of the reports: no ligatures, so each letter stays a letter.
QFont report_like_font(bool bold)
{
    QFont font;
    font.setFamilies({QStringLiteral("Segoe UI"), QStringLiteral("Arial"), QStringLiteral("DejaVu Sans")});
    font.setPointSizeF(8.5);
    font.setBold(bold);
    font.setStyleStrategy(QFont::PreferNoShaping);
    return font;
}

// A one-page PDF at the reports' resolution; `paint` draws on it. The
// creation time is left out, so that two documents can be compared byte for
// byte.
QByteArray pdf_of(const std::function<void(QPainter &, QPdfWriter &)> &paint)
{
    QBuffer buffer;
    buffer.open(QIODevice::WriteOnly);
    {
        QPdfWriter writer(&buffer);
        writer.setResolution(1200);
        writer.setPageSize(QPageSize(QPageSize::A4));
        writer.setPageMargins(QMarginsF(0, 0, 0, 0));
        QPainter painter(&writer);
        painter.setPen(QColor(0x11, 0x18, 0x27));
        paint(painter, writer);
    }
    QByteArray bytes = buffer.data();
    static const QRegularExpression creation(QStringLiteral("/CreationDate \\(D:[0-9Z+'-]*\\)"));
    return QString::fromLatin1(bytes).replace(creation, QString()).toLatin1();
}

// Places that don't fall on whole dots, so that rounding shows.
const QList<QPointF> origins = {QPointF(708.6614, 1933.890625), QPointF(4321.123456, 2500.5), QPointF(9000.015, 13000)};

} // namespace

class TestPdfText : public QObject {
    Q_OBJECT

private Q_SLOTS:
    void lines_come_out_as_drawText_makes_them_data();
    void lines_come_out_as_drawText_makes_them();
    void width_is_the_font_metrics_advance_data() { lines_come_out_as_drawText_makes_them_data(); }
    void width_is_the_font_metrics_advance();
    void letters_of_other_fonts_and_layouts_take_qt_own_way();
};

void TestPdfText::lines_come_out_as_drawText_makes_them_data()
{
    QTest::addColumn<QString>("text");
    QTest::addColumn<bool>("bold");
    QTest::addColumn<bool>("simple"); // put together letter by letter

    QTest::newRow("turkish letters") << QStringLiteral("İŞĞÜÖÇ ışğüöç Beton C30 dökümü") << false << true;
    QTest::newRow("bold heading") << QStringLiteral("Birim Fiyat") << true << true;
    QTest::newRow("units") << QStringLiteral("m² m³ %5 €") << false << true;
    QTest::newRow("numbers") << QStringLiteral("1.234.567.890,12") << false << true;
    QTest::newRow("pairs other fonts kern") << QStringLiteral("AVATAR To Ta Wa. LT Yy") << false << true;
    QTest::newRow("ligature letters") << QStringLiteral("Teklifler fi fl ffi") << false << true;
    QTest::newRow("blanks at the ends") << QStringLiteral("  iki  boşluk  ") << false << true;
    QTest::newRow("punctuation") << QStringLiteral("(a) [b] {c} \"d\" 'e' a-b a/b a_b #&*+=<>?!") << false << true;
    QTest::newRow("combining dot") << QStringLiteral("i\u0307stanbul") << false << false;
    QTest::newRow("tab") << QStringLiteral("a\tb") << false << false;
    QTest::newRow("no-break space") << QStringLiteral("10\u00a0m²") << false << false;
    QTest::newRow("soft hyphen") << QStringLiteral("uzun\u00adkelime") << false << false;
    QTest::newRow("right to left") << QStringLiteral("abc \u05d0\u05d1\u05d2 12") << false << false;
    QTest::newRow("arabic") << QStringLiteral("\u0645\u0631\u062d\u0628\u0627") << false << false;
    QTest::newRow("letter beyond the basic plane") << QStringLiteral("a\U0001d400b") << false << false;
}

// The PDF is the same byte for byte whether the line goes through drawText
// or is put together here.
void TestPdfText::lines_come_out_as_drawText_makes_them()
{
    QFETCH(QString, text);
    QFETCH(bool, bold);
    QFETCH(bool, simple);
    const QFont font = report_like_font(bold);

    const QByteArray expected = pdf_of([&](QPainter &painter, QPdfWriter &) {
        painter.setFont(font);
        for (const QPointF &origin : origins)
            painter.drawText(origin, text);
    });
    bool was_simple = false;
    const QByteArray made = pdf_of([&](QPainter &painter, QPdfWriter &writer) {
        PdfLineText line(font, &writer);
        was_simple = line.is_simple(text);
        painter.setFont(report_like_font(!bold)); // the line keeps to its own font
        for (const QPointF &origin : origins)
            line.draw(painter, origin, text);
    });
    QCOMPARE(was_simple, simple);
    QVERIFY(expected.contains("/FontFile2")); // the text was drawn, in an embedded font
    QCOMPARE(made, expected);
}

void TestPdfText::width_is_the_font_metrics_advance()
{
    QFETCH(QString, text);
    QFETCH(bool, bold);
    const QFont font = report_like_font(bold);
    pdf_of([&](QPainter &, QPdfWriter &writer) {
        PdfLineText line(font, &writer);
        const double expected = QFontMetricsF(font, &writer).horizontalAdvance(text);
        QVERIFY(expected > 0);
        QCOMPARE(line.advance(text), expected);
        QCOMPARE(line.advance(text), expected); // again, from what was looked up
    });
}

// Lines of looked-up letters and of the others, mixed, still come out as
// drawText makes them, each in the line's font.
void TestPdfText::letters_of_other_fonts_and_layouts_take_qt_own_way()
{
    const QStringList texts = {QStringLiteral("Sıva"), QStringLiteral("\u05d0\u05d1"), QStringLiteral("m²"),
                               QStringLiteral("a\tb"), QStringLiteral("Dolgu")};
    const QFont font = report_like_font(false);
    const QFont other = report_like_font(true);
    const QByteArray expected = pdf_of([&](QPainter &painter, QPdfWriter &) {
        for (qsizetype i = 0; i < texts.size(); ++i) {
            painter.setFont(i % 2 ? other : font);
            painter.drawText(origins[i % origins.size()] + QPointF(0, 200 * i), texts[i]);
        }
    });
    const QByteArray made = pdf_of([&](QPainter &painter, QPdfWriter &writer) {
        PdfLineText regular(font, &writer);
        PdfLineText bold(other, &writer);
        for (qsizetype i = 0; i < texts.size(); ++i)
            (i % 2 ? bold : regular).draw(painter, origins[i % origins.size()] + QPointF(0, 200 * i), texts[i]);
    });
    QCOMPARE(made, expected);
}

QTEST_MAIN(TestPdfText)
#include "test_pdf_text.moc"
