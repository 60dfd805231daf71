// The take-off of a file on disk: read window by window, alone and in
// pieces; a file that can't be read or changes while it is read is a
// FileError.

#include "core/file_error.h"
#include "dxf/code_page.h"
#include "dxf/code_page_tables.h"
#include "dxf/dxf_reader.h"
#include "dxf/drawing/preview_sink.h"
#include "tests/dxf/drawing_builders.h"
#include "tests/dxf/reference_take_off.h"
#include "tests/support/test_files.h"

#include <QDateTime>
#include <QStringDecoder>
#include <QDir>
#include <QFile>
#include <QTemporaryDir>
#include <QtTest>

#include <algorithm>
#include <cstdint>
#include <optional>
#include <random>
#include <span>
#include <tuple>
#include <vector>
#include <string>
#include <utility>

class TestDxfFile : public QObject {
    Q_OBJECT

private Q_SLOTS:
    void reads_the_file();
    void unreadable_file_data();
    void unreadable_file();
    void read_through_small_buffers();
    void changed_file_data();
    void changed_file();
    void binary_dxf_is_a_read_error_data();
    void binary_dxf_is_a_read_error();
    void names_in_code_pages_data();
    void names_in_code_pages();
    void code_page_decoding_data();
    void code_page_decoding();
    void names_in_code_pages_same_as_reference();
    void windows_code_pages_on_every_platform_data();
    void windows_code_pages_on_every_platform();
    void every_single_byte_windows_code_page_built_in();
    void other_code_pages_by_qt_data();
    void other_code_pages_by_qt();
    void built_in_code_pages_as_qt_reads_them_data();
    void built_in_code_pages_as_qt_reads_them();
};

void TestDxfFile::reads_the_file()
{
    QTemporaryDir folder;
    QVERIFY(folder.isValid());
    const QString path = folder.filePath(QStringLiteral("çizim.dxf"));
    QFile file(path);
    QVERIFY(file.open(QIODevice::WriteOnly));
    file.write(first_example.data(), static_cast<qint64>(first_example.size()));
    file.close();
    COMPARE_ENTRIES(entries_of(dxf_read(path)), first_example_entries, 0.0);

    QVERIFY(file.open(QIODevice::WriteOnly | QIODevice::Truncate));
    file.close();
    QVERIFY(dxf_read(path).empty());
}

void TestDxfFile::unreadable_file_data()
{
    QTest::addColumn<QString>("name");
    QTest::addColumn<bool>("folder");
    QTest::newRow("missing") << QStringLiteral("yok.dxf") << false;
    QTest::newRow("folder") << QStringLiteral("klasör.dxf") << true;
}

void TestDxfFile::unreadable_file()
{
    QFETCH(QString, name);
    QFETCH(bool, folder);
    QTemporaryDir root;
    QVERIFY(root.isValid());
    const QString path = root.filePath(name);
    if (folder)
        QVERIFY(QDir().mkpath(path));
    try {
        dxf_read(path);
        QFAIL("no FileError");
    } catch (const FileError &error) {
        QCOMPARE(error.path(), path);
        QVERIFY(!error.reason().isEmpty());
    }
}

