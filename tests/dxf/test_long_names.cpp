// Layer names kept in the file (TakeOffOptions::longest_held_name): the
// take-off against the reference take-off through read buffers of every
// size and in pieces, with long names inside one window and across the
// windows' seams; equal names are one layer, names that differ anywhere
// are two; and the records written from such totals are byte for byte
// those written from totals that hold every name.

#include "core/file_error.h"
#include "core/json.h"
#include "dxf/block_source.h"
#include "dxf/dxf_reader.h"
#include "dxf/header_scan.h"
#include "dxf/layer_records.h"
#include "dxf/long_names.h"
#include "dxf/parallel_take_off.h"
#include "tests/dxf/drawing_builders.h"
#include "tests/dxf/reference_take_off.h"

#include <QtTest>

#include <algorithm>
#include <memory>
#include <random>
#include <string>
#include <vector>

namespace {

LayerTotals kept_in_file(std::string_view bytes, std::size_t buffer_bytes, std::size_t pieces, std::size_t bound)
{
    TakeOffOptions options;
    options.buffer_bytes = buffer_bytes;
    options.pieces = pieces;
    options.longest_held_name = bound;
    return dxf_measure_buffered(bytes, options);
}

// The layers (of entries and of curves) whose names the totals kept in the file.
int names_kept_in_file(const LayerTotals &totals)
{
    int count = 0;
    for (const LayerEntry &entry : totals.entries())
        count += dxf::LongNames::is_token(entry.name) ? 1 : 0;
    for (const LayerCurves &layer : totals.notes().curves.layers())
        count += dxf::LongNames::is_token(layer.layer) && !totals.find(layer.layer) ? 1 : 0;
    return count;
}

// The take-off through one read buffer of `capacity` bytes, names longer
// than `bound` kept in the file; `capacity` becomes the buffer's size at
// the end.
LayerTotals through_one_buffer(const std::string &input, std::size_t &capacity, std::size_t bound)
{
    const std::string_view head = std::string_view(input).substr(0, dxf::HEADER_SCAN_BYTES);
    const std::optional<dxf::NameDecoder> names = dxf::name_decoder_of(head, head.size() == input.size());
    auto long_names = std::make_shared<dxf::LongNames>(dxf::memory_reader(input), names, bound);
    const std::unique_ptr<dxf::ByteReader> reader = dxf::memory_reader(input);
    dxf::BlockSource source(*reader, capacity);
    dxf::ThreadTeam alone(1);
    dxf::PieceMerger<TakeOffSink> merger(names ? &*names : nullptr, long_names.get());
    merger.read_windows(source, alone, 1, 1);
    capacity = source.capacity();
    LayerTotals totals = merger.finish().take_totals();
    totals.set_long_names(std::move(long_names));
    return totals;
}

std::string line_on(const std::string &layer, int length)
{
    return "0\nLINE\n8\n" + layer + "\n10\n0\n20\n0\n11\n" + std::to_string(length) + "\n21\n0\n";
}

std::string arc_on(const std::string &layer) { return "0\nARC\n8\n" + layer + "\n10\n1\n20\n1\n40\n2\n"; }

std::string repeated(std::string_view text, int times)
{
    std::string result;
    for (int i = 0; i < times; ++i)
        result += text;
    return result;
}

// The texts of a list of records, with and without curves, rounded and raw,
// and of the records made of totals used up on the way.
std::vector<std::string> texts_of_records(const LayerTotals &totals)
{
    std::vector<std::string> texts;
    for (const Rounding rounding : {Rounding::TwoDecimals, Rounding::None}) {
        std::string plain;
        write_layer_records(totals, rounding, "\n", [&plain](std::string_view part) { plain += part; });
        texts.push_back(plain);
        std::string with_curves;
        write_layer_records_with_curves(totals, rounding, "\r\n",
                                        [&with_curves](std::string_view part) { with_curves += part; });
        texts.push_back(with_curves);
        texts.push_back(write_json(layer_records(totals, rounding), "\n"));
        LayerTotals used_up = totals;
        texts.push_back(write_json(take_layer_records(std::move(used_up), rounding), "\n"));
    }
    return texts;
}

const std::string code_page_header =
    "0\nSECTION\n2\nHEADER\n9\n$ACADVER\n1\nAC1015\n9\n$DWGCODEPAGE\n3\nANSI_1254\n0\nENDSEC\n";

} // namespace

class TestLongNames : public QObject {
    Q_OBJECT

private Q_SLOTS:
    void same_as_reference_data();
    void same_as_reference();
    void every_name_kept_in_file_data();
    void every_name_kept_in_file();
    void records_as_with_names_held_data();
    void records_as_with_names_held();
    void a_file_changed_before_its_names_are_read_again();
};

