/*
 * Checks the JSON reader and writer against each other and against texts spelled out by hand. Most
 * tests take rows from a `_data` slot, parse or build a Json tree, write it and compare bytes,
 * kinds or whole trees. Small cases use literal expectations, while the large ones use seeded
 * random trees, and PlainWriter gives the bytes that the library's writer has to match. Texts
 * above 1 MiB are there for the reading and writing in parts, and smaller ones go to
 * parse_json_in_parts directly, with parse_json as the yardstick. The random helpers take their
 * generator by reference, so the order of the draws decides which document a seed yields.
 */
#include "core/json.h"
#include "core/numbers.h"

#include <QTest>

#include <bit>
#include <cmath>
#include <initializer_list>
#include <limits>
#include <random>
#include <string>
#include <string_view>
#include <vector>

// Json and its Kind are used as test data columns, and QTest carries columns as meta types. The
// declarations have to stand at global scope and ahead of the first addColumn or QFETCH that names
// the type.
Q_DECLARE_METATYPE(Json::Kind)
Q_DECLARE_METATYPE(Json)

namespace {

// Puts line_end between the lines and none after the last, so n lines hold n - 1 line ends. An
// empty list gives an empty text.
std::string join_lines(std::initializer_list<std::string_view> lines, std::string_view line_end)
{
    std::string text;
    bool first = true;
    for (std::string_view line : lines) {
        if (!first)
            text += line_end;
        first = false;
        text += line;
    }
    return text;
}

// Seven lines and so six line ends, the number default_document_layout counts in the writer's
// output.
std::string default_document_text(std::string_view line_end)
{
    return join_lines({"{", "  \"projects\": [],", "  \"daily\": [],", "  \"metraj\": [],", "  \"hakedis\": [],",
                       "  \"dxf\": []", "}"},
                      line_end);
}

// Every kind of value, in the file layout.
std::string golden_text(std::string_view line_end)
{
    return join_lines(
        {
            "{",
            "  \"projects\": [",
            "    {",
            "      \"Proje Adı\": \"Köprü Onarımı\",",
            "      \"İşveren\": \"Karayolları\",",
            "      \"Şantiye Şefi\": \"Ayşe Yılmaz\"",
            "    }",
            "  ],",
            "  \"zeta\": {",
            "    \"nested\": {",
            "      \"deeper\": [",
            "        1,",
            "        [],",
            "        {},",
            "        [",
            "          2,",
            "          [",
            "            3",
            "          ]",
            "        ]",
            "      ]",
            "    }",
            "  },",
            "  \"empty_object\": {},",
            "  \"empty_list\": [],",
            "  \"texts\": [",
            "    \"Şantiye Şefi\",",
            "    \"quote \\\" backslash \\\\ slash /\",",
            "    \"controls \\b\\f\\n\\r\\t \\u0000 \\u001f \\u0001\",",
            "    \"del \x7f\",",
            "    \"emoji \xF0\x9F\x98\x80\",",
            "    \"İĞÜŞÖÇığüşöç\"",
            "  ],",
            "  \"integers\": [",
            "    0,",
            "    7,",
            "    -42,",
            "    9223372036854775807,",
            "    -9223372036854775808,",
            "    12345678901234567890",
            "  ],",
            "  \"doubles\": [",
            "    12.0,",
            "    -0.0,",
            "    0.5,",
            "    1234.5,",
            "    1e+16,",
            "    1.5e-05,",
            "    1.7976931348623157e+308,",
            "    5e-324,",
            "    NaN,",
            "    Infinity,",
            "    -Infinity",
            "  ],",
            "  \"literals\": [",
            "    true,",
            "    false,",
            "    null",
            "  ],",
            "  \"alpha\": 1",
            "}",
        },
        line_end);
}

// A failed parse only logs its offset and message and gives a null Json. The test goes on, and it
// is the caller's next comparison that fails. A text of `null` gives the same value without the
// warning.
Json parse_or_fail(std::string_view text)
{
    JsonError error;
    std::optional<Json> value = parse_json(text, &error);
    if (!value)
        qWarning("parse failed at %zu: %s", error.offset, error.message.c_str());
    return value ? std::move(*value) : Json();
}

// The result of find is used without a check, so the key must be present and its value a list. The
// reference points into the document, which has to outlive it.
const Json &at(const Json &value, std::string_view key, std::size_t index)
{
    return value.find(key)->items().at(index);
}

// `==` cannot tell 0.0 from -0.0 and calls a NaN different from itself. Comparing the 64 bits
// settles both: the two zeros differ in the sign bit.
bool same_bits(double a, double b) { return std::bit_cast<std::uint64_t>(a) == std::bit_cast<std::uint64_t>(b); }

// The size is passed on, so a NUL inside the text does not end it.
QByteArray bytes(std::string_view text) { return QByteArray(text.data(), qsizetype(text.size())); }

// The data file's layout written the plain way, byte by byte, to hold the
// writer's output against. `value_lines` puts each member's value of the
// outermost object on a line of its own, indented as a member: a layout
// the writer never makes, but valid JSON.
class PlainWriter {
public:
    // line_end is kept as a view, so the characters behind it must outlive the writer. The tests
    // pass a view of a QByteArray that lives to the end of the test function.
    PlainWriter(std::string_view line_end, bool value_lines) : line_end_(line_end), value_lines_(value_lines) {}

    // Clearing the buffer first lets one writer be used for several values. The outermost value
    // starts at depth 0, and no line end follows it.
    std::string text(const Json &value)
    {
        out_.clear();
        write(value, 0);
        return out_;
    }

private:
    // Starts a new line instead of ending the current one. It is called before each entry and
    // before the closer, which is why nothing trails the last bracket. Depth 2 gives a line end
    // and four blanks.
    void line(std::size_t depth)
    {
        out_ += line_end_;
        out_.append(2 * depth, ' ');
    }

    // Used for keys and values alike, so both follow the same escaping rules.
    void write_string(const std::string &text)
    {
        out_ += '"';
        for (const char c : text) {
            // Plain char may be signed. The lead byte 0xC5 would then be negative, pass the `<
            // 0x20` test below and be escaped as a control character.
            const auto byte = static_cast<unsigned char>(c);
            switch (c) {
            case '"':
                out_ += "\\\"";
                break;
            case '\\':
                out_ += "\\\\";
                break;
            case '\b':
                out_ += "\\b";
                break;
            case '\f':
                out_ += "\\f";
                break;
            case '\n':
                out_ += "\\n";
                break;
            case '\r':
                out_ += "\\r";
                break;
            case '\t':
                out_ += "\\t";
                break;
            default:
                if (byte < 0x20) {
                    constexpr char hex[] = "0123456789abcdef";
                    out_ += "\\u00";
                    out_ += hex[byte >> 4];
                    out_ += hex[byte & 0xF];
                } else {
                    // Bytes of UTF-8 sequences and 0x7f go out unchanged, as the golden text
                    // expects for its `del` and emoji entries.
                    out_ += c;
                }
            }
        }
        out_ += '"';
    }