// A drawing larger than the buffer, read from the file window by window.
void TestDxfFile::read_through_small_buffers()
{
    std::mt19937_64 random(21);
    std::string input;
    while (input.size() < 300000)
        input += random_drawing(random);
    const Entries expected = reference_take_off(input);
    QTemporaryDir folder;
    QVERIFY(folder.isValid());
    const QString path = folder.filePath(QStringLiteral("çizim.dxf"));
    write_bytes(path, QByteArray::fromStdString(input));
    COMPARE_ENTRIES(entries_of(dxf_read(path)), expected, 0.0);
    for (const auto &[buffer, pieces] :
         {std::pair<std::size_t, std::size_t>{4096, 1}, {4096, 3}, {100000, 4}, {777, 2}}) {
        TakeOffOptions options;
        options.buffer_bytes = buffer;
        options.pieces = pieces;
        COMPARE_ENTRIES(entries_of(dxf_read(path, options)), expected, 0.0);
    }
    // Lines far longer than the buffer and than the pieces' look past their
    // ends: the buffer grows, the pieces give way to one buffer.
    const std::string long_lines = input.substr(0, 5000)
        + join({
            entity("INSERT", {{"8", std::string(20000, 'K')}}),
            entity("LINE",
                   {{"8", "Uzun"}, {"10", std::string(9000, ' ') + "1"}, {"20", "2"}, {"11", "4"}, {"21", "6"}}),
        })
        + input.substr(0, 7000);
    for (std::size_t pieces : {1, 2, 4})
        COMPARE_ENTRIES(entries_of(through_buffer(long_lines, 300, pieces)), reference_take_off(long_lines), 0.0);
}

void TestDxfFile::changed_file_data()
{
    QTest::addColumn<QString>("change");
    QTest::addColumn<std::size_t>("pieces");
    for (std::size_t pieces : {1, 3}) {
        const QByteArray suffix = pieces == 1 ? QByteArray() : QByteArray(" in pieces");
        QTest::newRow("truncated" + suffix) << QStringLiteral("truncated") << pieces;
        QTest::newRow("appended to" + suffix) << QStringLiteral("appended") << pieces;
        QTest::newRow("written over, same size" + suffix) << QStringLiteral("touched") << pieces;
    }
}

// A file that changes between two reads is a read error with the reason
// that says so, never a crash and never a result.
void TestDxfFile::changed_file()
{
    QFETCH(QString, change);
    QFETCH(std::size_t, pieces);
    QTemporaryDir folder;
    QVERIFY(folder.isValid());
    const QString path = folder.filePath(QStringLiteral("değişen.dxf"));
    std::string input;
    while (input.size() < 20000)
        input += first_example;
    write_bytes(path, QByteArray::fromStdString(input));
    int reads = 0;
    TakeOffOptions options;
    options.buffer_bytes = 4096;
    options.pieces = pieces;
    options.after_read = [&] {
        if (++reads != 1)
            return;
        QFile file(path);
        if (change == QLatin1String("truncated")) {
            QVERIFY(file.resize(1000));
        } else if (change == QLatin1String("appended")) {
            QVERIFY(file.open(QIODevice::Append));
            file.write("0\nINSERT\n8\nKapi\n");
        } else {
            set_modification_time(path, QDateTime::currentDateTime().addSecs(-3600));
        }
    };
    try {
        dxf_read(path, options);
        QFAIL("no FileError");
    } catch (const FileError &error) {
        QCOMPARE(error.path(), path);
        QCOMPARE(error.reason(), QStringLiteral("Dosya okunurken değişti."));
    }
    QVERIFY(reads >= 1);
}

void TestDxfFile::binary_dxf_is_a_read_error_data()
{
    QTest::addColumn<QByteArray>("bytes");
    QTest::addColumn<bool>("binary");
    const QByteArray sentinel("AutoCAD Binary DXF\r\n\x1a\0", 22);
    QTest::newRow("sentinel alone") << sentinel << true;
    QTest::newRow("sentinel and a binary drawing") << sentinel
            + QByteArray("\0SECTION\0\x02"
                         "HEADER\0\x09$ACADVER\0\x01"
                         "AC1015\0",
                         35) << true;
    QTest::newRow("sentinel cut short") << sentinel.left(21) << false;
    QTest::newRow("the words as text") << QByteArray("AutoCAD Binary DXF\n0\nLINE\n") << false;
    QTest::newRow("sentinel after the start") << QByteArray("\n") + sentinel << false;
}

