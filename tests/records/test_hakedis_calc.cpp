/*
 * Checks the path from the texts typed for a payment period to the figures shown for it.
 * HakedisTexts goes into calculate_hakedis, which gives either amounts in whole kuruş or the names
 * of the fields it could not use; check_text, needs_warning and calculation_lines then work on
 * that result. HakedisRegister applies the calculation to a JSON array and adds up periods.
 * REGISTER is shared by three tests that depend on its order and on which entries are unreadable,
 * so a change to it can move their expected sums.
 */
#include "core/json.h"
#include "records/hakedis_calc.h"
#include "tests/support/test_files.h"

#include <QtTest>

// The macro specialises a Qt template and has to stand at global scope, outside the unnamed
// namespace. It lets HakedisTexts travel through test data columns.
Q_DECLARE_METATYPE(HakedisTexts)

namespace {

// One record of the register as its inputs hold it.
HakedisTexts texts_of(const QString &work, const QString &vat, const QString &retention, const QString &deduction,
                      const QString &net, const QString &withholding = {})
{
    // Brace initialisation follows the member order of HakedisTexts: withholding comes last here,
    // although the expected amounts further down list the withheld VAT third. Leaving the
    // withholding out gives an empty text, which counts as none.
    return {work.toStdString(),      vat.toStdString(), retention.toStdString(),
            deduction.toStdString(), net.toStdString(), withholding.toStdString()};
}

// A string_view need not end in a zero byte, so its size is passed along.
QString joined(const std::vector<std::string_view> &fields)
{
    QStringList names;
    for (std::string_view field : fields)
        names << QString::fromUtf8(field.data(), static_cast<qsizetype>(field.size()));
    return names.join(QLatin1Char('|'));
}

// The register of the sample data, with a record no calculation can read
// between its two periods and a third period after them.
const char *const REGISTER = R"([
  {"Dönem": "Mart 2025", "İmalat Tutarı": "1.250.000,00", "KDV %": "20", "Teminat %": "6",
   "Diğer Kesinti": "12.500,00", "Net Ödeme": "1.412.500,00"},
  {"Dönem": "Ara", "İmalat Tutarı": "yok", "KDV %": "20", "Teminat %": "6", "Diğer Kesinti": "0",
   "Net Ödeme": ""},
  "no record",
  {"Dönem": "Nisan 2025", "İmalat Tutarı": "2.180.400,00", "KDV %": "20", "Teminat %": "6",
   "Diğer Kesinti": "0", "Net Ödeme": "2.485.656,00"},
  {"Dönem": "Mayıs 2025", "İmalat Tutarı": 1000000, "KDV %": "%20", "Teminat %": "%6",
   "Diğer Kesinti": "", "Net Ödeme": "1.140.000,00", "KDV Tevkifatı": "4/10"}
])";

} // namespace

class TestHakedisCalc : public QObject {
    Q_OBJECT

private Q_SLOTS:
    void calculation_data();
    void calculation();
    void every_withholding_rate_data();
    void every_withholding_rate();
    void unreadable_fields_data();
    void unreadable_fields();
    void check_line_data();
    void check_line();
    void calculation_lines_name_the_rates();
    void withholding_texts_read_back();
    void record_members_are_read();
    void withholding_member_only_for_a_rate_data();
    void withholding_member_only_for_a_rate();
    void cumulative_figures_follow_register_order();
    void previous_periods_within_the_project();
    void totals_over_shown_rows();
};

