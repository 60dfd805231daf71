/*
 * Checks that widgets under the program's style sheet end up with the built-in font family, in
 * regular and in bold. The font and the style sheet are set once for the whole application, then
 * each data row builds one widget and looks at the font it resolves to.
 */
#include "app/program_font.h"
#include "window/style.h"

#include <QApplication>
#include <QFontDatabase>
#include <QFontInfo>
#include <QLabel>
#include <QPushButton>
#include <QtTest>

// The program's text comes in its built-in face wherever the system has
// none of the style sheet's families, in regular and bold alike.

class TestProgramFont : public QObject {
    Q_OBJECT

private Q_SLOTS:
    void initTestCase();
    void styled_widgets_take_the_program_font_data();
    void styled_widgets_take_the_program_font();
};

void TestProgramFont::initTestCase()
{
    // When this fails, Qt Test runs none of the test functions.
    QVERIFY(install_program_font());
    qApp->setStyleSheet(STYLE);
}

void TestProgramFont::styled_widgets_take_the_program_font_data()
{
    QTest::addColumn<QString>("inline_style");
    QTest::addColumn<bool>("bold");
    QTest::newRow("label") << QString() << false;
    QTest::newRow("page title") << QStringLiteral("font-size:25px;font-weight:900;color:white") << true;
    // "#button" is a marker for the test, not a style: it selects a QPushButton, which gets no
    // inline style.
    QTest::newRow("push button") << QStringLiteral("#button") << true;
}

void TestProgramFont::styled_widgets_take_the_program_font()
{
    QFETCH(QString, inline_style);
    QFETCH(bool, bold);
    // With either family on the system, the style sheet can be met without the built-in font.
    if (QFontDatabase::hasFamily(QStringLiteral("Segoe UI")) || QFontDatabase::hasFamily(QStringLiteral("Arial")))
        QSKIP("the system has a family that the style sheet names");

    std::unique_ptr<QWidget> widget;
    if (inline_style == QLatin1String("#button")) {
        widget = std::make_unique<QPushButton>(QStringLiteral("Kalem Ekle"));
    } else {
        auto label = std::make_unique<QLabel>(QStringLiteral("Keşif & Metraj"));
        label->setStyleSheet(inline_style);
        widget = std::move(label);
    }
    // The widget is never shown, so the style sheet's font has to be applied by hand before it is
    // read.
    widget->ensurePolished();
    // QFontInfo tells the font that was matched, while widget->font() tells only what was asked
    // for.
    const QFontInfo info(widget->font());
    QCOMPARE(info.family(), QString::fromLatin1(PROGRAM_FONT_FAMILY));
    QCOMPARE(info.bold(), bold);
}

QTEST_MAIN(TestProgramFont)
#include "test_program_font.moc"