// A binary DXF can't be read as text: it is a FileError that says so, also
// for the take-off with geometry, instead of a take-off of nothing. Text
// that only resembles it is read as text.
void TestDxfFile::binary_dxf_is_a_read_error()
{
    QFETCH(QByteArray, bytes);
    QFETCH(bool, binary);
    QTemporaryDir folder;
    QVERIFY(folder.isValid());
    const QString path = write_bytes(folder.filePath(QStringLiteral("ikili.dxf")), bytes);
    const std::string text = bytes.toStdString();
    for (const bool geometry : {false, true}) {
        try {
            const LayerTotals totals = geometry ? dxf_read_drawing(path).totals : dxf_read(path);
            QVERIFY2(!binary, "no FileError");
            COMPARE_ENTRIES(entries_of(totals), reference_take_off(text), 0.0);
        } catch (const FileError &error) {
            QVERIFY2(binary, qPrintable(error.reason()));
            QCOMPARE(error.path(), path);
            QCOMPARE(error.reason(),
                     QStringLiteral("İkili (binary) DXF okunamıyor; çizimi ASCII DXF olarak kaydedin."));
        }
    }
}

using Names = std::vector<std::string>;
Q_DECLARE_METATYPE(Names)

void TestDxfFile::names_in_code_pages_data()
{
    QTest::addColumn<QString>("file");
    QTest::addColumn<Names>("names");
    // Drawings saved by ezdxf (tools/make_code_page_drawings.py).
    QTest::newRow("R2000 in ANSI_1254") << QStringLiteral("r2000_cp1254.dxf")
                                        << Names{"DÖŞEME", "KAPİ", "Çatı", "DEME"};
    QTest::newRow("R2004 in ANSI_1252") << QStringLiteral("r2004_cp1252.dxf") << Names{"Façade", "Größe", "Été"};
    QTest::newRow("R2010, in UTF-8 whatever its code page")
        << QStringLiteral("r2010_cp1254.dxf") << Names{"DÖŞEME", "KAPİ", "Çatı", "DEME"};
    QTest::newRow("R2000 in ANSI_1251") << QStringLiteral("r2000_cp1251.dxf") << Names{"Стена", "Пол"};
}

// An R2000 or R2004 drawing's names are in its code page: each layer keeps
// its letters and its own entry, DÖŞEME apart from DEME; the totals are as
// the reference take-off reads them, alone, in pieces and through buffers
// of any size.
void TestDxfFile::names_in_code_pages()
{
    QFETCH(QString, file);
    QFETCH(Names, names);
    const QString path = QStringLiteral(TARVELO_DXF_DATA "/") + file;
    QFile drawing_file(path);
    QVERIFY(drawing_file.open(QIODevice::ReadOnly));
    const std::string bytes = drawing_file.readAll().toStdString();
    Entries expected;
    for (std::size_t i = 0; i < names.size(); ++i)
        expected.push_back({names[i], 5.0, 0.0, 0});
    COMPARE_ENTRIES(entries_of(dxf_read(path)), expected, 0.0);
    COMPARE_ENTRIES(reference_take_off(bytes), expected, 0.0);
    COMPARE_ENTRIES(entries_of(dxf_read_drawing(path).totals), expected, 0.0);
    COMPARE_ENTRIES(entries_of(dxf_measure(bytes)), expected, 0.0);
    QCOMPARE(dxf_measure(bytes).notes().insunits, std::optional<std::int64_t>(4));
    for (std::size_t buffer : {61, 97, 1000, 4096})
        for (std::size_t pieces : {1, 3, 7})
            COMPARE_ENTRIES(entries_of(through_buffer(bytes, buffer, pieces)), expected, 0.0);
    for (std::size_t pieces : {2, 5, 31})
        COMPARE_ENTRIES(entries_of(in_pieces(bytes, pieces)), expected, 0.0);
}