void TestHakedisCalc::calculation_data()
{
    QTest::addColumn<HakedisTexts>("texts");
    // İmalat, KDV, KDV tevkifatı, teminat, diğer kesinti, net: kuruş by hand.
    QTest::addColumn<QList<qint64>>("expected");

    // Both rates are taken from the work amount, not from the amount with VAT: 20 % of 125000000
    // is 25000000 and 6 % is 7500000. Net is 125000000 + 25000000 - 7500000 - 1250000 = 141250000.
    QTest::newRow("sample March") << texts_of("1.250.000,00", "20", "6", "12.500,00", "1.412.500,00")
                                  << QList<qint64>{125000000, 25000000, 0, 7500000, 1250000, 141250000};
    QTest::newRow("sample April") << texts_of("2.180.400,00", "20", "6", "0", "2.485.656,00")
                                  << QList<qint64>{218040000, 43608000, 0, 13082400, 0, 248565600};
    // The withheld share is taken from the VAT, not from the work: 4/10 of 25000000 is 10000000,
    // which lowers the net of the March row by the same sum.
    QTest::newRow("sample March, 4/10 withheld")
        << texts_of("1.250.000,00", "20", "6", "12.500,00", "", "4/10")
        << QList<qint64>{125000000, 25000000, 10000000, 7500000, 1250000, 131250000};
    // 5 kuruş: KDV 0,5 -> 1, withheld 0,5 -> 1, teminat 0,5 -> 1; rounded
    // once at the end the net would be 4,75 -> 5.
    QTest::newRow("rounding at each line")
        << texts_of("0,05", "%10", "%10", "", "", "5/10") << QList<qint64>{5, 1, 1, 1, 0, 4};
    QTest::newRow("below half a kuruş") << texts_of("0,04", "10", "10", "", "") << QList<qint64>{4, 0, 0, 0, 0, 4};
    // 10 % of -5 is -0,5 and goes to -1, so the net is -5 - 1 = -6; rounding halves upwards would
    // give 0 and -5.
    QTest::newRow("negative half away from zero")
        << texts_of("-0,05", "10", "", "", "") << QList<qint64>{-5, -1, 0, 0, 0, -6};
    QTest::newRow("percent signs and decimals")
        << texts_of("1000", "%18", "2,5%", "", "") << QList<qint64>{100000, 18000, 0, 2500, 0, 115500};
    // A point followed by one digit is read as a decimal point: 1250.5 is 125050 kuruş and 0.5 is
    // 50.
    QTest::newRow("decimal point amounts")
        << texts_of("1250.5", "20", "0", "0.5", "") << QList<qint64>{125050, 25010, 0, 0, 50, 150010};
    QTest::newRow("amount beyond two decimals")
        << texts_of("100,005", "0", "0", "", "") << QList<qint64>{10001, 0, 0, 0, 0, 10001};
    // A point followed by three digits fits both readings, and an amount takes it as grouping:
    // 28.900 is 2890000 kuruş, not 2890.
    QTest::newRow("ambiguous amount is thousands")
        << texts_of("28.900", "20", "", "", "") << QList<qint64>{2890000, 578000, 0, 0, 0, 3468000};
    QTest::newRow("empty fields are 0") << texts_of("1000", "", "", "", "")
                                        << QList<qint64>{100000, 0, 0, 0, 0, 100000};
    QTest::newRow("all empty") << texts_of("", "", "", "", "") << QList<qint64>{0, 0, 0, 0, 0, 0};
    QTest::newRow("blanks are empty") << texts_of(" 1000 ", "  ", "\t", " ", "")
                                      << QList<qint64>{100000, 0, 0, 0, 0, 100000};
    QTest::newRow("negative deduction adds")
        << texts_of("1.000,00", "20", "6", "-500", "") << QList<qint64>{100000, 20000, 0, 6000, -50000, 164000};
    QTest::newRow("whole withholding") << texts_of("1.000,00", "20", "", "", "", "tamamı")
                                       << QList<qint64>{100000, 20000, 20000, 0, 0, 100000};
    // This is the largest signed 64-bit value in kuruş. It has to stay exact, which a double on
    // the way could not manage. The same amount with 20 % VAT is a case under the unreadable
    // fields.
    QTest::newRow("largest amount without VAT") << texts_of("92.233.720.368.547.758,07", "", "", "", "")
                                                << QList<qint64>{9223372036854775807, 0, 0, 0, 0, 9223372036854775807};
}

void TestHakedisCalc::calculation()
{
    QFETCH(HakedisTexts, texts);
    QFETCH(QList<qint64>, expected);
    const HakedisCalculation calculation = calculate_hakedis(texts);
    QVERIFY2(calculation.computed(), qPrintable(joined(calculation.unreadable)));
    const HakedisAmounts &a = calculation.amounts;
    // The inner parentheses are needed because the preprocessor splits macro arguments at commas
    // inside braces.
    QCOMPARE((QList<qint64>{a.work, a.vat, a.withheld_vat, a.retention, a.deduction, a.net}), expected);
}

