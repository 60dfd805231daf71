/*
 * Starts the tarvelo-dxf program as a separate process and checks what a user would see: exit
 * status, standard output, standard error and the PNG. A test writes DXF bytes into a temporary
 * folder, passes the path through run() and compares the bytes that come back. Expected text goes
 * through lines(), so it carries the platform's line end, and pictures are read back as pixels
 * through the where_ helpers. The tests share only constant drawings and rely on three statuses: 0
 * for success, 1 for a file that can't be read or written, 2 for wrong arguments.
 */
#include "core/line_end.h"
#include "tests/support/test_files.h"

#include <QColor>
#include <QDir>
#include <QImage>
#include <QProcess>
#include <QTemporaryDir>
#include <QtTest>

namespace {

// The totals the tests expect come from here: the LINE from (0, 0) to (3, 4) is 5 long, the closed
// 4 x 3 polyline is 14 around with an area of 12, and the INSERT counts as 1 without a point. The
// CIRCLE shows up only with --raw. Two tests append entities after the final EOF, and one of them
// expects these to be counted, so reading must go on past it.
const QByteArray first_example = "0\nLINE\n8\nDuvar\n10\n0\n20\n0\n11\n3\n21\n4\n"
                                 "0\nLWPOLYLINE\n8\nDoseme\n70\n1\n10\n0\n20\n0\n10\n4\n20\n0\n"
                                 "10\n4\n20\n3\n10\n0\n20\n3\n"
                                 "0\nINSERT\n8\nKapi\n"
                                 "0\nCIRCLE\n8\nDaire\n10\n0\n20\n0\n40\n1\n0\nEOF\n";

// A 200 x 100 rectangle from the origin on Duvar (red), the first fifth of
// its bottom side on Aks (blue) and an INSERT at its top right corner on Kapi
// (green), after a LAYER table that gives the colours.
const QByteArray rectangle = "0\nSECTION\n2\nTABLES\n0\nTABLE\n2\nLAYER\n"
                             "0\nLAYER\n2\nDuvar\n62\n1\n0\nLAYER\n2\nAks\n62\n5\n0\nLAYER\n2\nKapi\n62\n3\n"
                             "0\nENDTAB\n0\nENDSEC\n0\nSECTION\n2\nENTITIES\n"
                             "0\nLWPOLYLINE\n8\nDuvar\n70\n1\n10\n0\n20\n0\n10\n200\n20\n0\n"
                             "10\n200\n20\n100\n10\n0\n20\n100\n"
                             "0\nLINE\n8\nAks\n10\n0\n20\n0\n11\n40\n21\n0\n"
                             "0\nINSERT\n8\nKapi\n10\n200\n20\n100\n0\nENDSEC\n0\nEOF\n";

// Compared exactly with pixels outside the shapes, so a change of the picture's background has to
// be made here too.
const QColor BACKGROUND(0x11, 0x18, 0x27);

// The places along a line of pixels (a column down from `start`, or a row
// across) whose pixels have the colour.
QList<int> where_along(const QImage &image, QPoint start, Qt::Orientation along, const QColor &colour)
{
    // The places come out in rising order, so the first ones lie nearest the left or top edge.
    // Equality is exact: a pixel blended with its neighbours by smoothing is not counted.
    QList<int> places;
    // The scan covers the whole line from pixel 0; `start` only picks the column or the row.
    const int length = along == Qt::Vertical ? image.height() : image.width();
    for (int i = 0; i < length; ++i) {
        const QPoint at = along == Qt::Vertical ? QPoint(start.x(), i) : QPoint(i, start.y());
        if (image.pixelColor(at) == colour)
            places.append(i);
    }
    return places;
}

// Gives row numbers, which grow downwards, against the drawing's y.
QList<int> where_in_column(const QImage &image, int x, const QColor &colour)
{
    return where_along(image, QPoint(x, 0), Qt::Vertical, colour);
}

// Gives column numbers; in a picture with a legend these can lie beyond the drawing's own width.
QList<int> where_in_row(const QImage &image, int y, const QColor &colour)
{
    return where_along(image, QPoint(0, y), Qt::Horizontal, colour);
}

struct Run {
    // Stays -1 when the program could not start, crashed or ran too long. No test expects -1, so
    // such a run fails at the status check.
    int status = -1;
    // Raw bytes, not decoded text, so that line ends and UTF-8 are compared as the program wrote
    // them.
    QByteArray out;
    QByteArray err;
};

// Blocks until the program ends, for at most 30 seconds. Output is collected while waiting, so a
// child that writes megabytes does not stall on a full pipe.
Run run(const QStringList &arguments)
{
    QProcess process;
    // The build must define the macro as a string literal, since QStringLiteral puts a prefix on
    // it. The arguments go over as a list without a shell, so spaces in a path need no quoting.
    process.start(QStringLiteral(TARVELO_DXF_PROGRAM), arguments);
    Run result;
    // waitForFinished() is also false when the program failed to start. The exit status is asked
    // as well because the exit code means nothing after a crash. On a timeout the QProcess
    // destructor kills the child.
    if (!process.waitForFinished(30000) || process.exitStatus() != QProcess::NormalExit)
        return result;
    result.status = process.exitCode();
    result.out = process.readAllStandardOutput();
    result.err = process.readAllStandardError();
    return result;
}

// The text's lines joined with the platform's line end, one after the last.
QByteArray lines(std::initializer_list<const char *> list)
{
    // Built from pointer and length, so the line end needs no terminating zero.
    const QByteArray end(line_end().data(), static_cast<qsizetype>(line_end().size()));
    QByteArray text;
    for (const char *line : list)
        text += QByteArray(line) + end;
    return text;
}

} // namespace