void TestDxfFile::code_page_decoding_data()
{
    QTest::addColumn<std::string>("acadver");
    QTest::addColumn<std::string>("dwgcodepage");
    QTest::addColumn<std::string>("name");
    QTest::addColumn<std::string>("expected");
    const std::string turkish = "\xd0\xdd\xde\xf0\xfd\xfe\xc7\xe7\xd6\xf6\xdc\xfc";
    QTest::newRow("1254: the Turkish letters")
        << std::string("AC1015") << std::string("ANSI_1254") << turkish << std::string("ĞİŞğışÇçÖöÜü");
    QTest::newRow("1252: the same bytes")
        << std::string("AC1018") << std::string("ANSI_1252") << turkish << std::string("ÐÝÞðýþÇçÖöÜü");
    QTest::newRow("1252: the characters from 0x80, a byte without one as Windows reads it")
        << std::string("AC1015") << std::string("ANSI_1252") << std::string("\x80\x81\x8a\x8e\x9f")
        << std::string("€\xc2\x81ŠŽŸ");
    QTest::newRow("1254: no Ž") << std::string("AC1015") << std::string("ANSI_1254")
                                << std::string("\x8e\x9e"
                                               "A")
                                << std::string("\xc2\x8e\xc2\x9e"
                                               "A");
    QTest::newRow("no-break space trimmed")
        << std::string("AC1015") << std::string("ANSI_1254") << std::string("\xa0K\xdd\xa0") << std::string("Kİ");
    QTest::newRow("R12 too") << std::string("AC1009") << std::string("ANSI_1254") << std::string("KAP\xdd")
                             << std::string("KAPİ");
    QTest::newRow("AC1021: UTF-8") << std::string("AC1021") << std::string("ANSI_1254")
                                   << std::string("KAP\xdd \xc4\xb0") << std::string("KAP İ");
    QTest::newRow("no version: UTF-8") << std::string() << std::string("ANSI_1254") << std::string("KAP\xdd")
                                       << std::string("KAP");
    QTest::newRow("no code page: UTF-8") << std::string("AC1015") << std::string() << std::string("KAP\xdd")
                                         << std::string("KAP");
    QTest::newRow("unknown code page: UTF-8")
        << std::string("AC1015") << std::string("ANSI_99999") << std::string("KAP\xdd") << std::string("KAP");
    // A code page's name is a number: control characters inside it do not
    // make it one that a lenient name lookup would still find.
    QTest::newRow("control characters in the number: UTF-8") << std::string("AC1015")
                                                             << std::string("ANSI_\x01\x06"
                                                                            "1254")
                                                             << std::string("KAP\xdd") << std::string("KAP");
    // A code page whose codec does not keep ASCII as it is (UTF-16 here):
    // names of ASCII alone still read as they stand.
    QTest::newRow("UTF-16 named: an ASCII name as it stands")
        << std::string("AC1015") << std::string("ANSI_1201") << std::string("0") << std::string("0");
}

// The names of a drawing in a code page, its header written by hand: the
// built-in code pages byte by byte, which versions they are for, and the
// UTF-8 rule for every other drawing.
void TestDxfFile::code_page_decoding()
{
    QFETCH(std::string, acadver);
    QFETCH(std::string, dwgcodepage);
    QFETCH(std::string, name);
    QFETCH(std::string, expected);
    std::string header = "0\nSECTION\n2\nHEADER\n";
    if (!acadver.empty())
        header += "9\n$ACADVER\n1\n" + acadver + "\n";
    if (!dwgcodepage.empty())
        header += "9\n$DWGCODEPAGE\n3\n" + dwgcodepage + "\n";
    header += "0\nENDSEC\n";
    const std::string bytes = header + "0\nINSERT\n8\n" + name + "\n0\nLAYER\n2\n" + name + "\n62\n3\n";
    COMPARE_ENTRIES(entries_of(dxf_measure(bytes)), (Entries{{expected, 0.0, 0.0, 1}}), 0.0);
    COMPARE_ENTRIES(reference_take_off(bytes), (Entries{{expected, 0.0, 0.0, 1}}), 0.0);
    const DrawingTakeOff drawing = dxf_measure_drawing(bytes);
    QCOMPARE(drawing.geometry.layer_colour(expected), std::optional<int>(3));
}