void TestHakedisCalc::every_withholding_rate_data()
{
    QTest::addColumn<QString>("rate");
    QTest::addColumn<qint64>("withheld");

    // KDV of 166,65 TL at 20 % is 3.333 kuruş: each rate rounds.
    QTest::newRow("yok") << "yok" << qint64(0);
    QTest::newRow("none chosen") << "" << qint64(0);
    QTest::newRow("2/10") << "2/10" << qint64(667);  // 666,6
    QTest::newRow("3/10") << "3/10" << qint64(1000); // 999,9
    QTest::newRow("4/10") << "4/10" << qint64(1333); // 1333,2
    // The one exact half among these rates: 1666,5 goes up to 1667.
    QTest::newRow("5/10") << "5/10" << qint64(1667); // 1666,5
    QTest::newRow("7/10") << "7/10" << qint64(2333); // 2333,1
    QTest::newRow("9/10") << "9/10" << qint64(3000); // 2999,7
    QTest::newRow("tamamı") << "tamamı" << qint64(3333);
}

void TestHakedisCalc::every_withholding_rate()
{
    QFETCH(QString, rate);
    QFETCH(qint64, withheld);
    const HakedisCalculation calculation = calculate_hakedis(texts_of("166,65", "20", "", "", "", rate));
    QVERIFY(calculation.computed());
    QCOMPARE(calculation.amounts.vat, qint64(3333));
    QCOMPARE(calculation.amounts.withheld_vat, withheld);
    QCOMPARE(calculation.amounts.net, qint64(16665 + 3333) - withheld);
}

void TestHakedisCalc::unreadable_fields_data()
{
    QTest::addColumn<HakedisTexts>("texts");
    QTest::addColumn<QString>("fields");

    QTest::newRow("work in words") << texts_of("bir milyon", "20", "6", "0", "") << "İmalat Tutarı";
    QTest::newRow("currency after the amount") << texts_of("1.250,00 TL", "20", "6", "0", "") << "İmalat Tutarı";
    // The middle group has two digits, so the points cannot be grouping, and as there are two of
    // them they cannot be a decimal point either.
    QTest::newRow("broken grouping") << texts_of("1.25.000", "20", "6", "0", "") << "İmalat Tutarı";
    QTest::newRow("exponent") << texts_of("1e6", "20", "6", "0", "") << "İmalat Tutarı";
    // One percent sign is accepted, two are not. Both bad fields are named, so reading goes on
    // after the first failure.
    QTest::newRow("two rates") << texts_of("1000", "yirmi", "%%6", "0", "") << "KDV %|Teminat %";
    // As a percentage 1.250 could mean 1,25 or 1250, and it is refused, whereas an amount written
    // this way is read as thousands.
    QTest::newRow("ambiguous percentage") << texts_of("1000", "1.250", "6", "0", "") << "KDV %";
    QTest::newRow("deduction") << texts_of("1000", "20", "6", "-", "") << "Diğer Kesinti";
    QTest::newRow("unknown withholding") << texts_of("1000", "20", "6", "0", "", "3/11") << "KDV Tevkifatı";
    // The amount itself can be read, but adding 20 % VAT leaves the 64-bit range. The work field
    // is then reported as unreadable instead of a wrapped number being shown.
    QTest::newRow("sum past the range") << texts_of("92.233.720.368.547.758,07", "20", "", "", "") << "İmalat Tutarı";
    QTest::newRow("all of them") << texts_of("x", "x", "x", "x", "", "x")
                                 << "İmalat Tutarı|KDV %|Teminat %|Diğer Kesinti|KDV Tevkifatı";
}

void TestHakedisCalc::unreadable_fields()
{
    QFETCH(HakedisTexts, texts);
    QFETCH(QString, fields);
    const HakedisCalculation calculation = calculate_hakedis(texts);
    QVERIFY(!calculation.computed());
    QCOMPARE(joined(calculation.unreadable), fields);
    QVERIFY(needs_warning(calculation));
}