// Qt Test runs the private slots one by one, and a slot ending in _data first fills the table of
// rows for the slot it is named after. Files are written to a temporary folder made by the test
// itself, so the tests don't depend on their order.
class TestTarveloDxf : public QObject {
    Q_OBJECT

private Q_SLOTS:
    void first_example_records();
    void raw_totals();
    void no_entities_gives_an_empty_list();
    void very_long_layer_name();
    void unreadable_file_data();
    void unreadable_file();
    void usage_errors_data();
    void usage_errors();
    void help();
    void picture_fits_the_drawing_y_up();
    void picture_at_the_default_size_same_records();
    void unwritable_picture();
    void raw_records_with_curves();
    void messages_in_turkish_data();
    void messages_in_turkish();
};

// The records come sorted by layer name, not in file order: Doseme precedes Duvar although its
// entity comes second. Daire, which holds only a circle, gets no record here.
void TestTarveloDxf::first_example_records()
{
    QTemporaryDir folder;
    // The space and the Turkish letter in the name check that the path reaches the program intact.
    const QString path = write_bytes(folder.filePath(QStringLiteral("kat planı.dxf")), first_example);
    const Run result = run({path});
    QCOMPARE(result.status, 0);
    QCOMPARE(result.err, QByteArray());
    QCOMPARE(result.out,
             lines({"[",
                    "  {",
                    "    \"Layer\": \"Doseme\",",
                    "    \"Toplam Uzunluk\": 14.0,",
                    "    \"Kapalı Alan\": 12.0,",
                    "    \"Blok Adedi\": 0",
                    "  },",
                    "  {",
                    "    \"Layer\": \"Duvar\",",
                    "    \"Toplam Uzunluk\": 5.0,",
                    "    \"Kapalı Alan\": 0.0,",
                    "    \"Blok Adedi\": 0",
                    "  },",
                    "  {",
                    "    \"Layer\": \"Kapi\",",
                    "    \"Toplam Uzunluk\": 0.0,",
                    "    \"Kapalı Alan\": 0.0,",
                    "    \"Blok Adedi\": 1",
                    "  }",
                    "]"}));
}