// Random drawings with headers of versions and code pages, names in UTF-8
// and in Windows-1254, against the reference: alone, in pieces and through
// buffers, so that a name's line and the pairs around it cross every cut.
void TestDxfFile::names_in_code_pages_same_as_reference()
{
    std::mt19937_64 random(1254);
    int decoded = 0;
    for (int i = 0; i < 600; ++i) {
        // A header that names a version and a code page, mostly an older
        // version in Windows-1254, in front of a drawing that may name
        // others again.
        const std::vector<std::string> versions = {"AC1015", "AC1018", "AC1009", "AC1021", "AC1027"};
        const std::vector<std::string> code_pages = {"ANSI_1254", "ANSI_1254", "ANSI_1252", "ANSI_1250"};
        const std::string input = "0\nSECTION\n2\nHEADER\n9\n$ACADVER\n1\n" + versions[random() % versions.size()]
            + "\n9\n$DWGCODEPAGE\n3\n" + code_pages[random() % code_pages.size()] + "\n0\nENDSEC\n"
            + random_curved_drawing(random);
        const Entries expected = reference_take_off(input);
        decoded += std::any_of(expected.begin(), expected.end(),
                               [](const ReferenceEntry &entry) {
                                   return entry.name.find("İ") != std::string::npos
                                       || entry.name.find("Ş") != std::string::npos
                                       || entry.name.find("ı") != std::string::npos;
                               })
            ? 1
            : 0;
        COMPARE_ENTRIES(entries_of(dxf_measure(input)), expected, 0.0);
        COMPARE_ENTRIES(entries_of(through_buffer(input, 1 + random() % 200, 1)), expected, 0.0);
        if (i % 4 == 0)
            COMPARE_ENTRIES(entries_of(in_pieces(input, 2 + random() % 9)), expected, 0.0);
        COMPARE_NOTES(notes_of(dxf_measure(input)), reference_notes(input));
    }
    // Enough of them in Windows-1254 to tell.
    QVERIFY2(decoded > 40, qPrintable(QString::number(decoded)));
}

void TestDxfFile::windows_code_pages_on_every_platform_data()
{
    QTest::addColumn<std::string>("dwgcodepage");
    QTest::addColumn<QByteArray>("hex");
    QTest::addColumn<std::string>("expected");
    // Each word as Python's codec of the code page writes it.
    const std::vector<std::tuple<const char *, const char *, const char *>> words = {
        {"ANSI_874", "bcb9d1a7", "ผนัง"},
        {"ANSI_1250", "a3f3649f208c6369616e61", "Łódź Ściana"},
        {"ANSI_1251", "d1f2e5ede0", "Стена"},
        {"ANSI_1252", "4661e761646520805a", "Façade €Z"},
        {"ANSI_1253", "d4efdff7eff2", "Τοίχος"},
        {"ANSI_1254", "44d6de454d4520f0fd", "DÖŞEME ğı"},
        {"ANSI_1255", "f7e9f8", "קיר"},
        {"ANSI_1256", "cccfc7d1", "جدار"},
        {"ANSI_1257", "5369656e6120ecfe", "Siena ģž"},
        {"ANSI_1258", "d0f46e67", "Đông"},
        {"ANSI_01254", "4b4150dd", "KAPİ"},
        {"ANSI_932", "95c720834a8378", "壁 カベ"},
        {"ANSI_936", "c7bdcce5", "墙体"},
        {"ANSI_949", "baaec3bc", "벽체"},
        {"ANSI_950", "c0f0bec0", "牆壁"},
    };
    for (const auto &[code_page, hex, expected] : words)
        QTest::newRow(code_page) << std::string(code_page) << QByteArray(hex) << std::string(expected);
}