    // Recurses once per level. An entry goes on a line at depth + 1 and the closer on a line at
    // depth, so `{"a": [1]}` at depth 0 puts `"a"` behind two blanks, `1` behind four, `]` behind
    // two and `}` behind none.
    void write(const Json &value, std::size_t depth)
    {
        switch (value.kind()) {
        case Json::Kind::Null:
            out_ += "null";
            return;
        case Json::Kind::Boolean:
            out_ += value.as_bool() ? "true" : "false";
            return;
        case Json::Kind::Integer:
            out_ += std::to_string(value.as_integer());
            return;
        case Json::Kind::BigInteger:
            // These digits do not fit an int64, so they are kept and written as text, sign
            // included.
            out_ += value.big_integer_digits();
            return;
        case Json::Kind::Double: {
            const double d = value.as_double();
            // NaN is sorted out first because `d < 0` is false for it, and it would otherwise have
            // to share a branch with a signed value. Finite values take their digits from
            // format_double, not from code here, so it is the literal rows of number_kinds that
            // pin those digits down.
            out_ += std::isnan(d) ? std::string("NaN")
                : std::isinf(d)   ? std::string(d < 0 ? "-Infinity" : "Infinity")
                                  : format_double(d);
            return;
        }
        case Json::Kind::String:
            write_string(value.as_string());
            return;
        case Json::Kind::Array:
            // Without this case an empty list would come out as two brackets on two lines. The
            // layout has `[]` on the line of its key, and the same goes for `{}` below.
            if (value.items().empty()) {
                out_ += "[]";
                return;
            }
            out_ += '[';
            for (std::size_t i = 0; i < value.items().size(); ++i) {
                // The comma belongs to the entry before, so it is added ahead of the line end. The
                // first entry has none.
                if (i > 0)
                    out_ += ',';
                line(depth + 1);
                write(value.items()[i], depth + 1);
            }
            line(depth);
            out_ += ']';
            return;
        case Json::Kind::Object:
            if (value.members().empty()) {
                out_ += "{}";
                return;
            }
            out_ += '{';
            for (std::size_t i = 0; i < value.members().size(); ++i) {
                if (i > 0)
                    out_ += ',';
                line(depth + 1);
                write_string(value.members()[i].first);
                out_ += ':';
                // Only members of the outermost object are moved to a line of their own. There the
                // line end and two blanks replace the single blank after the colon, so `"a": 1`
                // becomes `"a":`, a line end and `  1`.
                if (value_lines_ && depth == 0)
                    line(depth + 1);
                else
                    out_ += ' ';
                // The depth passed on is the same in both layouts, so a moved value keeps the
                // indentation of its inner lines.
                write(value.members()[i].second, depth + 1);
            }
            line(depth);
            out_ += '}';
            return;
        }
    }

    std::string_view line_end_;
    bool value_lines_;
    std::string out_;
};

// Texts of every kind the file meets: Turkish letters, escapes, control
// characters, four-byte sequences, lengths around the eight-byte words.
std::string random_text(std::mt19937_64 &random)
{
    // Each piece is a complete run of UTF-8 sequences, so any joining of them is valid UTF-8 and
    // must be accepted by the reader. A piece that ended in half a sequence would make the large
    // documents unreadable at random.
    static const std::string_view pieces[] = {"a",
                                              "Şantiye",
                                              "ığüşöç",
                                              " ",
                                              "\"",
                                              "\\",
                                              "/",
                                              "\n",
                                              "\r\n",
                                              "\t",
                                              "\x01",
                                              "\x1f",
                                              "\x7f",
                                              "\xF0\x9F\x98\x80",
                                              "İĞÜ",
                                              "12,5",
                                              "Beton C30 döküm",
                                              "x"};
    std::string text;
    // Between 0 and 8 pieces. The empty text is among the results, and since random_record uses
    // these texts as keys too, a key may be empty.
    const std::size_t count = random() % 9;
    for (std::size_t i = 0; i < count; ++i)
        text += pieces[random() % std::size(pieces)];
    return text;
}

// Values 6 and 7 have no case of their own and fall to the default, so a text comes up twice as
// often as each other kind: 2 draws in 8.
Json random_scalar(std::mt19937_64 &random)
{
    switch (random() % 8) {
    case 0:
        // All 64 random bits are used, so negative integers and ones near both ends of the range
        // turn up.
        return Json(static_cast<std::int64_t>(random()));
    case 1:
        // Amounts in hundredths from 0.0 to 19999.99. Whole ones such as 1200 / 100.0 must be
        // written with `.0`, or they would be read back as integers and the trees would differ.
        return Json(static_cast<double>(random() % 2000000) / 100.0);
    case 2: {
        // Any bits but a NaN's, whose payload the text does not keep.
        const double any = std::bit_cast<double>(random());
        return Json(std::isnan(any) ? 0.1 : any);
    }
    case 3:
        // Twenty-one fixed digits and one random digit make 22, well above the 19 digits of the
        // largest int64, so reading the text back gives the same kind again.
        return Json::big_integer("123456789012345678901" + std::to_string(random() % 10));
    case 4:
        return Json(random() % 2 == 0);
    case 5:
        return Json();
    default:
        return Json(random_text(random));
    }
}

// Makes up to seven members. About one value in ten becomes a list, whose entries are records one
// level deeper or scalars. Lists stop at depth 3, which bounds the recursion: a record at that
// depth holds scalars alone.
Json random_record(std::mt19937_64 &random, int depth)
{
    Json record = Json::object();
    const std::size_t fields = random() % 8;
    for (std::size_t i = 0; i < fields; ++i) {
        // Drawn even when a list then takes its place. Moving this draw into an else branch would
        // shift the later draws and so change every document made from a given seed.
        Json value = random_scalar(random);
        if (depth < 3 && random() % 10 == 0) {
            value = Json::array();
            // The modulo is evaluated once, when the loop starts, and gives 0 to 3 entries. Empty
            // lists inside records come from a draw of 0.
            for (std::size_t n = random() % 4; n > 0; --n)
                value.push_back(random() % 2 == 0 ? random_record(random, depth + 1) : random_scalar(random));
        }
        // set replaces the value of a key that is already there, so a key drawn twice leaves fewer
        // members than fields. Repeated keys are therefore made in large_document, at the
        // outermost level.
        record.set(random_text(random), std::move(value));
    }
    return record;
}

// A document of `registers` lists, each of `records` records, as large
// as a busy office's (above the size that is read and written in parts);
// with `repeated_keys` every list's key appears twice.
Json large_document(std::size_t registers, std::size_t records, bool repeated_keys)
{
    // The seed follows from the two counts, so the same arguments give the same document in each
    // call and each run. A failure can be repeated.
    std::mt19937_64 random(registers * 1000 + records);
    Json document = Json::object();
    for (std::size_t r = 0; r < registers; ++r) {
        Json list = Json::array();
        for (std::size_t i = 0; i < records; ++i)
            list.push_back(random_record(random, 0));
        // With repeated_keys and 6 registers the numbers run 0, 1, 2, 0, 1, 2. It needs at least 2
        // registers, because registers / 2 is the divisor; without it that branch is not
        // evaluated, and a single register is fine.
        const std::string key = "kayıt " + std::to_string(repeated_keys ? r % (registers / 2) : r);
        // Appended to the members directly. set would overwrite the earlier list of the same key,
        // and no key would appear twice.
        document.members().emplace_back(key, std::move(list));
        // A single value follows each odd-numbered list, so lists and scalars alternate in the
        // outermost object. Five registers give seven members: five lists and the scalars after
        // numbers 1 and 3.
        if (r % 2 == 1)
            document.members().emplace_back("sayı " + std::to_string(r), random_scalar(random));
    }
    return document;
}

// A list of `records` records of the random kind.
Json record_list(std::size_t records, std::uint64_t seed)
{
    std::mt19937_64 random(seed);
    Json list = Json::array();
    for (std::size_t i = 0; i < records; ++i)
        list.push_back(random_record(random, 0));
    return list;
}

// A list of `count` small records: a text of about 30 bytes an entry,
// of as many entries as a drawing's layer records, which the writer hands
// over in pieces rather than whole.
Json many_small_records(std::size_t count)
{
    Json list = Json::array();
    list.items().reserve(count);
    // The index makes each entry different, so a piece that was lost, doubled or out of order
    // would show in the comparison. The random kind is left out, which keeps the entries small and
    // nearly equal in size.
    for (std::size_t i = 0; i < count; ++i)
        list.push_back(Json(Json::Object{{"K", Json(std::int64_t(i))}, {"x", Json(i % 2 == 0)}}));
    return list;
}

// The pieces write_json_in_pieces hands over, to its taker and to the
// other one.
std::pair<std::vector<std::string>, std::vector<std::string>> pieces_of(const Json &document,
                                                                        std::string_view line_end)
{
    std::vector<std::string> pieces;
    std::vector<std::string> also;
    // Each piece arrives as a view and is copied into a string inside the call, so the comparison
    // later does not depend on how long the writer keeps its buffer.
    write_json_in_pieces(
        document, line_end, [&pieces](std::string_view piece) { pieces.emplace_back(piece); },
        [&also](std::string_view piece) { also.emplace_back(piece); });
    return {pieces, also};
}

} // namespace