void TestTarveloDxf::raw_totals()
{
    QTemporaryDir folder;
    const QString path =
        write_bytes(folder.filePath(QStringLiteral("a.dxf")), "0\nLINE\n8\nÇatı\n10\n0\n20\n0\n11\n12.345\n21\n0\n");
    // Without --raw the totals are rounded to two decimals: 12.345 becomes 12.35.
    const QByteArray rounded = lines({"[", "  {", "    \"Layer\": \"Çatı\",", "    \"Toplam Uzunluk\": 12.35,",
                                      "    \"Kapalı Alan\": 0.0,", "    \"Blok Adedi\": 0", "  }", "]"});
    const QByteArray raw = lines({"[", "  {", "    \"Layer\": \"Çatı\",", "    \"Toplam Uzunluk\": 12.345,",
                                  "    \"Kapalı Alan\": 0.0,", "    \"Blok Adedi\": 0", "  }", "]"});
    QCOMPARE(run({path}).out, rounded);
    const Run result = run({QStringLiteral("--raw"), path});
    QCOMPARE(result.status, 0);
    QCOMPARE(result.out, raw);
    // The option is accepted after the file as well as before it.
    QCOMPARE(run({path, QStringLiteral("--raw")}).out, raw);
}

// An empty file is a valid drawing with nothing in it: status 0 and an empty list, not an error.
void TestTarveloDxf::no_entities_gives_an_empty_list()
{
    QTemporaryDir folder;
    const QString path = write_bytes(folder.filePath(QStringLiteral("bos.dxf")), QByteArray());
    const Run result = run({path});
    QCOMPARE(result.status, 0);
    QCOMPARE(result.out, lines({"[]"}));
}

// A layer name of megabytes is written whole, escaped, in its place.
void TestTarveloDxf::very_long_layer_name()
{
    // 3 << 20 is 3,145,728 letters.
    const QByteArray letters(3 << 20, 'x');
    const QByteArray name = "Uzun \"ad\"\t" + letters + "\\\x01\xc3\xa7";
    QTemporaryDir folder;
    const QString path = write_bytes(folder.filePath(QStringLiteral("uzun.dxf")),
                                     "0\nLINE\n8\n" + name + "\n10\n0\n20\n0\n11\n3\n21\n4\n0\nINSERT\n8\nKapi\n");
    const QByteArray escaped = "Uzun \\\"ad\\\"\\t" + letters + "\\\\\\u0001\xc3\xa7";
    const Run result = run({path});
    QCOMPARE(result.status, 0);
    // Kapi comes first by name though its entity is second in the file. The temporary behind
    // constData() lives until the end of this full expression, so lines() copies it in time.
    const QByteArray expected = lines({"[", "  {", "    \"Layer\": \"Kapi\",", "    \"Toplam Uzunluk\": 0.0,",
                                       "    \"Kapalı Alan\": 0.0,", "    \"Blok Adedi\": 1", "  },", "  {",
                                       ("    \"Layer\": \"" + escaped + "\",").constData(),
                                       "    \"Toplam Uzunluk\": 5.0,", "    \"Kapalı Alan\": 0.0,",
                                       "    \"Blok Adedi\": 0", "  }", "]"});
    // The sizes are compared first, so lost or extra bytes show up as two plain numbers.
    QCOMPARE(result.out.size(), expected.size());
    QVERIFY(result.out == expected);
}

void TestTarveloDxf::unreadable_file_data()
{
    QTest::addColumn<bool>("folder");
    QTest::newRow("missing") << false;
    QTest::newRow("folder") << true;
}

void TestTarveloDxf::unreadable_file()
{
    QFETCH(bool, folder);
    QTemporaryDir root;
    const QString path = root.filePath(QStringLiteral("x.dxf"));
    // In the other row nothing is created, so the same path names a missing file.
    if (folder)
        QVERIFY(QDir().mkpath(path));
    const Run result = run({path});
    QCOMPARE(result.status, 1);
    QCOMPARE(result.out, QByteArray());
    QVERIFY2(result.err.startsWith("tarvelo-dxf: " + path.toUtf8() + ": "), result.err.constData());
    // The message must be longer than its prefix and line end, which means that some reason is
    // given.
    QVERIFY(result.err.size() > QByteArray("tarvelo-dxf: " + path.toUtf8() + ": \n").size());
    QCOMPARE(result.err.count('\n'), 1);
    QVERIFY(result.err.endsWith('\n'));
}