// The Windows code pages give the same names on every platform, whether its
// Qt decodes them (with ICU, as on Linux) or not (as on Windows): the
// single-byte ones built in, the double-byte ones by Qt or by the system.
void TestDxfFile::windows_code_pages_on_every_platform()
{
    QFETCH(std::string, dwgcodepage);
    QFETCH(QByteArray, hex);
    QFETCH(std::string, expected);
    const QByteArray bytes = QByteArray::fromHex(hex);
    const std::string name(bytes.constData(), static_cast<std::size_t>(bytes.size()));
    const std::optional<dxf::NameDecoder> decoder = dxf::NameDecoder::for_drawing("AC1015", dwgcodepage);
    QVERIFY(decoder.has_value());
    std::string scratch;
    QCOMPARE(QString::fromStdString(std::string(decoder->decode(name, scratch))), QString::fromStdString(expected));
    const std::string drawing = "0\nSECTION\n2\nHEADER\n9\n$ACADVER\n1\nAC1018\n9\n$DWGCODEPAGE\n3\n" + dwgcodepage
        + "\n0\nENDSEC\n0\nLINE\n8\n" + name + "\n10\n0\n20\n0\n11\n3\n21\n4\n";
    COMPARE_ENTRIES(entries_of(dxf_measure(drawing)), (Entries{{expected, 5.0, 0.0, 0}}), 0.0);
    COMPARE_ENTRIES(entries_of(through_buffer(drawing, 7, 3)), (Entries{{expected, 5.0, 0.0, 0}}), 0.0);
}

// ANSI_874 and ANSI_1250 to ANSI_1258 are all built in, each a code page of
// its own.
void TestDxfFile::every_single_byte_windows_code_page_built_in()
{
    const std::vector<int> wanted = {874, 1250, 1251, 1252, 1253, 1254, 1255, 1256, 1257, 1258};
    const std::span<const int> built_in = dxf::single_byte_code_pages();
    QVERIFY(std::is_sorted(built_in.begin(), built_in.end()));
    QVERIFY(std::adjacent_find(built_in.begin(), built_in.end()) == built_in.end());
    for (const int number : wanted) {
        QVERIFY2(std::find(built_in.begin(), built_in.end(), number) != built_in.end(),
                 qPrintable(QString::number(number)));
        QVERIFY(dxf::single_byte_code_page(number) != nullptr);
        for (const int other : wanted)
            if (other != number)
                QVERIFY2(*dxf::single_byte_code_page(number) != *dxf::single_byte_code_page(other),
                         qPrintable(QStringLiteral("%1 %2").arg(number).arg(other)));
    }
    for (const int number : {0, 437, 932, 1249, 1259, 65001})
        QVERIFY2(dxf::single_byte_code_page(number) == nullptr, qPrintable(QString::number(number)));
}

void TestDxfFile::other_code_pages_by_qt_data()
{
    QTest::addColumn<std::string>("dwgcodepage");
    QTest::addColumn<QByteArray>("qt_name");
    QTest::addColumn<QByteArray>("hex");
    QTest::addColumn<std::string>("expected");
    // Each word as Python's codec of the code page writes it.
    QTest::newRow("ANSI_437, one byte each")
        << std::string("ANSI_437") << QByteArray("windows-437") << QByteArray("80697a696d") << std::string("Çizim");
    QTest::newRow("ANSI_866, one byte each")
        << std::string("ANSI_866") << QByteArray("windows-866") << QByteArray("91e2a5ada0") << std::string("Стена");
    QTest::newRow("ANSI_65001, two bytes a letter") << std::string("ANSI_65001") << QByteArray("windows-65001")
                                                    << QByteArray("44c3b6c59f656d65") << std::string("Döşeme");
    QTest::newRow("ANSI_54936, a trail byte below 0x40") << std::string("ANSI_54936") << QByteArray("windows-54936")
                                                         << QByteArray("c7bd81308130cce5") << std::string("墙\u0080体");
}