// QTest finds the tests through the meta object: each private slot is a test, and a slot with the
// same name and `_data` added is run before it to fill the table. The test then runs once for each
// row. Renaming one of a pair without the other leaves the test with no data to fetch.
class TestJson : public QObject {
    Q_OBJECT

private Q_SLOTS:
    void default_document_layout_data();
    void default_document_layout();
    void golden_document_round_trip_data();
    void golden_document_round_trip();
    void golden_document_values();
    void number_kinds_data();
    void number_kinds();
    void strings_are_written_normalised_data();
    void strings_are_written_normalised();
    void white_space_around_values_data();
    void white_space_around_values();
    void rejected_inputs_data();
    void rejected_inputs();
    void error_offsets_data();
    void error_offsets();
    void deep_nesting_is_refused();
    void moderate_nesting_round_trips();
    void deep_layout_data();
    void deep_layout();
    void compact_form_data();
    void compact_form();
    void members_keep_their_order();
    void duplicate_keys();
    void set_and_subscript();
    void size_of_each_kind();
    void equality_data();
    void equality();
    void large_documents_data();
    void large_documents();
    void large_document_faults_data();
    void large_document_faults();
    void reading_in_parts_data();
    void reading_in_parts();
    void written_in_pieces_data();
    void written_in_pieces();
    void failure_in_pieces_ends_the_writing_data();
    void failure_in_pieces_ends_the_writing();
};

// Also called by golden_document_round_trip_data, so a row added here runs in both tests.
void TestJson::default_document_layout_data()
{
    QTest::addColumn<QByteArray>("line_end");
    QTest::newRow("LF") << QByteArray("\n");
    QTest::newRow("CR LF") << QByteArray("\r\n");
}

void TestJson::default_document_layout()
{
    QFETCH(QByteArray, line_end);
    // The view borrows from the fetched array, which stays alive to the end of the function.
    const std::string_view end(line_end.constData(), std::size_t(line_end.size()));
    Json document = Json::object();
    // The keys are set in the order of the expected text. Members keep the order in which they
    // were added, so another order here would give other bytes.
    for (const char *key : {"projects", "daily", "metraj", "hakedis", "dxf"})
        document.set(key, Json::array());

    const std::string written = write_json(document, end);
    QCOMPARE(bytes(written), bytes(default_document_text(end)));
    // Checks that the line ends are of the kind asked for and that none follows the closing brace,
    // which would make seven.
    QCOMPARE(QByteArray::fromStdString(written).count(line_end), 6);
}

void TestJson::golden_document_round_trip_data() { default_document_layout_data(); }

// Reads and writes with the same line end. The parser gets no hint of it, as both kinds count as
// white space between values.
void TestJson::golden_document_round_trip()
{
    QFETCH(QByteArray, line_end);
    const std::string_view end(line_end.constData(), std::size_t(line_end.size()));
    const std::string golden = golden_text(end);
    const std::optional<Json> document = parse_json(golden);
    QVERIFY(document);
    QCOMPARE(bytes(write_json(*document, end)), bytes(golden));
}

void TestJson::golden_document_values()
{
    using namespace std::string_literals;
    const Json document = parse_or_fail(golden_text("\n"));
    QVERIFY(document.is_object());
    QCOMPARE(document.size(), std::size_t(9));

    const Json &project = at(document, "projects", 0);
    // The key is spelled in bytes so that it does not depend on how the compiler reads the source.
    // The literal is split after `\x9E` because the `a` or `e` that follows is a hex digit and
    // would be taken into the escape.
    QCOMPARE(project.members().at(2).first,
             std::string("\xC5\x9E"
                         "antiye \xC5\x9E"
                         "efi"));
    QCOMPARE(project.find("Proje Adı")->as_string(), std::string("Köprü Onarımı"));

    QCOMPARE(at(document, "texts", 1).as_string(), std::string("quote \" backslash \\ slash /"));
    // The `s` suffix builds the string with its full length. From a plain character pointer it
    // would end at the `\0`, and the last control characters would go unchecked.
    QCOMPARE(at(document, "texts", 2).as_string(), "controls \b\f\n\r\t \0 \x1f \x01"s);
    QCOMPARE(at(document, "texts", 3).as_string(), std::string("del \x7f"));
    QCOMPARE(at(document, "texts", 4).as_string(), std::string("emoji \xF0\x9F\x98\x80"));

    QCOMPARE(at(document, "integers", 2).as_integer(), std::int64_t(-42));
    // The two ends of the int64 range still have to be integers. The next entry,
    // 12345678901234567890, is beyond it and has to keep its digits.
    QCOMPARE(at(document, "integers", 3).as_integer(), std::numeric_limits<std::int64_t>::max());
    QCOMPARE(at(document, "integers", 4).as_integer(), std::numeric_limits<std::int64_t>::min());
    QVERIFY(at(document, "integers", 5).is_big_integer());
    QCOMPARE(at(document, "integers", 5).big_integer_digits(), std::string("12345678901234567890"));

    QVERIFY(at(document, "doubles", 0).is_double());
    QCOMPARE(at(document, "doubles", 0).as_double(), 12.0);
    // A reader that dropped the sign would pass an ordinary comparison, since 0.0 == -0.0.
    QVERIFY(same_bits(at(document, "doubles", 1).as_double(), -0.0));
    QCOMPARE(at(document, "doubles", 5).as_double(), 1.5e-05);
    // A NaN is not equal to itself, so QCOMPARE's equality is not relied on here.
    QVERIFY(std::isnan(at(document, "doubles", 8).as_double()));
    QCOMPARE(at(document, "doubles", 9).as_double(), std::numeric_limits<double>::infinity());
    QCOMPARE(at(document, "doubles", 10).as_double(), -std::numeric_limits<double>::infinity());

    QCOMPARE(at(document, "literals", 0).as_bool(), true);
    QCOMPARE(at(document, "literals", 1).as_bool(), false);
    QVERIFY(at(document, "literals", 2).is_null());
}

void TestJson::number_kinds_data()
{
    QTest::addColumn<QByteArray>("literal");
    QTest::addColumn<Json::Kind>("kind");
    QTest::addColumn<QByteArray>("written");

    using K = Json::Kind;
    QTest::newRow("integer") << QByteArray("12") << K::Integer << QByteArray("12");
    QTest::newRow("negative integer") << QByteArray("-12") << K::Integer << QByteArray("-12");
    QTest::newRow("zero") << QByteArray("0") << K::Integer << QByteArray("0");
    QTest::newRow("whole double") << QByteArray("12.0") << K::Double << QByteArray("12.0");
    // A point or an exponent makes a number a double even when its value is whole, and it is
    // written with `.0` so that it stays one when read again.
    QTest::newRow("exponent is double") << QByteArray("1e2") << K::Double << QByteArray("100.0");
    QTest::newRow("upper exponent") << QByteArray("1E-5") << K::Double << QByteArray("1e-05");
    QTest::newRow("exponent with plus") << QByteArray("2.5e+3") << K::Double << QByteArray("2500.0");
    // Both spellings name the same double, so the writer gives the shorter one.
    QTest::newRow("shortest form") << QByteArray("0.10000000000000001") << K::Double << QByteArray("0.1");
    QTest::newRow("negative zero double") << QByteArray("-0.0") << K::Double << QByteArray("-0.0");
    // An int64 has no negative zero. Kept as an integer it would be written as `0`, so the sign
    // survives as digits in a big integer.
    QTest::newRow("negative zero integer") << QByteArray("-0") << K::BigInteger << QByteArray("-0");
    QTest::newRow("largest int64") << QByteArray("9223372036854775807") << K::Integer
                                   << QByteArray("9223372036854775807");
    QTest::newRow("smallest int64") << QByteArray("-9223372036854775808") << K::Integer
                                    << QByteArray("-9223372036854775808");
    // One above the largest int64, 9223372036854775807. This row and the next stand just outside
    // the two limits tested above them.
    QTest::newRow("above int64") << QByteArray("9223372036854775808") << K::BigInteger
                                 << QByteArray("9223372036854775808");
    QTest::newRow("below int64") << QByteArray("-9223372036854775809") << K::BigInteger
                                 << QByteArray("-9223372036854775809");
    QTest::newRow("30 digits") << QByteArray("123456789012345678901234567890") << K::BigInteger
                               << QByteArray("123456789012345678901234567890");
    // A number too large for a double is no error: it becomes an infinity and is written as the
    // word. One too small becomes 0.0.
    QTest::newRow("overflow") << QByteArray("1e400") << K::Double << QByteArray("Infinity");
    QTest::newRow("negative overflow") << QByteArray("-1e400") << K::Double << QByteArray("-Infinity");
    QTest::newRow("underflow") << QByteArray("1e-400") << K::Double << QByteArray("0.0");
    QTest::newRow("NaN") << QByteArray("NaN") << K::Double << QByteArray("NaN");
    QTest::newRow("Infinity") << QByteArray("Infinity") << K::Double << QByteArray("Infinity");
    QTest::newRow("-Infinity") << QByteArray("-Infinity") << K::Double << QByteArray("-Infinity");
    QTest::newRow("true") << QByteArray("true") << K::Boolean << QByteArray("true");
    QTest::newRow("null") << QByteArray("null") << K::Null << QByteArray("null");
    QTest::newRow("text") << QByteArray("\"12\"") << K::String << QByteArray("\"12\"");
}

