// What the program does differently on Windows, checked on any platform: the
// data file's line ends and the data folder taken from a Windows APPDATA.

#include "core/identity.h"
#include "core/json.h"
#include "core/line_end.h"
#include "core/store.h"
#include "tests/support/test_files.h"

#include <QDir>
#include <QtTest>

#include <cmath>
#include <limits>

namespace {

// The length is passed explicitly, so a zero byte inside the text would not cut it short. The
// bytes are copied, so the result outlives a temporary such as the string write_json returns.
QByteArray to_bytes(const std::string &text) { return QByteArray(text.data(), static_cast<qsizetype>(text.size())); }

Json record(std::initializer_list<Json::Member> members) { return Json(Json::Object(members)); }

// A document as a season of use leaves it: records in every collection,
// texts with Turkish letters and typed line breaks, numbers of both kinds,
// non-finite totals, an unknown member and empty containers.
Json used_document()
{
    // Line breaks of three kinds go into the texts: CR LF and LF in the projects, a lone CR in the
    // daily entry. They are content, so the platform's line end must not touch them.
    Json projects = Json::array();
    projects.push_back(
        record({{"Proje Adı", "Köprü Onarımı"}, {"İşveren", "Karayolları\r\n5. Bölge"}, {"Başlangıç", "01.03.2025"}}));
    projects.push_back(record({{"Proje Adı", "Okul Binası"}, {"İşveren", "İl Özel İdaresi\n"}}));
    Json daily = Json::array();
    daily.push_back(record({{"Tarih", "12.03.2025"}, {"Not", "Yağmur\r"}, {"Ekip", ""}}));
    Json metraj = Json::array();
    metraj.push_back(record({{"Poz No", "15.150.1005"},
                             {"Tanım", "C25/30 hazır beton"},
                             {"Birim", "m³"},
                             {"Miktar", "12,5"},
                             {"Birim Fiyat", "1250"},
                             {"Toplam", 15625.0}}));
    metraj.push_back(record({{"Poz No", "x"}, {"Toplam", std::numeric_limits<double>::infinity()}}));
    // NaN is unequal to itself as a double, so the comparisons of whole documents in the tests
    // below hold only if Json's == takes two NaN totals as equal.
    metraj.push_back(record({{"Poz No", "y"}, {"Toplam", std::nan("")}}));
    Json hakedis = Json::array();
    hakedis.push_back(record({{"Hakediş No", "3"}, {"Tutar", "250.000,00"}}));
    Json dxf = Json::array();
    dxf.push_back(record({{"Layer", "DUVAR"}, {"Toplam Uzunluk", 12.35}, {"Kapalı Alan", 0.0}, {"Blok Adedi", 3}}));
    dxf.push_back(record({{"Layer", "KAPI"}, {"Toplam Uzunluk", 1e-05}, {"Kapalı Alan", 1e16}, {"Blok Adedi", -1}}));

    // Thirty digits exceed both a 64-bit integer and the exact range of a double, so the last
    // number is handed over as text.
    Json notes = record({{"liste", Json(Json::Array{Json(1), Json(2.5), Json(nullptr), Json(true)})},
                         {"boş nesne", Json::object()},
                         {"boş liste", Json::array()},
                         {"büyük", Json::big_integer("123456789012345678901234567890")}});
    return record({{"projects", projects},
                   {"notlar", notes},
                   {"daily", daily},
                   {"metraj", metraj},
                   {"hakedis", hakedis},
                   {"dxf", dxf}});
}

} // namespace

class TestPlatformRules : public QObject {
    Q_OBJECT

private Q_SLOTS:
    // QtTest calls these around each test function and data row, cleanup even after a failed
    // check. The line end is shared by the whole process, so a test that left CR LF set would
    // otherwise pass it on to the next one.
    void init() { set_line_end("\n"); }
    void cleanup() { set_line_end("\n"); }

    void used_document_round_trips_data();
    void used_document_round_trips();
    void file_from_the_other_platform_loads_data();
    void file_from_the_other_platform_loads();
    void data_folder_from_windows_appdata_data();
    void data_folder_from_windows_appdata();
    void data_file_sits_in_the_data_folder();
};

void TestPlatformRules::used_document_round_trips_data()
{
    QTest::addColumn<QByteArray>("eol");
    QTest::newRow("LF") << QByteArray("\n");
    QTest::newRow("CR LF") << QByteArray("\r\n");
}

void TestPlatformRules::used_document_round_trips()
{
    QFETCH(QByteArray, eol);
    ScratchDataFolder folder;
    set_line_end(eol.toStdString());
    const Json document = used_document();
    save_data(document);
    const QByteArray bytes = bytes_of(DATA_FILE);

    // Every break is the platform's line end; the breaks typed into texts
    // stay escaped inside their strings.
    QCOMPARE(bytes.count('\n'), bytes.count(eol.constData()));
    // With the check above this pairs the breaks: for CR LF a lone LF would raise the LF count
    // above the pair count, and a lone CR would make the CR count differ. For LF no CR byte may be
    // left at all.
    QCOMPARE(bytes.count('\r'), eol == "\r\n" ? bytes.count('\n') : 0);
    QVERIFY(bytes.contains(R"("Karayolları\r\n5. Bölge")"));
    QVERIFY(bytes.contains(R"("Yağmur\r")"));
    // Apart from the line ends the file is the same on both platforms.
    QByteArray as_lf = bytes;
    as_lf.replace(eol, "\n");
    QCOMPARE(as_lf, to_bytes(write_json(document, "\n")));
    QCOMPARE(bytes.count(eol.constData()), as_lf.count('\n'));
    QVERIFY(bytes.endsWith('}'));

    const LoadedDocument loaded = load_document(DATA_FILE);
    QCOMPARE(loaded.state, LoadedDocument::State::Loaded);
    QVERIFY(loaded.document == document);
    QVERIFY(data() == document);

    // Saving what was just loaded has to give the same bytes, so that repeated loads and saves do
    // not slowly alter the file.
    save_data(loaded.document);
    QCOMPARE(bytes_of(DATA_FILE), bytes);
}

