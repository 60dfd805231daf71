#include "core/json.h"
#include "core/numbers.h"
#include "records/bill_total.h"
#include "tests/support/test_files.h"

#include <QtTest>

#include <cmath>
#include <cstdint>

namespace {

// A bill of items whose stored totals are `totals` (JSON texts).
Json bill_of(const QList<QByteArray> &totals)
{
    QByteArray text = "[";
    for (qsizetype i = 0; i < totals.size(); ++i)
        text += (i ? ", " : "")
            + (totals[i].isEmpty() ? QByteArray(R"({"Poz": "x"})") : R"({"Poz": "x", "Toplam": )" + totals[i] + "}");
    return fixture_json(text + "]");
}

// Totals as a contractor's bill holds them: amounts with cents, large
// enough that adding 25,000 of them in doubles loses more than a cent.
struct LargeBill {
    Json items = Json::array();
    std::int64_t cents = 0; // their exact sum
    double naive = 0.0;     // their sum as plain double additions
};

LargeBill large_bill()
{
    LargeBill bill;
    std::uint64_t state = 20261220;
    for (int i = 0; i < 25000; ++i) {
        state = state * 6364136223846793005ULL + 1442695040888963407ULL;
        const std::int64_t cents = 50000000000LL + static_cast<std::int64_t>((state >> 20) % 100000000000ULL);
        const double total = round2(static_cast<double>(cents) / 100.0);
        Json item = Json::object();
        item.set("Toplam", Json(total));
        bill.items.push_back(std::move(item));
        bill.cents += cents;
        bill.naive += total;
    }
    return bill;
}

// A positive number of cents as the label writes it.
QString amount_of_cents(std::int64_t cents)
{
    QString whole = QString::number(cents / 100);
    for (qsizetype at = whole.size() - 3; at > 0; at -= 3)
        whole.insert(at, QLatin1Char('.'));
    return whole + QLatin1Char(',') + QStringLiteral("%1").arg(cents % 100, 2, 10, QLatin1Char('0'));
}

} // namespace

class TestBillTotal : public QObject {
    Q_OBJECT

private Q_SLOTS:
    void grand_total_of_a_bill_data();
    void grand_total_of_a_bill();
    void sum_of_the_rows_shown();
    void exact_over_a_large_bill();
};

void TestBillTotal::grand_total_of_a_bill_data()
{
    QTest::addColumn<QList<QByteArray>>("totals"); // empty: the item holds no total
    QTest::addColumn<QString>("text");

    QTest::newRow("empty bill") << QList<QByteArray>{} << "Genel Toplam: 0,00";
    QTest::newRow("one item") << QList<QByteArray>{"1234567.89"} << "Genel Toplam: 1.234.567,89";
    QTest::newRow("under a thousand") << QList<QByteArray>{"999.5"} << "Genel Toplam: 999,50";
    QTest::newRow("a thousand") << QList<QByteArray>{"600.0", "400.0"} << "Genel Toplam: 1.000,00";
    QTest::newRow("negative") << QList<QByteArray>{"-1234.5"} << "Genel Toplam: -1.234,50";
    QTest::newRow("integer totals") << QList<QByteArray>{"3", "4"} << "Genel Toplam: 7,00";
    // Sums that land on half a cent: the even cent, from the exact value.
    QTest::newRow("tie to even, down") << QList<QByteArray>{"0.0625", "0.0625"} << "Genel Toplam: 0,12";
    QTest::newRow("tie to even, up") << QList<QByteArray>{"0.25", "0.125"} << "Genel Toplam: 0,38";
    QTest::newRow("binary below the tie") << QList<QByteArray>{"2.675"} << "Genel Toplam: 2,67";
    QTest::newRow("cents add up exactly") << QList<QByteArray>{"0.1", "0.2"} << "Genel Toplam: 0,30";
    QTest::newRow("a small loss of sign") << QList<QByteArray>{"0.001", "-0.002"} << "Genel Toplam: 0,00";
    QTest::newRow("not finite left out") << QList<QByteArray>{"Infinity", "1.5", "NaN", "-Infinity", "2.25"}
                                         << "Genel Toplam: 3,75 (3 kalem hesaba katılmadı)";
    QTest::newRow("no number left out") << QList<QByteArray>{R"("12")", "", "null", "1.0"}
                                        << "Genel Toplam: 1,00 (3 kalem hesaba katılmadı)";
    QTest::newRow("large numbers") << QList<QByteArray>{"1e15", "1e15"} << "Genel Toplam: 2.000.000.000.000.000,00";
}

void TestBillTotal::grand_total_of_a_bill()
{
    QFETCH(QList<QByteArray>, totals);
    QFETCH(QString, text);
    const Json bill = bill_of(totals);
    QCOMPARE(grand_total_text(bill_sum(&bill)), text);
}

void TestBillTotal::sum_of_the_rows_shown()
{
    // Entries that are no bill items neither count nor are left out.
    const Json bill =
        fixture_json(R"([{"Toplam": 10.5}, 3, {"Toplam": Infinity}, "x", {"Toplam": 2.25}, {"Toplam": 1000.0}])");
    const BillSum all = bill_sum(&bill);
    QCOMPARE(all.left_out, std::size_t{1});
    const BillSum shown = bill_sum(bill, {0, 4});
    QCOMPARE(grand_total_text(all, shown),
             QStringLiteral("Genel Toplam: 1.012,75 (1 kalem hesaba katılmadı) · Gösterilen: 12,75"));
    QCOMPARE(grand_total_text(all, bill_sum(bill, {})),
             QStringLiteral("Genel Toplam: 1.012,75 (1 kalem hesaba katılmadı) · Gösterilen: 0,00"));
    QCOMPARE(grand_total_text(bill_sum(nullptr)), QStringLiteral("Genel Toplam: 0,00"));
}

void TestBillTotal::exact_over_a_large_bill()
{
    const LargeBill bill = large_bill();
    const QString exact = QStringLiteral("Genel Toplam: ") + amount_of_cents(bill.cents);
    // The case is only worth its name while the naive sum is a cent off.
    const QString naive = QStringLiteral("Genel Toplam: ") + QString::fromStdString(format_turkish_amount(bill.naive));
    QVERIFY2(naive != exact, qPrintable(naive));
    QCOMPARE(grand_total_text(bill_sum(&bill.items)), exact);
}

QTEST_GUILESS_MAIN(TestBillTotal)
#include "test_bill_total.moc"