void TestTarveloDxf::usage_errors_data()
{
    QTest::addColumn<QStringList>("arguments");
    QTest::newRow("no file") << QStringList{};
    QTest::newRow("only --raw") << QStringList{QStringLiteral("--raw")};
    QTest::newRow("unknown option") << QStringList{QStringLiteral("--rw"), QStringLiteral("a.dxf")};
    QTest::newRow("two files") << QStringList{QStringLiteral("a.dxf"), QStringLiteral("b.dxf")};
    // Here the option is the last argument and has no value; in the next row its value is there
    // but empty.
    QTest::newRow("--png without its file") << QStringList{QStringLiteral("a.dxf"), QStringLiteral("--png")};
    QTest::newRow("--png=") << QStringList{QStringLiteral("--png="), QStringLiteral("a.dxf")};
    QTest::newRow("--size without --png")
        << QStringList{QStringLiteral("--size"), QStringLiteral("800x600"), QStringLiteral("a.dxf")};
    // The other arguments are well formed, so the size alone must cause the refusal. The rows
    // cover missing, zero, negative and surplus numbers, a capital X, a leading space, the letter
    // O in place of zeros, and 16385, which lies just outside the accepted range.
    for (const char *size : {"800", "800x", "x600", "0x600", "800x0", "-800x600", "800x600x2", "800X600", "16385x100",
                             "100x99999", "8OOx600", " 800x600", ""})
        QTest::addRow("--size '%s'", size)
            << QStringList{QStringLiteral("--png"), QStringLiteral("a.png"), QStringLiteral("--size"),
                           QString::fromLatin1(size), QStringLiteral("a.dxf")};
    QTest::newRow("--size= bad") << QStringList{QStringLiteral("--png=a.png"), QStringLiteral("--size=12"),
                                                QStringLiteral("a.dxf")};
}

void TestTarveloDxf::usage_errors()
{
    QFETCH(QStringList, arguments);
    const Run result = run(arguments);
    // A file that can't be read gives 1, so 2 shows that the arguments themselves were refused.
    QCOMPARE(result.status, 2);
    QCOMPARE(result.out, QByteArray());
    // A wrong call gets the usage on standard error, while --help prints it on standard output.
    QVERIFY(result.err.contains("Kullanım: tarvelo-dxf"));
    // Nothing was read or written.
    QVERIFY(!QFile::exists(QStringLiteral("a.png")));
}

void TestTarveloDxf::help()
{
    const Run result = run({QStringLiteral("--help")});
    QCOMPARE(result.status, 0);
    QVERIFY(result.out.startsWith(
        "Kullanım: tarvelo-dxf [--raw] [--png RESİM.png [--size GENİŞLİKxYÜKSEKLİK]] DOSYA.dxf\n"));
    QVERIFY(result.out.contains("--raw"));
    QVERIFY(result.out.contains("--png RESİM.png"));
    // The default size named here is the one picture_at_the_default_size_same_records checks, so
    // the two change together.
    QVERIFY(result.out.contains("1600x1000"));
    QCOMPARE(result.err, QByteArray());

    // After --, a name that starts with a dash is a file.
    QTemporaryDir folder;
    write_bytes(folder.filePath(QStringLiteral("-plan.dxf")), first_example);
    // run() can't set a working directory, and the name must be given relative to one: a full path
    // would not start with a dash.
    QProcess process;
    process.setWorkingDirectory(folder.path());
    process.start(QStringLiteral(TARVELO_DXF_PROGRAM), {QStringLiteral("--"), QStringLiteral("-plan.dxf")});
    QVERIFY(process.waitForFinished(30000));
    QCOMPARE(process.exitCode(), 0);
    QVERIFY(process.readAllStandardOutput().contains("\"Doseme\""));
}