void TestHakedisCalc::check_line_data()
{
    QTest::addColumn<HakedisTexts>("texts");
    QTest::addColumn<QString>("line");
    QTest::addColumn<bool>("warning");

    QTest::newRow("same") << texts_of("1.250.000,00", "20", "6", "12.500,00", "1.412.500,00")
                          << "✓ Girilen net ödeme hesaplananla aynı." << false;
    QTest::newRow("same, typed otherwise") << texts_of("1.250.000,00", "20", "6", "12.500,00", "1412500")
                                           << "✓ Girilen net ödeme hesaplananla aynı." << false;
    // The difference is shown without a sign: 1.412.500,00 - 1.403.500,00 = 9.000,00 here, and a
    // net typed too high reads the same way in the next row.
    QTest::newRow("typed less") << texts_of("1.250.000,00", "20", "6", "12.500,00", "1.403.500,00")
                                << "⚠ Girilen net ödeme hesaplanandan 9.000,00 TL farklı." << true;
    QTest::newRow("typed more") << texts_of("1.250.000,00", "20", "6", "12.500,00", "1.412.500,01")
                                << "⚠ Girilen net ödeme hesaplanandan 0,01 TL farklı." << true;
    // The net was typed without the withholding, while the calculated one is 1.312.500,00; the gap
    // of 100.000,00 is exactly the withheld VAT.
    QTest::newRow("withholding forgotten") << texts_of("1.250.000,00", "20", "6", "12.500,00", "1.412.500,00", "4/10")
                                           << "⚠ Girilen net ödeme hesaplanandan 100.000,00 TL farklı." << true;
    // A blank net counts as not entered and raises no warning, whereas a net in words in the next
    // row does.
    QTest::newRow("net missing") << texts_of("1000", "20", "6", "0", " ") << "Net ödeme girilmedi." << false;
    QTest::newRow("net unreadable") << texts_of("1000", "20", "6", "0", "bilinmiyor") << "⚠ Net Ödeme okunamadı."
                                    << true;
    // An unreadable field takes precedence: the typed net is readable, but there is no calculated
    // net to compare it with.
    QTest::newRow("field unreadable") << texts_of("1000", "yirmi", "6", "0", "1000") << "⚠ KDV % okunamadı." << true;
    QTest::newRow("two fields unreadable")
        << texts_of("?", "20", "?", "0", "1000") << "⚠ İmalat Tutarı, Teminat % okunamadı." << true;
}

void TestHakedisCalc::check_line()
{
    QFETCH(HakedisTexts, texts);
    QFETCH(QString, line);
    QFETCH(bool, warning);
    const HakedisCalculation calculation = calculate_hakedis(texts);
    QCOMPARE(check_text(calculation), line);
    QCOMPARE(needs_warning(calculation), warning);
}

void TestHakedisCalc::calculation_lines_name_the_rates()
{
    // One rate is typed with a blank and a sign, the other as a bare 6; the labels show both in
    // one form, (%20) and (%6).
    const HakedisTexts texts = texts_of("1.250.000,00", " %20", "6", "12.500,00", "", "4/10");
    const std::vector<CalculationLine> lines = calculation_lines(texts, calculate_hakedis(texts));
    QStringList shown;
    for (const CalculationLine &line : lines)
        shown << line.label + QLatin1Char('=') + QString::fromStdString(format_kurus(line.amount));
    QCOMPARE(shown,
             (QStringList{"İmalat Tutarı=1.250.000,00", "KDV (%20)=250.000,00", "KDV Tevkifatı (4/10)=100.000,00",
                          "Teminat Kesintisi (%6)=75.000,00", "Diğer Kesinti=12.500,00",
                          "Hesaplanan Net Ödeme=1.312.500,00"}));
}

void TestHakedisCalc::withholding_texts_read_back()
{
    QStringList texts;
    for (Withholding rate : WITHHOLDING_RATES) {
        const std::string text = withholding_text(rate);
        texts << QString::fromStdString(text);
        QCOMPARE(withholding_from_text(text), std::optional<Withholding>(rate));
    }
    QCOMPARE(texts, (QStringList{"yok", "2/10", "3/10", "4/10", "5/10", "7/10", "9/10", "tamamı"}));
    QVERIFY(!withholding_from_text("Tamamı"));
    QVERIFY(!withholding_from_text("1/10"));
}

