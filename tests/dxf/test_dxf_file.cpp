// The take-off of a file on disk: read window by window, alone and in
// pieces; a file that can't be read or changes while it is read is a
// FileError.

#include "core/file_error.h"
#include "dxf/dxf_reader.h"
#include "dxf/drawing/preview_sink.h"
#include "tests/dxf/drawing_builders.h"
#include "tests/dxf/reference_take_off.h"
#include "tests/support/test_files.h"

#include <QDateTime>
#include <QDir>
#include <QFile>
#include <QTemporaryDir>
#include <QtTest>

#include <random>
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
    for (const auto &[buffer, pieces] : {std::pair<std::size_t, std::size_t>{4096, 1}, {4096, 3}, {100000, 4}, {777, 2}}) {
        TakeOffOptions options;
        options.buffer_bytes = buffer;
        options.pieces = pieces;
        COMPARE_ENTRIES(entries_of(dxf_read(path, options)), expected, 0.0);
    }
    // Lines far longer than the buffer and than the pieces' look past their
    // ends: the buffer grows, the pieces give way to one buffer.
    const std::string long_lines = input.substr(0, 5000) + join({
        entity("INSERT", {{"8", std::string(20000, 'K')}}),
        entity("LINE", {{"8", "Uzun"}, {"10", std::string(9000, ' ') + "1"}, {"20", "2"}, {"11", "4"}, {"21", "6"}}),
    }) + input.substr(0, 7000);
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
    QTest::newRow("sentinel and a binary drawing")
        << sentinel + QByteArray("\0SECTION\0\x02" "HEADER\0\x09$ACADVER\0\x01" "AC1015\0", 35) << true;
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

QTEST_GUILESS_MAIN(TestDxfFile)
#include "test_dxf_file.moc"