// A picture of 250 x 125 of the drawing: at 1.15 pixels a unit with a
// margin of 4% the rectangle spans the columns 10 to 240 and the rows 5
// (its top, y = 100) to 120 (its bottom, y = 0).
void TestTarveloDxf::picture_fits_the_drawing_y_up()
{
    QTemporaryDir folder;
    const QString drawing = write_bytes(folder.filePath(QStringLiteral("dikdörtgen.dxf")), rectangle);
    const QString png = folder.filePath(QStringLiteral("resim.png"));
    // 250 x 125 has the rectangle's own proportions, so both directions give the same scale: 230 /
    // 200 = 115 / 100 = 1.15. The edges therefore meet the margins on all four sides.
    const Run result =
        run({QStringLiteral("--png"), png, QStringLiteral("--size"), QStringLiteral("250x125"), drawing});
    QCOMPARE(result.status, 0);
    QCOMPARE(result.err, QByteArray());
    QImage image(png);
    // The drawing at 250 x 125, the legend to its right.
    QCOMPARE(image.height(), 125);
    QVERIFY2(image.width() > 250 + 40, qPrintable(QString::number(image.width())));
    // Without an alpha channel pixels read back opaque, so they can equal the plain colours below.
    image = image.convertToFormat(QImage::Format_RGB32);

    const QColor red(Qt::red), blue(Qt::blue), green(Qt::green);
    // The left and right sides from top to bottom, the top and bottom sides
    // across; the legend's red swatch lies beyond the drawing.
    QCOMPARE(where_in_row(image, 60, red).mid(0, 2), QList<int>({10, 240}));
    // Column 200 crosses the bottom side clear of Aks, which covers only columns 10 to 56 (40
    // units x 1.15 = 46). The fill between the sides is a blend and does not count as red. The
    // size is tested before the elements are read.
    const QList<int> right = where_in_column(image, 200, red);
    QVERIFY2(right.size() == 2 && std::abs(right[0] - 5) <= 1 && std::abs(right[1] - 120) <= 1,
             qPrintable(QStringLiteral("%1").arg(right.size())));
    // Aks over the start of the bottom side: blue at the bottom, so y points up.
    const QList<int> axis = where_in_column(image, 40, blue);
    // value(0) gives 0 for an empty list, so the failure message can be built even when no blue
    // was found.
    QVERIFY2(axis.size() == 1 && std::abs(axis[0] - 120) <= 1, qPrintable(QString::number(axis.value(0))));
    // 40 units are 46 pixels at this scale, which leaves some room at the ends.
    QVERIFY(where_in_row(image, axis[0], blue).size() >= 40);
    QVERIFY(where_in_column(image, 40, blue).size() == 1);
    // The marker: a small green ring around the top right corner.
    int ring = 0;
    // The corner (200, 100) falls on column 240, row 5; the window holds the pixels around it.
    for (int y = 0; y < 12; ++y)
        for (int x = 232; x < 248; ++x)
            ring += image.pixelColor(x, y) == green ? 1 : 0;
    QVERIFY2(ring >= 8, qPrintable(QString::number(ring)));
    // Inside, the translucent red fill; outside, the background.
    const QColor fill = image.pixelColor(160, 80);
    // The background has less red than green (0x11 against 0x18), so clearly more red means that
    // the fill was painted, and a colour other than pure red means that it is see-through.
    QVERIFY2(fill.red() > fill.green() + 20 && fill != red, qPrintable(fill.name()));
    // The three points lie right of the right side at column 240, below the bottom side at row
    // 120, and outside the bottom left corner.
    QCOMPARE(image.pixelColor(245, 60), BACKGROUND);
    QCOMPARE(image.pixelColor(160, 123), BACKGROUND);
    QCOMPARE(image.pixelColor(5, 123), BACKGROUND);
    // Nothing of the legend over the drawing: beside its left side, inside
    // the fill, the fill alone.
    for (int y = 10; y < 100; ++y)
        for (int x = 12; x < 60; ++x)
            QVERIFY2(image.pixelColor(x, y) == image.pixelColor(100, y),
                     qPrintable(QStringLiteral("%1, %2").arg(x).arg(y)));
    // The legend right of the drawing: swatches of the three colours.
    for (const QColor &swatch : {red, blue, green}) {
        int found = 0;
        // The search starts at column 250, the first one past the drawing. The width checked above
        // exceeds 290, so each pixel read lies inside the image.
        for (int y = 12; y < 90; ++y)
            for (int x = 250; x < 290; ++x)
                found += image.pixelColor(x, y) == swatch ? 1 : 0;
        QVERIFY2(found >= 50, qPrintable(swatch.name()));
    }
}