void TestHakedisCalc::record_members_are_read()
{
    const Json records = fixture_json(REGISTER);
    // Index 4 is the May record, because the plain string at index 2 counts as an array item. Its
    // work amount is a JSON number and comes out as the text 1000000.
    const HakedisTexts texts = hakedis_texts(records.items()[4]);
    QCOMPARE(QString::fromStdString(texts.work), QStringLiteral("1000000"));
    QCOMPARE(QString::fromStdString(texts.withholding), QStringLiteral("4/10"));
    QCOMPARE(QString::fromStdString(texts.deduction), QString());
    // A member of another kind is no amount.
    const HakedisCalculation odd = calculate_hakedis(hakedis_texts(fixture_json(R"({"İmalat Tutarı": true})")));
    QCOMPARE(joined(odd.unreadable), QStringLiteral("İmalat Tutarı"));
}

void TestHakedisCalc::withholding_member_only_for_a_rate_data()
{
    QTest::addColumn<QByteArray>("record");
    QTest::addColumn<int>("tenths");
    QTest::addColumn<QByteArray>("expected");

    QTest::newRow("added after the fields") << QByteArray(R"({"Dönem": "Mart", "Net Ödeme": "1"})") << 4
                                            << QByteArray(R"({"Dönem":"Mart","Net Ödeme":"1","KDV Tevkifatı":"4/10"})");
    // The member keeps its place before proje_id when the rate changes, and 10 tenths is written
    // as tamamı.
    QTest::newRow("changed in place") << QByteArray(R"({"Dönem": "Mart", "KDV Tevkifatı": "2/10", "proje_id": "a"})")
                                      << 10
                                      << QByteArray(R"({"Dönem":"Mart","KDV Tevkifatı":"tamamı","proje_id":"a"})");
    // A rate of 0 is stored by removing the member, not by writing yok.
    QTest::newRow("none taken away") << QByteArray(R"({"Dönem": "Mart", "KDV Tevkifatı": "2/10", "proje_id": "a"})")
                                     << 0 << QByteArray(R"({"Dönem":"Mart","proje_id":"a"})");
    QTest::newRow("none stays none") << QByteArray(R"({"Dönem": "Mart"})") << 0 << QByteArray(R"({"Dönem":"Mart"})");
    QTest::newRow("no record") << QByteArray(R"("metin")") << 4 << QByteArray(R"("metin")");
}

void TestHakedisCalc::withholding_member_only_for_a_rate()
{
    QFETCH(QByteArray, record);
    QFETCH(int, tenths);
    QFETCH(QByteArray, expected);
    const Json changed = with_withholding(fixture_json(record), Withholding{tenths});
    QCOMPARE(QByteArray::fromStdString(write_json_compact(changed)), expected);
}

void TestHakedisCalc::cumulative_figures_follow_register_order()
{
    const Json records = fixture_json(REGISTER);
    const HakedisRegister hakedis(&records);
    // Four of the five entries are objects. The register numbers just those, so after the string a
    // record number is one less than its array position: April is record 2 at position 3, and
    // position 2 has no record.
    QCOMPARE(hakedis.size(), std::size_t(4));
    QCOMPARE(hakedis.position(2), std::size_t(3));
    QCOMPARE(hakedis.record_at(3), std::optional<std::size_t>(2));
    QVERIFY(!hakedis.record_at(2));

    // cumulative takes a record number, not a position. to_date covers the previous periods plus
    // the current one, so for the first record it is that record's own net.
    const CumulativeFigures first = hakedis.cumulative(0);
    QCOMPARE(first.previous.count, std::size_t(0));
    QCOMPARE(first.to_date.net, qint64(141250000));

    // Nisan: Mart before it, the unreadable record left out and counted.
    const CumulativeFigures april = hakedis.cumulative(2);
    QCOMPARE(april.previous.count, std::size_t(1));
    QCOMPARE(april.previous.left_out, std::size_t(1));
    QCOMPARE(april.previous.amounts.work, qint64(125000000));
    QCOMPARE(april.previous.amounts.net, qint64(141250000));
    QCOMPARE(april.current.amounts.net, qint64(248565600));
    QCOMPARE(april.to_date.work, qint64(125000000 + 218040000));
    QCOMPARE(april.to_date.net, qint64(141250000 + 248565600));
    QCOMPARE(april.to_date.retention, qint64(7500000 + 13082400));

    // Mayıs, 4/10 withheld: 1.000.000 + 200.000 − 80.000 − 60.000.
    const CumulativeFigures may = hakedis.cumulative(3);
    QCOMPARE(may.current.amounts.net, qint64(106000000));
    // The record stores 1.140.000,00, the net before the withheld 80.000,00 is taken off. The sums
    // below use the calculated 1.060.000,00, not the stored text.
    QCOMPARE(check_text(may.current), QStringLiteral("⚠ Girilen net ödeme hesaplanandan 80.000,00 TL farklı."));
    QCOMPARE(may.previous.amounts.net, qint64(141250000 + 248565600));
    QCOMPARE(may.to_date.withheld_vat, qint64(8000000));
    QCOMPARE(may.to_date.net, qint64(141250000 + 248565600 + 106000000));

    // The unreadable record itself: previous figures, none of its own.
    const CumulativeFigures gap = hakedis.cumulative(1);
    QVERIFY(!gap.current.computed());
    QCOMPARE(gap.to_date.net, qint64(141250000));
}