void TestLongNames::same_as_reference_data()
{
    QTest::addColumn<std::string>("header");
    QTest::addColumn<std::string>("lines");
    QTest::addColumn<int>("kept"); // layers whose names are kept in the file
    const std::string letters = repeated("Duvar \xc5\x9e" "ap ", 9000); // 81 kB
    QTest::newRow("long name") << std::string() << line_on(letters, 3) << 1;
    QTest::newRow("two of one length, the last byte differing")
        << std::string() << line_on(letters + "a", 3) + line_on(letters + "b", 4) << 2;
    QTest::newRow("two of one length, the first byte differing")
        << std::string() << line_on("a" + letters, 3) + line_on("b" + letters, 4) << 2;
    QTest::newRow("repeated, with curves")
        << std::string()
        << line_on(letters, 3) + arc_on(letters) + line_on("Kolon", 1) + line_on(letters, 5)
            + "0\nLWPOLYLINE\n8\n" + letters + "\n90\n2\n10\n0\n20\n0\n42\n1\n10\n4\n20\n0\n" + line_on(letters, 7)
        << 1;
    QTest::newRow("one text in other bytes")
        << std::string()
        << line_on(letters, 3) + line_on(" \t\xe3\x80\x80" + letters + "\xc2\xa0 ", 4)
            + line_on(letters.substr(0, 40000) + "\xff\x80" + letters.substr(40000), 5)
            + "0\r\nLINE\r\n8\r\n" + letters + "\r\n11\r\n6\r\n21\r\n0\r\n"
        << 1;
    QTest::newRow("white space inside longer than the bound")
        << std::string()
        << line_on("A" + std::string(70000, ' ') + "B", 3) + line_on("A" + std::string(70000, '\t') + "B", 4)
            + line_on("A" + std::string(70000, ' ') + "B" + std::string(70000, ' '), 5)
        << 2;
    QTest::newRow("trailing white space only: a short name")
        << std::string() << line_on("Kiri\xc5\x9f" + std::string(90000, ' '), 3) + line_on("Kiri\xc5\x9f", 4) << 0;
    QTest::newRow("white space alone: the empty name")
        << std::string() << line_on(repeated("\xe3\x80\x80", 30000), 3) + line_on("", 4) << 0;
    QTest::newRow("just over the bound")
        << std::string()
        << line_on(std::string(dxf::LONGEST_HELD_NAME, 'k'), 3) + line_on(std::string(dxf::LONGEST_HELD_NAME + 1, 'k'), 4)
        << 1;
    QTest::newRow("the last line, without a break")
        << std::string() << line_on("Kat", 2) + line_on(letters, 3) + "0\nINSERT\n8\n" + letters << 1;
    QTest::newRow("in a code page")
        << code_page_header
        << line_on(repeated("D\xd6\xde" "EME ", 14000), 3) + line_on(repeated("D\xd6\xde" "EME ", 14000) + "\xdd", 4)
            + line_on(repeated("D\xd6\xde" "EME ", 14000) + "I", 5) + arc_on(repeated("D\xd6\xde" "EME ", 14000))
        << 3;
}

// Long names kept in the file, with the reference's totals and curves on
// every buffer, one window or many, in pieces or not; through one window
// too small for them, which never grows to hold them.
void TestLongNames::same_as_reference()
{
    QFETCH(std::string, header);
    QFETCH(std::string, lines);
    QFETCH(int, kept);
    std::mt19937_64 random(27);
    std::string input = header;
    while (input.size() < 20000)
        input += random_drawing(random);
    input += lines;
    // A drawing that ends with an INSERT ends there: its name is its last line.
    const std::size_t end = input.size() + 30000;
    while (!lines.starts_with(line_on("Kat", 2)) && input.size() < end)
        input += random_drawing(random);
    const Entries expected = reference_take_off(input);
    const ReferenceNotes notes = reference_notes(input);
    QVERIFY(expected.size() > 2);
    for (const std::size_t capacity : {1000, 4096, 65536}) {
        std::size_t after = capacity;
        const LayerTotals totals = through_one_buffer(input, after, dxf::LONGEST_HELD_NAME);
        COMPARE_ENTRIES(entries_of(totals), expected, 0.0);
        COMPARE_NOTES(notes_of(totals), notes);
        QCOMPARE(names_kept_in_file(totals), kept);
        QCOMPARE(after, capacity);
    }
    for (const std::size_t capacity : {1000, 4096, 65536, 1 << 20}) {
        for (const std::size_t pieces : {1, 3}) {
            const LayerTotals totals = kept_in_file(input, capacity * pieces, pieces, dxf::LONGEST_HELD_NAME);
            COMPARE_ENTRIES(entries_of(totals), expected, 0.0);
            COMPARE_NOTES(notes_of(totals), notes);
            QCOMPARE(names_kept_in_file(totals), kept);
        }
    }
}