// A code page neither built in nor double-byte is Qt's where Qt has it
// (with ICU): one byte for one character only where its bytes read in pairs
// read as they read alone, a multi-byte one decoded whole.
void TestDxfFile::other_code_pages_by_qt()
{
    QFETCH(std::string, dwgcodepage);
    QFETCH(QByteArray, qt_name);
    QFETCH(QByteArray, hex);
    QFETCH(std::string, expected);
    if (!QStringDecoder(qt_name.constData()).isValid())
        QSKIP("Qt here has no such codec (a Qt without ICU)");
    const QByteArray bytes = QByteArray::fromHex(hex);
    const std::string name(bytes.constData(), static_cast<std::size_t>(bytes.size()));
    const std::string drawing = "0\nSECTION\n2\nHEADER\n9\n$ACADVER\n1\nAC1015\n9\n$DWGCODEPAGE\n3\n" + dwgcodepage
        + "\n0\nENDSEC\n0\nINSERT\n8\n" + name + "\n";
    COMPARE_ENTRIES(entries_of(dxf_measure(drawing)), (Entries{{expected, 0.0, 0.0, 1}}), 0.0);
    COMPARE_ENTRIES(reference_take_off(drawing), (Entries{{expected, 0.0, 0.0, 1}}), 0.0);
}

void TestDxfFile::built_in_code_pages_as_qt_reads_them_data()
{
    QTest::addColumn<int>("number");
    for (const int number : dxf::single_byte_code_pages())
        QTest::newRow(qPrintable(QStringLiteral("ANSI_%1").arg(number))) << number;
}

// Every code page built in reads each of the 256 bytes as a Qt with ICU (the
// Linux build's Qt, which decoded them before they were built in) reads it,
// the bytes without a character dropped: in a name between two letters, and
// as layers of their own, none merged, each named as the reference names it.
void TestDxfFile::built_in_code_pages_as_qt_reads_them()
{
    QFETCH(int, number);
    const QByteArray qt_name = "windows-" + QByteArray::number(number);
    if (!QStringDecoder(qt_name.constData()).isValid())
        QSKIP("Qt here decodes no such code page to compare with (a Qt without ICU)");
    const std::string code_page = "ANSI_" + std::to_string(number);
    const std::optional<dxf::NameDecoder> decoder = dxf::NameDecoder::for_drawing("AC1015", code_page);
    QVERIFY(decoder.has_value());
    std::string scratch;
    int characters = 0;
    int high_characters = 0;
    for (int byte = 0; byte <= 0xFF; ++byte) {
        const std::string name = std::string("a") + static_cast<char>(byte) + "a";
        QStringDecoder qt(qt_name.constData(), QStringDecoder::Flag::Stateless);
        QString text = qt(QByteArrayView(name.data(), static_cast<qsizetype>(name.size())));
        text.remove(QChar(QChar::ReplacementCharacter));
        characters += text.size() == 3 ? 1 : 0;
        high_characters += byte >= 0x80 && text.size() == 3 ? 1 : 0;
        QCOMPARE(QString::fromStdString(std::string(decoder->decode(name, scratch))), text);
    }
    // Most bytes are characters; the check is not against an empty codec.
    QVERIFY2(characters > 200, qPrintable(QString::number(characters)));

    std::string input =
        "0\nSECTION\n2\nHEADER\n9\n$ACADVER\n1\nAC1015\n9\n$DWGCODEPAGE\n3\n" + code_page + "\n0\nENDSEC\n";
    for (int byte = 0x80; byte <= 0xFF; ++byte)
        input += std::string("0\nINSERT\n8\nx") + static_cast<char>(byte) + "x\n";
    const Entries expected = reference_take_off(input);
    // A layer for each byte with a character; those without one are "xx".
    QCOMPARE(expected.size(), static_cast<std::size_t>(high_characters + (high_characters < 128 ? 1 : 0)));
    COMPARE_ENTRIES(entries_of(dxf_measure(input)), expected, 0.0);
}

QTEST_GUILESS_MAIN(TestDxfFile)
#include "test_dxf_file.moc"