// The records are those of a run without a picture, byte for byte.
void TestTarveloDxf::picture_at_the_default_size_same_records()
{
    QTemporaryDir folder;
    // The second drawing follows the first one's EOF. Only the two runs are compared with each
    // other, so no totals are spelled out.
    const QString drawing = write_bytes(folder.filePath(QStringLiteral("plan.dxf")), first_example + rectangle);
    const QString png = folder.filePath(QStringLiteral("plan.png"));
    for (const QString &raw : {QString(), QStringLiteral("--raw")}) {
        QStringList plain = {drawing};
        // An empty string must not be passed on, as it would count as an argument of its own.
        if (!raw.isEmpty())
            plain.prepend(raw);
        const Run without = run(plain);
        // Uses the form with an equals sign; the other picture tests give the file as a separate
        // argument. The second round writes to a name that already exists.
        const Run with = run(QStringList{QStringLiteral("--png=") + png} + plain);
        QCOMPARE(with.status, 0);
        QCOMPARE(with.err, QByteArray());
        QCOMPARE(with.out, without.out);
        // The height is the default one exactly, while the legend adds to the default width of
        // 1600.
        QCOMPARE(QImage(png).height(), 1000);
        QVERIFY(QImage(png).width() > 1600);
    }
}

void TestTarveloDxf::unwritable_picture()
{
    QTemporaryDir folder;
    const QString drawing = write_bytes(folder.filePath(QStringLiteral("plan.dxf")), first_example);
    // The folder yok is not created, so the picture has nowhere to go.
    const QString png = folder.filePath(QStringLiteral("yok/plan.png"));
    const Run result = run({QStringLiteral("--png"), png, drawing});
    QCOMPARE(result.status, 1);
    // A failed picture leaves standard output empty, so no record may be printed before the
    // picture is known to be written.
    QCOMPARE(result.out, QByteArray());
    QVERIFY2(result.err.startsWith("tarvelo-dxf: " + png.toUtf8() + ": "), result.err.constData());
    QCOMPARE(result.err.count('\n'), 1);
    // A drawing that can't be read writes no picture.
    const QString written = folder.filePath(QStringLiteral("plan.png"));
    // This time the picture's folder exists and the drawing does not.
    QCOMPARE(run({QStringLiteral("--png"), written, folder.filePath(QStringLiteral("yok.dxf"))}).status, 1);
    QVERIFY(!QFile::exists(written));
}