void TestPlatformRules::file_from_the_other_platform_loads_data()
{
    QTest::addColumn<QByteArray>("written_with");
    QTest::addColumn<QByteArray>("platform");
    QTest::newRow("Windows file on Linux") << QByteArray("\r\n") << QByteArray("\n");
    QTest::newRow("Linux file on Windows") << QByteArray("\n") << QByteArray("\r\n");
}

void TestPlatformRules::file_from_the_other_platform_loads()
{
    QFETCH(QByteArray, written_with);
    QFETCH(QByteArray, platform);
    ScratchDataFolder folder;
    const Json document = used_document();
    // write_json takes the line end as an argument, so the file carries the foreign ends whatever
    // set_line_end holds. The platform's own is set afterwards, for the load and the save.
    folder.write_data_file(to_bytes(write_json(document, written_with.toStdString())));
    set_line_end(platform.toStdString());

    const LoadedDocument loaded = load_document(DATA_FILE);
    QCOMPARE(loaded.state, LoadedDocument::State::Loaded);
    QVERIFY(loaded.document == document);

    // The next save writes the platform's own line ends.
    save_data(loaded.document);
    QCOMPARE(bytes_of(DATA_FILE), to_bytes(write_json(document, platform.toStdString())));
}

void TestPlatformRules::data_folder_from_windows_appdata_data()
{
    QTest::addColumn<QString>("appdata");
    QTest::addColumn<QString>("on_windows");
    QTest::addColumn<QString>("elsewhere");
    // Elsewhere a backslash is an ordinary character of a file name and is
    // kept as it is.
    QTest::newRow("profile") << QStringLiteral("C:\\Users\\Ayşe\\AppData\\Roaming")
                             << QStringLiteral("C:\\Users\\Ayşe\\AppData\\Roaming\\Brelvok\\Tarvelo")
                             << QStringLiteral("C:\\Users\\Ayşe\\AppData\\Roaming/Brelvok/Tarvelo");
    // On Windows the closing backslash already separates and is not doubled. Elsewhere it belongs
    // to the last name, so a slash still follows it.
    QTest::newRow("trailing backslash") << QStringLiteral("C:\\Users\\ali\\AppData\\Roaming\\")
                                        << QStringLiteral("C:\\Users\\ali\\AppData\\Roaming\\Brelvok\\Tarvelo")
                                        << QStringLiteral("C:\\Users\\ali\\AppData\\Roaming\\/Brelvok/Tarvelo");
    // The two leading backslashes of a network path must survive on Windows; folding them into one
    // would turn the share into a path on the current drive.
    QTest::newRow("network profile") << QStringLiteral("\\\\sunucu\\profiller\\ali")
                                     << QStringLiteral("\\\\sunucu\\profiller\\ali\\Brelvok\\Tarvelo")
                                     << QStringLiteral("\\\\sunucu\\profiller\\ali/Brelvok/Tarvelo");
    QTest::newRow("forward slashes") << QStringLiteral("D:/Profiller/ali")
                                     << QStringLiteral("D:\\Profiller\\ali\\Brelvok\\Tarvelo")
                                     << QStringLiteral("D:/Profiller/ali/Brelvok/Tarvelo");
}

void TestPlatformRules::data_folder_from_windows_appdata()
{
    QFETCH(QString, appdata);
    QFETCH(QString, on_windows);
    QFETCH(QString, elsewhere);
#ifdef Q_OS_WIN
    const QString expected = on_windows;
#else
    const QString expected = elsewhere;
#endif
    // No expected path contains /home/ali, so the rows also show that the home folder plays no
    // part while APPDATA is given.
    QCOMPARE(data_dir_for(appdata, QStringLiteral("/home/ali")), expected);
}

void TestPlatformRules::data_file_sits_in_the_data_folder()
{
    const QByteArray saved = qgetenv("APPDATA");
    // qgetenv gives an empty array both for an unset variable and for an empty one. This flag
    // tells them apart, so the restore can unset the variable instead of leaving it empty.
    const bool was_set = qEnvironmentVariableIsSet("APPDATA");
    qputenv("APPDATA", QByteArrayLiteral("C:\\Users\\ali\\AppData\\Roaming"));
    init_data_paths();
    // Copies are needed because the second init_data_paths below sets the globals anew.
    const QString dir = DATA_DIR;
    const QString file = DATA_FILE;
    // The environment is put back before the checks, since a failing QCOMPARE returns at once and
    // would skip the restore.
    if (was_set)
        qputenv("APPDATA", saved);
    else
        qunsetenv("APPDATA");
    init_data_paths();

    QCOMPARE(dir, data_dir_for(QStringLiteral("C:\\Users\\ali\\AppData\\Roaming"), QDir::homePath()));
    QCOMPARE(file, dir + QDir::separator() + QStringLiteral("data.json"));
}

QTEST_GUILESS_MAIN(TestPlatformRules)
#include "test_platform_rules.moc"