void TestHakedisCalc::previous_periods_within_the_project()
{
    // Two projects' periods interleaved, a record of no project and one
    // filed under a project the register no longer holds.
    const Json records = fixture_json(R"([
      {"İmalat Tutarı": "100", "proje_id": "a"},
      {"İmalat Tutarı": "20", "proje_id": "b"},
      {"İmalat Tutarı": "3"},
      {"İmalat Tutarı": "4000", "proje_id": "gone"},
      {"İmalat Tutarı": "500", "proje_id": "a"},
      {"İmalat Tutarı": "60", "proje_id": "b"}
    ])");
    const HakedisRegister filed(&records, {"a", "b"});
    // In kuruş: record 4 of project a has just record 0 before it, so 10000, and ends at 60000.
    // Record 3 names a project missing from the list given above and is grouped with record 2,
    // which has none: 300 before it, 400300 to date.
    const QList<qint64> previous_work{0, 0, 0, 300, 10000, 2000};
    const QList<qint64> to_date_work{10000, 2000, 300, 400300, 60000, 8000};
    for (std::size_t record = 0; record < filed.size(); ++record) {
        const CumulativeFigures figures = filed.cumulative(record);
        QCOMPARE(figures.previous.amounts.work, previous_work[qsizetype(record)]);
        QCOMPARE(figures.to_date.work, to_date_work[qsizetype(record)]);
    }
    // Without projects the whole register counts.
    const HakedisRegister whole(&records);
    // Here proje_id is ignored, so record 5 has the five others before it: 462300 kuruş.
    QCOMPARE(whole.cumulative(5).previous.amounts.work, qint64(10000 + 2000 + 300 + 400000 + 50000));
}

void TestHakedisCalc::totals_over_shown_rows()
{
    const Json records = fixture_json(REGISTER);
    const HakedisRegister hakedis(&records);
    // These are array positions, not record numbers: 0 and 3 are March and April.
    QCOMPARE(hakedis_totals_text(hakedis.sum_of_positions({0, 3})),
             QStringLiteral("Toplam İmalat: 3.430.400,00 · Toplam KDV: 686.080,00 · Toplam Net Ödeme: 3.898.156,00"));
    // Position 1 is the unreadable record and is counted as left out; position 2 is the plain
    // string and is passed over without being counted. The figures are May's alone.
    QCOMPARE(hakedis_totals_text(hakedis.sum_of_positions({1, 2, 4})),
             QStringLiteral("Toplam İmalat: 1.000.000,00 · Toplam KDV: 200.000,00 · Toplam Net Ödeme: "
                            "1.060.000,00 (1 kayıt hesaba katılmadı)"));
    QCOMPARE(hakedis_totals_text(hakedis.sum_of_positions({})),
             QStringLiteral("Toplam İmalat: 0,00 · Toplam KDV: 0,00 · Toplam Net Ödeme: 0,00"));
}

QTEST_APPLESS_MAIN(TestHakedisCalc)
#include "test_hakedis_calc.moc"