// --raw adds each layer's curves that were not measured, or measured as
// chords, after its record's fields, and gives a layer with curves alone a
// record of its name and curves; the plain records stay as they are.
void TestTarveloDxf::raw_records_with_curves()
{
    QTemporaryDir folder;
    // The last polyline is open, with a bulge of 1 between (0, 0) and (1, 0). It is measured as
    // its chord, 1, not as the half circle of about 1.57, so Duvar's length becomes 5 + 1 = 6 and
    // its area stays 0.
    const QString path = write_bytes(folder.filePath(QStringLiteral("eğri.dxf")),
                                     first_example
                                         + "0\nARC\n8\nDuvar\n0\nARC\n8\nDuvar\n0\nELLIPSE\n8\nA\n"
                                           "0\nLWPOLYLINE\n8\nDuvar\n10\n0\n20\n0\n42\n1\n10\n1\n20\n0\n");
    const Run plain = run({path});
    QCOMPARE(plain.status, 0);
    QVERIFY(!plain.out.contains("Eğri"));
    // Doseme, Duvar and Kapi only: A and Daire hold nothing but curves and get no plain record.
    QCOMPARE(plain.out.count("\"Layer\""), 3);
    const Run raw = run({QStringLiteral("--raw"), path});
    QCOMPARE(raw.status, 0);
    QCOMPARE(raw.err, QByteArray());
    const QByteArray end(line_end().data(), static_cast<qsizetype>(line_end().size()));
    // Builds the curve block and the end of its record. Kinds with a count of zero are written
    // too. The text ends with a line end, so it can be joined directly with pieces from lines().
    const auto curves = [&end](int arcs, int circles, int ellipses, int bulged, bool last) {
        return "    \"Ölçülmeyen Eğri\": {" + end + "      \"yay\": " + QByteArray::number(arcs) + "," + end
            + "      \"daire\": " + QByteArray::number(circles) + "," + end
            + "      \"elips\": " + QByteArray::number(ellipses) + "," + end + "      \"spline\": 0," + end
            + "      \"eski tip çoklu çizgi\": 0," + end + "      \"kavisli çoklu çizgi parçası\": "
            + QByteArray::number(bulged) + end + "    }" + end + (last ? "  }" : "  },") + end;
    };
    // Where curves follow the plain fields, as on Duvar, the block count takes a comma; a layer
    // with curves alone goes from its name straight to them. Duvar has two arcs and one bulged
    // segment.
    const QByteArray expected = lines({"[", "  {", "    \"Layer\": \"A\","}) + curves(0, 0, 1, 0, false)
        + lines({"  {", "    \"Layer\": \"Daire\","}) + curves(0, 1, 0, 0, false)
        + lines({"  {", "    \"Layer\": \"Doseme\",", "    \"Toplam Uzunluk\": 14.0,", "    \"Kapalı Alan\": 12.0,",
                 "    \"Blok Adedi\": 0", "  },", "  {", "    \"Layer\": \"Duvar\",", "    \"Toplam Uzunluk\": 6.0,",
                 "    \"Kapalı Alan\": 0.0,", "    \"Blok Adedi\": 0,"})
        + curves(2, 0, 0, 1, false)
        + lines({"  {", "    \"Layer\": \"Kapi\",", "    \"Toplam Uzunluk\": 0.0,", "    \"Kapalı Alan\": 0.0,",
                 "    \"Blok Adedi\": 1", "  }", "]"});
    QCOMPARE(raw.out, expected);
}

void TestTarveloDxf::messages_in_turkish_data()
{
    QTest::addColumn<QString>("kind");
    QTest::addColumn<QByteArray>("reason");
    QTest::newRow("missing") << QStringLiteral("missing") << QByteArray("Dosya ya da klasör bulunamadı.");
    QTest::newRow("folder") << QStringLiteral("folder") << QByteArray("Bu bir klasör, dosya değil.");
    // A binary drawing is recognised and refused with advice, not read as a text without entities.
    QTest::newRow("binary DXF") << QStringLiteral("binary")
                                << QByteArray("İkili (binary) DXF okunamıyor; çizimi ASCII DXF olarak kaydedin.");
}

// What can't be read is told in Turkish, whatever the system says, on a line
// of its own that ends as the platform's lines do.
void TestTarveloDxf::messages_in_turkish()
{
    QFETCH(QString, kind);
    QFETCH(QByteArray, reason);
    QTemporaryDir root;
    const QString path = root.filePath(QStringLiteral("çizim.dxf"));
    // The binary sample contains zero bytes, so its length is given: 18 for the words, 3 up to
    // \x1a, two zeros, 7 for SECTION and a final zero make 31. For "missing" nothing is written.
    if (kind == QLatin1String("folder"))
        QVERIFY(QDir().mkpath(path));
    else if (kind == QLatin1String("binary"))
        write_bytes(path, QByteArray("AutoCAD Binary DXF\r\n\x1a\0\0SECTION\0", 31));
    const QByteArray end(line_end().data(), static_cast<qsizetype>(line_end().size()));
    // --raw changes the records only; the errors must read the same with it.
    for (const QStringList &options : {QStringList{}, QStringList{QStringLiteral("--raw")}}) {
        const Run result = run(options + QStringList{path});
        QCOMPARE(result.status, 1);
        QCOMPARE(result.out, QByteArray());
        // The whole of standard error is compared, so a second line or a message from the system
        // would fail here.
        QCOMPARE(result.err, "tarvelo-dxf: " + path.toUtf8() + ": " + reason + end);
    }
}

// QImage and QColor work without a GUI application, so the test needs no display. The moc file is
// included because the Q_OBJECT class is defined in this source file.
QTEST_GUILESS_MAIN(TestTarveloDxf)
#include "test_tarvelo_dxf.moc"