void TestLongNames::every_name_kept_in_file_data()
{
    QTest::addColumn<std::size_t>("bound");
    QTest::newRow("1 byte") << std::size_t{1};
    QTest::newRow("5 bytes") << std::size_t{5};
}

// Every name but the shortest kept in the file: random drawings and byte
// soups through small buffers and in pieces, with the reference's totals.
void TestLongNames::every_name_kept_in_file()
{
    QFETCH(std::size_t, bound);
    std::mt19937_64 random(bound);
    int with_kept = 0;
    for (int i = 0; i < 400; ++i) {
        std::string input = i % 5 == 4 ? random_soup(random) : random_drawing(random);
        if (i % 7 == 0)
            input = code_page_header + input;
        const Entries expected = reference_take_off(input);
        const ReferenceNotes notes = reference_notes(input);
        const auto buffer = static_cast<std::size_t>(1 + random() % 300);
        std::vector<LayerTotals> measured;
        measured.push_back(kept_in_file(input, buffer, 1, bound));
        std::size_t capacity = buffer;
        measured.push_back(through_one_buffer(input, capacity, bound));
        if (i % 4 == 0)
            measured.push_back(kept_in_file(input, buffer * 3, 3, bound));
        for (const LayerTotals &totals : measured) {
            COMPARE_ENTRIES(entries_of(totals), expected, 0.0);
            COMPARE_NOTES(notes_of(totals), notes);
        }
        with_kept += names_kept_in_file(measured.front()) > 0 ? 1 : 0;
    }
    // The drawings must have names kept in the file, not only short ones.
    QVERIFY(with_kept > 200);
}

void TestLongNames::records_as_with_names_held_data()
{
    QTest::addColumn<std::size_t>("bound");
    QTest::newRow("1 byte") << std::size_t{1};
    QTest::newRow("3 bytes") << std::size_t{3};
    QTest::newRow("64 KiB") << dxf::LONGEST_HELD_NAME;
}

// Names that share long prefixes, kept in the file or held, long and short,
// some with curves only: the records' texts are the same byte for byte.
void TestLongNames::records_as_with_names_held()
{
    QFETCH(std::size_t, bound);
    const std::string a(70000, 'A');
    const std::string turkish = repeated("\xc3\x87" "at\xc4\xb1 ", 12000);
    std::string input = line_on(a, 1) + line_on(a + "B", 2) + line_on(a.substr(1) + "B", 3) + line_on("AAAB", 4)
        + line_on("A", 5) + line_on("B", 6) + line_on(turkish, 7) + arc_on(turkish + "x") + arc_on(a + "B")
        + arc_on("AB") + line_on("\"" + a + "\\\x01", 8) + line_on(a + "\xc3\xa7", 9) + arc_on(a.substr(3));
    const LayerTotals held = kept_in_file(input, 4096, 1, 0);
    QVERIFY(!held.long_names());
    const std::vector<std::string> expected = texts_of_records(held);
    for (const std::size_t pieces : {1, 3}) {
        const LayerTotals kept = kept_in_file(input, 4096 * pieces, pieces, bound);
        QVERIFY(names_kept_in_file(kept) >= 6);
        const std::vector<std::string> texts = texts_of_records(kept);
        QCOMPARE(texts.size(), expected.size());
        for (std::size_t i = 0; i < texts.size(); ++i) {
            QCOMPARE(texts[i].size(), expected[i].size());
            QVERIFY2(texts[i] == expected[i], qPrintable(QStringLiteral("text %1").arg(i)));
        }
    }
}

// The names are read again from the file as the records are written: a
// file changed since the take-off is an error there.
void TestLongNames::a_file_changed_before_its_names_are_read_again()
{
    QTemporaryDir folder;
    const QString path = folder.filePath(QStringLiteral("uzun.dxf"));
    const std::string name(100000, 'n');
    const std::string drawing = line_on(name, 3) + line_on("Kat", 4);
    QFile file(path);
    QVERIFY(file.open(QIODevice::WriteOnly));
    QVERIFY(file.write(drawing.data(), static_cast<qint64>(drawing.size())) == static_cast<qint64>(drawing.size()));
    file.close();
    TakeOffOptions options;
    options.longest_held_name = dxf::LONGEST_HELD_NAME;
    const LayerTotals totals = dxf_read(path, options);
    QVERIFY(totals.long_names());
    QCOMPARE(names_kept_in_file(totals), 1);
    QCOMPARE(name_text(totals, totals.entries().front().name), name);
    totals.long_names()->check_unchanged();
    QVERIFY(file.open(QIODevice::Append));
    QVERIFY(file.write("0\n") == 2);
    file.close();
    QVERIFY_THROWS_EXCEPTION(FileError, totals.long_names()->check_unchanged());
}

QTEST_GUILESS_MAIN(TestLongNames)
#include "test_long_names.moc"