void TestJson::number_kinds()
{
    QFETCH(QByteArray, literal);
    QFETCH(Json::Kind, kind);
    QFETCH(QByteArray, written);
    // The literal is the whole document, so the number ends at the end of the text. In the list
    // further down it ends at a bracket, which is another way out of the number reader.
    const Json value = parse_or_fail(literal.toStdString());
    QCOMPARE(value.kind(), kind);
    QCOMPARE(bytes(write_json(value, "\n")), written);

    // Inside a container the same value keeps its kind and text.
    const Json list = parse_or_fail("[" + literal.toStdString() + "]");
    QCOMPARE(list.items().at(0).kind(), kind);
    QCOMPARE(bytes(write_json_compact(list)), "[" + written + "]");
}

void TestJson::strings_are_written_normalised_data()
{
    QTest::addColumn<QByteArray>("input");
    QTest::addColumn<QByteArray>("written");

    QTest::newRow("plain") << QByteArray(R"("abc")") << QByteArray(R"("abc")");
    QTest::newRow("empty") << QByteArray(R"("")") << QByteArray(R"("")");
    // An escape is replaced by the character itself: U+015E becomes the two bytes C5 9E. Escapes
    // remain only for the quote, the backslash and characters below 0x20.
    QTest::newRow("escaped letter") << QByteArray(R"("\u015e")") << QByteArray("\"\xC5\x9E\"");
    QTest::newRow("upper-case hex") << QByteArray(R"("\u00E7")") << QByteArray("\"\xC3\xA7\"");
    QTest::newRow("escaped solidus") << QByteArray(R"("a\/b")") << QByteArray(R"("a/b")");
    QTest::newRow("escaped delete") << QByteArray(R"("\u007f")") << QByteArray("\"\x7f\"");
    QTest::newRow("escaped line feed") << QByteArray(R"("\u000a")") << QByteArray(R"("\n")");
    // Hex digits are read in either case and written in lower case.
    QTest::newRow("control as hex") << QByteArray(R"("\u001F")") << QByteArray(R"("\u001f")");
    QTest::newRow("escape") << QByteArray(R"("\u001b[0m")") << QByteArray(R"("\u001b[0m")");
    QTest::newRow("nul") << QByteArray(R"("a\u0000b")") << QByteArray(R"("a\u0000b")");
    // The two halves make one code point: 0x3D from d83d and 0x200 from de00 give 0x10000 + 0x3D *
    // 0x400 + 0x200 = 0x1F600, written in four bytes. The next row is the highest pair, U+10FFFF.
    QTest::newRow("surrogate pair") << QByteArray(R"("\ud83d\ude00")") << QByteArray("\"\xF0\x9F\x98\x80\"");
    QTest::newRow("largest code point") << QByteArray(R"("\uDBFF\uDFFF")") << QByteArray("\"\xF4\x8F\xBF\xBF\"");
    QTest::newRow("three-byte") << QByteArray(R"("\u20ac")") << QByteArray("\"\xE2\x82\xAC\"");
    // The last and first code points at each change of length: U+07FF still takes two bytes (DF
    // BF), U+0800 takes three (E0 A0 80). U+FFFF is the last to need three.
    QTest::newRow("two-byte boundary") << QByteArray(R"("\u0080\u07ff\u0800\uffff")")
                                       << QByteArray("\"\xC2\x80\xDF\xBF\xE0\xA0\x80\xEF\xBF\xBF\"");
    QTest::newRow("all short escapes") << QByteArray(R"("\"\\\b\f\n\r\t")") << QByteArray(R"("\"\\\b\f\n\r\t")");
    QTest::newRow("raw UTF-8 kept") << QByteArray("\"\xC4\xB0\xC5\x9F\"") << QByteArray("\"\xC4\xB0\xC5\x9F\"");
    // Plain stretches and escapes alternate, so a stretch that was copied short or twice would
    // show. The expected text is split because `e` after `\xA7` would be read as part of the hex
    // escape.
    QTest::newRow("escapes between runs") << QByteArray(R"("ab\ncd\u00e7ef\tgh")")
                                          << QByteArray("\"ab\\ncd\xC3\xA7"
                                                        "ef\\tgh\"");
    QTest::newRow("escape in key") << QByteArray(R"({"a\tb":1})") << QByteArray(R"({"a\tb":1})");
}

void TestJson::strings_are_written_normalised()
{
    QFETCH(QByteArray, input);
    QFETCH(QByteArray, written);
    const std::optional<Json> value = parse_json(input.toStdString());
    QVERIFY(value);
    // The compact form adds no blanks or line ends, so the bytes compared are those of the string
    // alone.
    QCOMPARE(bytes(write_json_compact(*value)), written);
}

void TestJson::white_space_around_values_data()
{
    QTest::addColumn<QByteArray>("input");
    QTest::addColumn<QByteArray>("written");
    // Blank, tab, CR and LF stand before, between and after the tokens. They are the four
    // characters that count as white space; the form feed and others are among the rejected
    // inputs.
    QTest::newRow("all four kinds") << QByteArray(" \t\r\n{ \"a\" :\r\n[ 1 ,\t2 ] } \n\t\r ")
                                    << QByteArray(R"({"a":[1,2]})");
    QTest::newRow("top-level string") << QByteArray("  \"x\"  ") << QByteArray(R"("x")");
    QTest::newRow("top-level number") << QByteArray("\n-1.5\n") << QByteArray("-1.5");
    QTest::newRow("empty containers with blanks") << QByteArray("[ [ ] , { } ]") << QByteArray("[[],{}]");
}

void TestJson::white_space_around_values()
{
    QFETCH(QByteArray, input);
    QFETCH(QByteArray, written);
    const std::optional<Json> value = parse_json(input.toStdString());
    QVERIFY(value);
    QCOMPARE(bytes(write_json_compact(*value)), written);
}

void TestJson::rejected_inputs_data()
{
    QTest::addColumn<QByteArray>("input");

    QTest::newRow("byte-order mark") << QByteArray("\xEF\xBB\xBF{}");
    QTest::newRow("empty") << QByteArray("");
    QTest::newRow("white space only") << QByteArray(" \r\n\t");
    QTest::newRow("trailing text") << QByteArray("{} x");
    QTest::newRow("second value") << QByteArray("{} {}");
    QTest::newRow("second number") << QByteArray("1 2");
    QTest::newRow("extra closer") << QByteArray("[1]]");
    QTest::newRow("stray continuation byte") << QByteArray("\"\x80\"");
    // C0 AF is a two-byte spelling of `/`, which needs one byte. Longer spellings than necessary
    // are refused, and the rows below do the same with three and four bytes.
    QTest::newRow("overlong two-byte") << QByteArray("\"\xC0\xAF\"");
    QTest::newRow("overlong C1") << QByteArray("\"\xC1\xBF\"");
    QTest::newRow("overlong three-byte") << QByteArray("\"\xE0\x80\xAF\"");
    QTest::newRow("overlong four-byte") << QByteArray("\"\xF0\x80\x80\xAF\"");
    // ED A0 80 would decode to U+D800. Surrogates are refused as bytes, though a proper pair of
    // them is accepted as escapes.
    QTest::newRow("encoded surrogate") << QByteArray("\"\xED\xA0\x80\"");
    QTest::newRow("encoded low surrogate") << QByteArray("\"\xED\xBF\xBF\"");
    // F4 90 80 80 would be U+110000, one above the highest code point.
    QTest::newRow("above U+10FFFF") << QByteArray("\"\xF4\x90\x80\x80\"");
    QTest::newRow("lead byte F5") << QByteArray("\"\xF5\x80\x80\x80\"");
    QTest::newRow("byte FF") << QByteArray("\"\xFF\"");
    QTest::newRow("truncated inside string") << QByteArray("\"\xE2\x82\"");
    QTest::newRow("truncated at end") << QByteArray("\"\xE2\x82");
    QTest::newRow("missing continuation") << QByteArray("\"\xC3"
                                                        "a\"");
    // The broken sequence comes after exactly 16 ASCII letters, two full eight-byte words, and the
    // byte that should continue it is the closing quote.
    QTest::newRow("invalid after ASCII run") << QByteArray("[\"abcdefghijklmnop\xC3\"]");
    QTest::newRow("invalid outside string") << QByteArray("[1,\xC3\xA7]");
    QTest::newRow("lone high surrogate") << QByteArray(R"("\ud800")");
    QTest::newRow("lone low surrogate") << QByteArray(R"("\udc00")");
    // The second escape is well formed but is not a low surrogate, so it cannot complete the pair.
    QTest::newRow("high surrogate then letter") << QByteArray(R"("\ud800\u0041")");
    QTest::newRow("high surrogate then text") << QByteArray(R"("\ud800x")");
    QTest::newRow("two high surrogates") << QByteArray(R"("\ud800\ud800")");
    QTest::newRow("raw tab in string") << QByteArray("\"a\tb\"");
    QTest::newRow("raw line feed in string") << QByteArray("\"a\nb\"");
    // The length is given because the array would otherwise end at the NUL: quote, a, NUL, b and
    // quote are 5 bytes.
    QTest::newRow("raw NUL in string") << QByteArray("\"a\0b\"", 5);
    QTest::newRow("unknown escape") << QByteArray(R"("\x41")");
    QTest::newRow("short unicode escape") << QByteArray(R"("\u12")");
    QTest::newRow("bad hex digit") << QByteArray(R"("\u12G4")");
    QTest::newRow("unterminated string") << QByteArray("\"abc");
    QTest::newRow("unterminated escape") << QByteArray("\"abc\\");
    QTest::newRow("leading zero") << QByteArray("01");
    QTest::newRow("negative leading zero") << QByteArray("-01");
    QTest::newRow("double zero") << QByteArray("00");
    QTest::newRow("plus sign") << QByteArray("+1");
    QTest::newRow("point first") << QByteArray(".5");
    QTest::newRow("point last") << QByteArray("1.");
    QTest::newRow("point before exponent") << QByteArray("1.e5");
    QTest::newRow("hexadecimal") << QByteArray("0x1A");
    QTest::newRow("minus alone") << QByteArray("-");
    QTest::newRow("exponent without digits") << QByteArray("1e");
    QTest::newRow("exponent sign without digits") << QByteArray("1e+");
    QTest::newRow("nan lower case") << QByteArray("nan");
    QTest::newRow("infinity lower case") << QByteArray("infinity");
    QTest::newRow("minus NaN") << QByteArray("-NaN");
    QTest::newRow("plus Infinity") << QByteArray("+Infinity");
    QTest::newRow("Inf") << QByteArray("Inf");
    QTest::newRow("cut literal") << QByteArray("tru");
    QTest::newRow("capital literal") << QByteArray("True");
    QTest::newRow("trailing comma in list") << QByteArray("[1,]");
    QTest::newRow("trailing comma in object") << QByteArray(R"({"a":1,})");
    QTest::newRow("leading comma") << QByteArray("[,1]");
    QTest::newRow("comma alone in object") << QByteArray("{,}");
    QTest::newRow("missing comma") << QByteArray("[1 2]");
    QTest::newRow("single quotes") << QByteArray("'a'");
    QTest::newRow("single-quoted key") << QByteArray("{'a':1}");
    QTest::newRow("unquoted key") << QByteArray("{a:1}");
    QTest::newRow("number key") << QByteArray("{1:1}");
    QTest::newRow("missing colon") << QByteArray(R"({"a" 1})");
    QTest::newRow("missing value") << QByteArray(R"({"a":})");
    QTest::newRow("unterminated list") << QByteArray("[1");
    QTest::newRow("unterminated object") << QByteArray(R"({"a":1)");
    QTest::newRow("open bracket only") << QByteArray("[");
    QTest::newRow("mismatched closer") << QByteArray("[1}");
    QTest::newRow("comment") << QByteArray("[1] // note");
    QTest::newRow("form feed as white space") << QByteArray("\f1");
    QTest::newRow("vertical tab as white space") << QByteArray("1\v");
    // Split so that the `1` is not read as another hex digit of `\xA0`.
    QTest::newRow("no-break space as white space") << QByteArray("\xC2\xA0"
                                                                 "1");
}

void TestJson::rejected_inputs()
{
    QFETCH(QByteArray, input);
    JsonError error;
    // A marker to show that the parser really fills in the error. The checks below want it
    // replaced, and by something other than an empty message.
    error.message = "untouched";
    const std::optional<Json> value =
        parse_json(std::string_view(input.constData(), std::size_t(input.size())), &error);
    // If a bad text is accepted, the report shows what it was read as. The empty text covers the
    // passing case, where there is no value to write.
    QVERIFY2(!value, value ? write_json_compact(*value).c_str() : "");
    QVERIFY(error.message != "untouched");
    QVERIFY(!error.message.empty());
    // The offset may equal the size, since a text that is cut short fails at its end. For the
    // empty input this leaves 0 as the one valid offset.
    QVERIFY(error.offset <= std::size_t(input.size()));
}

void TestJson::error_offsets_data()
{
    QTest::addColumn<QByteArray>("input");
    QTest::addColumn<int>("offset");
    QTest::newRow("byte-order mark") << QByteArray("\xEF\xBB\xBF{}") << 0;
    // Offsets count bytes from 0. The bracket, the quote, a and b take 0 to 3, so the bad lead
    // byte C0 is at 4. An error is placed at the start of the broken sequence, not at the byte
    // that reveals it.
    QTest::newRow("invalid UTF-8") << QByteArray("[\"ab\xC0\xAF\"]") << 4;
    QTest::newRow("trailing comma") << QByteArray("[1,]") << 3;
    QTest::newRow("trailing text") << QByteArray("{}  x") << 4;
    QTest::newRow("control character") << QByteArray("[\"ab\x01\"]") << 4;
    // The zero at offset 1 is a number by itself. The digit after it is the fault, hence 2.
    QTest::newRow("leading zero") << QByteArray("[01]") << 2;
}

void TestJson::error_offsets()
{
    QFETCH(QByteArray, input);
    QFETCH(int, offset);
    JsonError error;
    QVERIFY(!parse_json(input.toStdString(), &error));
    QCOMPARE(error.offset, std::size_t(offset));
}

// 200,000 open containers have to end in a plain refusal. A reader that recursed without a limit
// would use up the stack instead of returning.
void TestJson::deep_nesting_is_refused()
{
    for (const char *opener : {"[", "{\"a\":"}) {
        std::string closed;
        std::string unclosed;
        for (int i = 0; i < 200000; ++i)
            unclosed += opener;
        // The closed text is valid but for its depth, so its refusal proves the limit. The
        // unclosed one would be refused in any case, and shows that the reader comes back from it.
        closed = unclosed + "1" + std::string(200000, opener[0] == '[' ? ']' : '}');
        QVERIFY(!parse_json(closed));
        QVERIFY(!parse_json(unclosed));
    }
}

// Each of the 250 rounds opens an object and a list, so 500 levels must be accepted. Together with
// deep_nesting_is_refused this places the limit between 500 and 200,000 levels.
void TestJson::moderate_nesting_round_trips()
{
    std::string text;
    for (int i = 0; i < 250; ++i)
        text += "{\"a\":[";
    text += "1";
    for (int i = 0; i < 250; ++i)
        text += "]}";
    const std::optional<Json> value = parse_json(text);
    QVERIFY(value);
    QCOMPARE(bytes(write_json_compact(*value)), bytes(text));
}

void TestJson::deep_layout_data()
{
    QTest::addColumn<QByteArray>("line_end");
    QTest::addColumn<int>("depth");
    // The innermost line stands 2 * depth blanks in. The depths lie close around 8 (14, 16 and 18
    // blanks) and go up to 300, which is 600 blanks.
    for (const int depth : {1, 7, 8, 9, 40, 300}) {
        QTest::addRow("LF, %d levels", depth) << QByteArray("\n") << depth;
        QTest::addRow("CR LF, %d levels", depth) << QByteArray("\r\n") << depth;
    }
}

// Lists and objects nested in turn, each line indented two blanks deeper.
void TestJson::deep_layout()
{
    QFETCH(QByteArray, line_end);
    QFETCH(int, depth);
    Json value("end");
    // Built from the inside out, each round wrapping the value so far. Even levels are lists and
    // odd ones objects, so the outermost container is always a list. Depth 2 gives `[{"k":
    // "end"}]`.
    for (int level = depth - 1; level >= 0; --level) {
        Json container = level % 2 ? Json::object() : Json::array();
        if (container.is_object())
            container.set("k", std::move(value));
        else
            container.push_back(std::move(value));
        value = std::move(container);
    }
    QByteArray expected;
    for (int level = 0; level < depth; ++level) {
        // The key depends on the parent, one level up: an even level above 0 sits in an object and
        // needs `"k": `, an odd one sits in a list and needs none. Level 0 has no parent, so
        // neither blanks nor key.
        if (level > 0)
            expected += QByteArray(2 * level, ' ') + (level % 2 ? "" : "\"k\": ");
        expected += (level % 2 ? "{" : "[") + line_end;
    }
    // The text `end` stands at level `depth`, so the same rule gives its key. For depth 2 the
    // lines are `[`, `  {`, `    "k": "end"`, `  }` and `]`.
    expected += QByteArray(2 * depth, ' ') + (depth % 2 ? "" : "\"k\": ") + "\"end\"";
    for (int level = depth - 1; level >= 0; --level)
        expected += line_end + QByteArray(2 * level, ' ') + (level % 2 ? "}" : "]");

    const std::string written = write_json(value, std::string_view(line_end.constData(), std::size_t(line_end.size())));
    QCOMPARE(bytes(written), expected);
}

void TestJson::compact_form_data()
{
    QTest::addColumn<QByteArray>("input");
    QTest::addColumn<QByteArray>("written");
    QTest::newRow("nested") << QByteArray(R"({ "a": [1, 2.5, {}, []], "b": { "c": null } })")
                            << QByteArray(R"({"a":[1,2.5,{},[]],"b":{"c":null}})");
    QTest::newRow("non-finite") << QByteArray("[NaN, Infinity, -Infinity]") << QByteArray("[NaN,Infinity,-Infinity]");
    QTest::newRow("empty object") << QByteArray("{}") << QByteArray("{}");
    QTest::newRow("text with controls") << QByteArray(R"(["a\nb\u0002"])") << QByteArray(R"(["a\nb\u0002"])");
    QTest::newRow("literals") << QByteArray("[true,false,null]") << QByteArray("[true,false,null]");
}

void TestJson::compact_form()
{
    QFETCH(QByteArray, input);
    QFETCH(QByteArray, written);
    const std::optional<Json> value = parse_json(input.toStdString());
    QVERIFY(value);
    QCOMPARE(bytes(write_json_compact(*value)), written);
}

void TestJson::members_keep_their_order()
{
    const std::string text = R"({"zulu":1,"alpha":2,"mike":{"y":1,"b":2},"Bravo":3})";
    Json value = parse_or_fail(text);
    QCOMPARE(bytes(write_json_compact(value)), bytes(text));

    // A new key goes to the end, while setting an existing one changes the value in its old place.
    // The order of a file is thus not disturbed by an edit.
    value.set("charlie", Json(4));
    value.set("alpha", Json("x"));
    QCOMPARE(bytes(write_json_compact(value)),
             QByteArray(R"({"zulu":1,"alpha":"x","mike":{"y":1,"b":2},"Bravo":3,"charlie":4})"));
}

void TestJson::duplicate_keys()
{
    const std::string text = R"({"a":1,"b":2,"a":3})";
    Json value = parse_or_fail(text);
    // Both members named `a` are kept and counted, and a lookup gives the last one. Writing the
    // tree back loses nothing.
    QCOMPARE(value.size(), std::size_t(3));
    QCOMPARE(value.find("a")->as_integer(), std::int64_t(3));
    QCOMPARE(bytes(write_json_compact(value)), bytes(text));

    // set has to change the member that find returns, the last one. Were it to change the first,
    // find would go on giving 3.
    value.set("a", Json(9));
    QCOMPARE(bytes(write_json_compact(value)), QByteArray(R"({"a":1,"b":2,"a":9})"));
}

void TestJson::set_and_subscript()
{
    Json value = Json::object();
    QVERIFY(value.find("a") == nullptr);
    // find on a value that is not an object gives a null pointer too, the same answer as for a
    // missing key.
    QVERIFY(Json(1).find("a") == nullptr);
    value.set("a", Json(1));
    value.set("b", Json(2));
    value.set("a", Json("x"));
    QCOMPARE(bytes(write_json_compact(value)), QByteArray(R"({"a":"x","b":2})"));

    // Subscripting a missing key adds it with a null value, so even this read makes the object one
    // member larger. find is the way to look without changing anything.
    QVERIFY(value["c"].is_null());
    QCOMPARE(value.size(), std::size_t(3));
    value["b"] = Json(7);
    value["c"] = Json::array();
    value["c"].push_back(Json(1.5));
    QCOMPARE(bytes(write_json_compact(value)), QByteArray(R"({"a":"x","b":7,"c":[1.5]})"));
}

void TestJson::size_of_each_kind()
{
    QCOMPARE(Json().size(), std::size_t(0));
    QCOMPARE(Json("text").size(), std::size_t(0));
    QCOMPARE(Json(3.5).size(), std::size_t(0));
    QCOMPARE(Json::array().size(), std::size_t(0));
    // Only direct entries count: the inner list is one of the three, whatever it holds.
    QCOMPARE(parse_or_fail("[1,[2,3],4]").size(), std::size_t(3));
    QCOMPARE(parse_or_fail(R"({"a":{"b":1,"c":2}})").size(), std::size_t(1));
}

void TestJson::equality_data()
{
    QTest::addColumn<QByteArray>("left");
    QTest::addColumn<QByteArray>("right");
    QTest::addColumn<bool>("equal");
    QTest::newRow("same tree") << QByteArray(R"({"a":[1,"x",null]})") << QByteArray(R"({"a":[1,"x",null]})") << true;
    // Unlike the comparison of doubles in C++, equality here asks whether two trees are the same
    // data. NaN equals NaN and the two zeros differ, so the comparisons after a round trip also
    // notice a lost sign.
    QTest::newRow("NaN equals NaN") << QByteArray("NaN") << QByteArray("NaN") << true;
    QTest::newRow("zero and negative zero") << QByteArray("0.0") << QByteArray("-0.0") << false;
    QTest::newRow("integer and double") << QByteArray("1") << QByteArray("1.0") << false;
    QTest::newRow("big integers") << QByteArray("99999999999999999999") << QByteArray("99999999999999999999") << true;
    QTest::newRow("different big integers")
        << QByteArray("99999999999999999999") << QByteArray("99999999999999999998") << false;
    QTest::newRow("member order") << QByteArray(R"({"a":1,"b":2})") << QByteArray(R"({"b":2,"a":1})") << false;
    QTest::newRow("different key") << QByteArray(R"({"a":1})") << QByteArray(R"({"b":1})") << false;
    QTest::newRow("different length") << QByteArray("[1,2]") << QByteArray("[1,2,3]") << false;
    QTest::newRow("false and null") << QByteArray("false") << QByteArray("null") << false;
    QTest::newRow("nested difference") << QByteArray(R"([{"a":[1]}])") << QByteArray(R"([{"a":[2]}])") << false;
}

void TestJson::equality()
{
    QFETCH(QByteArray, left);
    QFETCH(QByteArray, right);
    QFETCH(bool, equal);
    const Json a = parse_or_fail(left.toStdString());
    const Json b = parse_or_fail(right.toStdString());
    QCOMPARE(a == b, equal);
    // Both directions are checked, since the answer must not depend on which side is the shorter
    // list or the other kind.
    QCOMPARE(b == a, equal);
}

void TestJson::large_documents_data()
{
    QTest::addColumn<Json>("document");
    QTest::addColumn<QByteArray>("line_end");
    // Each document is built once and shared by its LF and CR LF rows. They hold 20,000, 18,000
    // and 20,000 records; the last puts all of them in one list, so dividing the work by outermost
    // members alone would leave a single part.
    const Json registers = large_document(5, 4000, false);
    const Json repeated = large_document(6, 3000, true);
    const Json one_list = large_document(1, 20000, false);
    for (const char *line_end : {"\n", "\r\n"}) {
        QTest::addRow("registers, %s", line_end[0] == '\r' ? "CRLF" : "LF") << registers << QByteArray(line_end);
        QTest::addRow("repeated keys, %s", line_end[0] == '\r' ? "CRLF" : "LF") << repeated << QByteArray(line_end);
        QTest::addRow("one list, %s", line_end[0] == '\r' ? "CRLF" : "LF") << one_list << QByteArray(line_end);
    }
}

// Large documents are written and read in parts on several threads: the
// bytes are the plain writer's, the tree read back is the one written, in
// the file's layout and in one the writer never makes.
void TestJson::large_documents()
{
    QFETCH(Json, document);
    QFETCH(QByteArray, line_end);
    const std::string_view end(line_end.constData(), static_cast<std::size_t>(line_end.size()));
    const std::string text = write_json(document, end);
    // Makes sure the document is large enough for this test. parse_json reads texts below 1 MiB on
    // one thread, so a smaller document would pass without the reading in parts having run.
    QVERIFY(text.size() > std::size_t{1} << 20);
    QVERIFY(text == PlainWriter(end, false).text(document));
    QVERIFY(parse_or_fail(text) == document);
    // Here the values of the outermost members stand on lines of their own, which the reader must
    // accept even if its cuts expect the key and the value together. The compact text below has no
    // line ends at all.
    QVERIFY(parse_or_fail(PlainWriter(end, true).text(document)) == document);
    QVERIFY(parse_or_fail(write_json_compact(document)) == document);
}

void TestJson::large_document_faults_data()
{
    // With 0.1 and 0.9 the fault falls near the start and near the end of the text, so into
    // different parts of it.
    QTest::addColumn<double>("where"); // the fault's place, as a share of the text
    QTest::addColumn<QByteArray>("fault");
    QTest::addColumn<QByteArray>("message");
    QTest::newRow("control character early")
        << 0.1 << QByteArray("\x01") << QByteArray("metin içinde denetim karakteri var");
    QTest::newRow("control character late")
        << 0.9 << QByteArray("\x02") << QByteArray("metin içinde denetim karakteri var");
    // 0xC3 announces a second byte, but `(` is not a continuation byte. The error is expected at
    // the 0xC3.
    QTest::newRow("broken UTF-8 midway") << 0.5 << QByteArray("\xC3(") << QByteArray("geçersiz UTF-8 bayt dizisi");
}

// A fault in a large text is found at its byte, whichever part it lies in.
void TestJson::large_document_faults()
{
    QFETCH(double, where);
    QFETCH(QByteArray, fault);
    QFETCH(QByteArray, message);
    std::string text = write_json(large_document(5, 4000, false), "\n");
    // Into the next string value after the place.
    const std::size_t at = text.find(": \"", static_cast<std::size_t>(where * static_cast<double>(text.size()))) + 3;
    text.insert(at, fault.constData(), static_cast<std::size_t>(fault.size()));
    JsonError error;
    QVERIFY(!parse_json(text, &error));
    // The offset has to count from the start of the whole text, not from the start of the part in
    // which the fault was met.
    QCOMPARE(error.offset, at);
    QCOMPARE(QByteArray::fromStdString(error.message), message);

    // And a member cut short before the end.
    std::string cut = write_json(large_document(5, 4000, false), "\n");
    // With five registers the last member is a list, so the last three bytes are its `]`, a line
    // end and the `}`. What remains ends in the middle of that list, and the fault is expected at
    // the very end.
    cut.erase(cut.size() - 3);
    QVERIFY(!parse_json(cut, &error));
    QCOMPARE(error.offset, cut.size());
}

namespace {

// What reading a text in parts comes to, beside parse_json.
enum class InParts {
    Same,     // the tree parse_json gives
    Declined, // nothing, while parse_json reads the text
    Fails,    // nothing, and parse_json finds a fault
};

} // namespace

// Stands outside the unnamed namespace because the macro specialises a Qt template and must be
// used at global scope.
Q_DECLARE_METATYPE(InParts)

void TestJson::reading_in_parts_data()
{
    QTest::addColumn<QByteArray>("text");
    QTest::addColumn<int>("parts");
    QTest::addColumn<InParts>("outcome");
    const auto text_of = [](const Json &document, const char *line_end) {
        return QByteArray::fromStdString(write_json(document, line_end));
    };
    // 300 records in each register keep the text below 1 MiB, which reading_in_parts insists on.
    const Json registers = large_document(5, 300, false);
    for (int parts : {2, 5, 16})
        QTest::addRow("registers in %d parts", parts) << text_of(registers, "\n") << parts << InParts::Same;
    QTest::newRow("registers, CRLF") << text_of(registers, "\r\n") << 7 << InParts::Same;
    QTest::newRow("repeated keys") << text_of(large_document(6, 200, true), "\n") << 9 << InParts::Same;
    QTest::newRow("one list") << text_of(large_document(1, 1500, false), "\n") << 12 << InParts::Same;
    // The text has 13 lines and 64 parts are asked for, so there are more parts than places to
    // cut. One object, one scalar and one list follow each other, with a record that itself spans
    // lines.
    QTest::newRow("scalars between registers")
        << QByteArray("{\n  \"a\": {\n    \"k\": 1,\n    \"j\": 2\n  },\n  \"n\": 3,\n  \"b\": [\n    {},\n    {\"x\": [\n"
                      "      {}\n    ]}\n  ]\n}")
        << 64 << InParts::Same;
    // The same tree without line ends offers no place to cut. Declining is then the right answer,
    // as the text itself is valid.
    QTest::newRow("the text on one line") << QByteArray::fromStdString(write_json_compact(registers)) << 8
                                          << InParts::Declined;
    // Lines that look like the layout's cuts but stand deeper.
    QTest::newRow("records in a list in a list")
        << QByteArray("{\n  \"a\": [\n    [\n    {\"x\": 1},\n    {\"y\": 2}\n    ]\n  ]\n}") << 64
        << InParts::Declined;
    // The inner members stand two blanks in, just where members of the outermost object would.
    // Taking them for those would give another tree, so the result must be nothing.
    QTest::newRow("members of an inner object")
        << QByteArray("{\n  \"a\": {\n  \"inner\": 1,\n  \"k\": 2\n  }\n}") << 64 << InParts::Declined;
    QTest::newRow("a list as the document") << QByteArray("[\n  \"a\",\n  \"b\"\n]") << 64 << InParts::Declined;
    QTest::newRow("a text in a record's list")
        << QByteArray("{\n  \"a\": [\n    1,\n  \"s\"\n  ]\n}") << 64 << InParts::Declined;
    // Each stretch reads, but one does not start where the one before ended.
    QTest::newRow("a member in a list")
        << QByteArray("{\n  \"a\": [\n    1,\n  \"k\": 1\n}") << 64 << InParts::Fails;
    QTest::newRow("a record among members")
        << QByteArray("{\n  \"a\": 1,\n    {}\n  ]\n}") << 64 << InParts::Fails;
    QTest::newRow("a list left open in a list")
        << QByteArray("{\n  \"a\": [\n    [\n    {},\n    {}\n  ]\n}") << 64 << InParts::Fails;
    // The first string runs on over the line end, which is a raw control character inside a text.
    // The next line looks like a new member although it begins inside that string.
    QTest::newRow("a line feed in a text")
        << QByteArray("{\n  \"a\": \"x,\n  \"b\": 1\n}") << 64 << InParts::Fails;
    // The registers end properly and are followed by a second closing brace.
    QTest::newRow("text after the document") << text_of(registers, "\n") + "\n}" << 6 << InParts::Fails;
    QTest::newRow("the document cut short") << text_of(registers, "\n").chopped(3) << 6 << InParts::Fails;
}

// The text cut into stretches at the layout's lines, each read on its own
// thread, gives the one reader's tree or nothing, never another tree.
void TestJson::reading_in_parts()
{
    QFETCH(QByteArray, text);
    QFETCH(int, parts);
    QFETCH(InParts, outcome);
    const std::string_view utf8(text.constData(), static_cast<std::size_t>(text.size()));
    QVERIFY(utf8.size() < std::size_t{1} << 20); // parse_json reads it on one thread
    const std::optional<Json> whole = parse_json(utf8);
    const std::optional<Json> in_parts = parse_json_in_parts(utf8, static_cast<std::size_t>(parts));
    // The row's outcome fixes both results: parse_json succeeds unless it is Fails, and the
    // reading in parts succeeds only for Same.
    QCOMPARE(whole.has_value(), outcome != InParts::Fails);
    QCOMPARE(in_parts.has_value(), outcome == InParts::Same);
    // A tree read in parts means the outcome was Same, and the check two lines up has then shown
    // that `whole` holds a value too, so both can be dereferenced.
    if (in_parts)
        QVERIFY(*in_parts == *whole);
}

void TestJson::written_in_pieces_data()
{
    QTest::addColumn<Json>("document");
    QTest::addColumn<QByteArray>("line_end");
    QTest::addColumn<bool>("streamed"); // never handed over whole
    // Puts unlike members side by side: long lists, scalars, an empty list, an object whose only
    // member is a long list, and a list of three records.
    Json lists_and_values = large_document(4, 3000, false);
    lists_and_values.members().emplace_back("boş", Json::array());
    lists_and_values.members().emplace_back("nesne", Json(Json::Object{{"a", record_list(5000, 7)}}));
    lists_and_values.members().emplace_back("kısa", record_list(3, 8));
    Json on_run_borders = Json::object();
    // Lengths just below, at and just above 1024, then 2048 and 4 * 1024 + 1. A last run that is
    // full, or that holds a single record, is where a comma or a line end is most easily lost or
    // doubled.
    for (const std::size_t records : {1023, 1024, 1025, 2048, 4097})
        on_run_borders.set("liste " + std::to_string(records), record_list(records, records));
    const struct {
        const char *name;
        Json document;
    } documents[] = {
        {"default document", parse_or_fail(R"({"daily": [], "hakedis": [], "personel": []})")},
        {"scalar", Json("Şantiye \"A\"")},
        {"empty object", Json::object()},
        {"empty list", Json::array()},
        {"small nested", parse_or_fail(R"({"a": [1, {"b": []}, [2.5, "x"]], "c": {}, "d": null})")},
        {"small list", record_list(10, 3)},
        {"large registers", large_document(5, 4000, false)},
        {"repeated keys", large_document(6, 3000, true)},
        {"one long list", large_document(1, 20000, false)},
        {"outermost list", record_list(30000, 11)},
        {"lists, values, an object and an empty list", lists_and_values},
        {"lists on the borders of runs", on_run_borders},
    };
    for (const auto &[name, document] : documents)
        for (const char *line_end : {"\n", "\r\n"})
            QTest::addRow("%s, %s", name, line_end[0] == '\r' ? "CRLF" : "LF")
                << document << QByteArray(line_end) << false;
    // The long list comes first and a short one after it, so the change from one to the other is
    // covered as well.
    Json streamed = Json::object();
    streamed.set("dxf", many_small_records(300000));
    streamed.set("daily", record_list(100, 9));
    for (const char *line_end : {"\n", "\r\n"}) {
        QTest::addRow("as many records as a drawing's layers, %s", line_end[0] == '\r' ? "CRLF" : "LF")
            << streamed << QByteArray(line_end) << true;
    }
}

// The pieces joined are the plain writer's bytes; the text of as many
// records as a drawing of many layers has is never handed over, and so
// never held, whole.
void TestJson::written_in_pieces()
{
    QFETCH(Json, document);
    QFETCH(QByteArray, line_end);
    QFETCH(bool, streamed);
    const std::string_view end(line_end.constData(), static_cast<std::size_t>(line_end.size()));
    const auto [pieces, also] = pieces_of(document, end);
    // Both takers must get the same pieces, cut at the same places and in the same order, not
    // merely the same text in the end.
    QVERIFY(pieces == also);
    std::string joined;
    std::size_t largest = 0;
    for (const std::string &piece : pieces) {
        // An empty piece would leave the joined text correct, so it has to be checked for by
        // itself.
        QVERIFY(!piece.empty());
        joined += piece;
        largest = std::max(largest, piece.size());
    }
    const std::string plain = PlainWriter(end, false).text(document);
    QVERIFY(joined == plain);
    QVERIFY(write_json(document, end) == plain);
    if (streamed) {
        // Guards the next check: an eighth of a small text would say little. For a text of 16 MiB
        // no piece may be larger than 2 MiB, so there are at least eight pieces.
        QVERIFY(plain.size() > std::size_t{8} << 20);
        QVERIFY2(largest <= plain.size() / 8, qPrintable(QString::number(largest)));
    }
}

void TestJson::failure_in_pieces_ends_the_writing_data()
{
    QTest::addColumn<Json>("document");
    // Counted from 1. The document of a row must yield at least that many pieces, or nothing is
    // thrown and the test fails.
    QTest::addColumn<int>("failing_call");
    QTest::addColumn<bool>("in_also"); // the other taker fails
    const Json large = Json(Json::Object{{"dxf", many_small_records(300000)}, {"daily", record_list(10, 4)}});
    // Here the list is the document itself, so its pieces are handed over with no outermost object
    // around them.
    const Json list = many_small_records(300000);
    for (const bool in_also : {false, true}) {
        const char *taker = in_also ? "the other taker" : "the taker";
        QTest::addRow("small, first piece, %s", taker) << parse_or_fail(R"({"a": [1, 2]})") << 1 << in_also;
        QTest::addRow("large, first piece, %s", taker) << large << 1 << in_also;
        QTest::addRow("large, third piece, %s", taker) << large << 3 << in_also;
        QTest::addRow("large list, tenth piece, %s", taker) << list << 10 << in_also;
    }
}

// An exception from the receiver of the pieces leaves the writing at once:
// nothing more is handed over, and the exception comes out.
void TestJson::failure_in_pieces_ends_the_writing()
{
    QFETCH(Json, document);
    QFETCH(int, failing_call);
    QFETCH(bool, in_also);
    // A type of its own, so the catch below takes this exception and no other. Any different one
    // would leave the test function.
    struct Refused {};
    int calls = 0;
    // The count goes up before the comparison, so the throw comes within call number failing_call.
    // Later calls would not throw again but would still be counted, which is how the last check
    // notices them.
    const auto failing = [&](std::string_view) {
        if (++calls == failing_call)
            throw Refused{};
    };
    const auto taking = [](std::string_view) {};
    bool thrown = false;
    try {
        // The failing receiver takes the place of one of the two, and the other accepts
        // everything, so a failure on either side is tried by itself.
        if (in_also)
            write_json_in_pieces(document, "\n", taking, failing);
        else
            write_json_in_pieces(document, "\n", failing, taking);
    } catch (const Refused &) {
        thrown = true;
    }
    QVERIFY(thrown);
    // Equal means that the failing receiver was not called again after its exception. A writer
    // that went on with the remaining pieces would raise the count.
    QCOMPARE(calls, failing_call);
}

// Gives a main that runs the slots without creating an application object. The moc output is
// included after it because the class is defined in this source file, and the generated code needs
// its full definition.
QTEST_APPLESS_MAIN(TestJson)
#include "test_json.moc"
