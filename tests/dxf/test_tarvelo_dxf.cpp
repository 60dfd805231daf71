#include "core/line_end.h"
#include "tests/support/test_files.h"

#include <QProcess>
#include <QTemporaryDir>
#include <QtTest>

namespace {

const QByteArray first_example = "0\nLINE\n8\nDuvar\n10\n0\n20\n0\n11\n3\n21\n4\n"
                                  "0\nLWPOLYLINE\n8\nDoseme\n70\n1\n10\n0\n20\n0\n10\n4\n20\n0\n"
                                  "10\n4\n20\n3\n10\n0\n20\n3\n"
                                  "0\nINSERT\n8\nKapi\n"
                                  "0\nCIRCLE\n8\nDaire\n10\n0\n20\n0\n40\n1\n0\nEOF\n";

struct Run {
    int status = -1;
    QByteArray out;
    QByteArray err;
};

Run run(const QStringList &arguments)
{
    QProcess process;
    process.start(QStringLiteral(TARVELO_DXF_PROGRAM), arguments);
    Run result;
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
    const QByteArray end(line_end().data(), static_cast<qsizetype>(line_end().size()));
    QByteArray text;
    for (const char *line : list)
        text += QByteArray(line) + end;
    return text;
}

} // namespace

class TestTarveloDxf : public QObject {
    Q_OBJECT

private Q_SLOTS:
    void first_example_records();
    void raw_totals();
    void no_entities_gives_an_empty_list();
    void unreadable_file_data();
    void unreadable_file();
    void usage_errors_data();
    void usage_errors();
    void help();
};

void TestTarveloDxf::first_example_records()
{
    QTemporaryDir folder;
    const QString path = write_bytes(folder.filePath(QStringLiteral("kat planı.dxf")), first_example);
    const Run result = run({path});
    QCOMPARE(result.status, 0);
    QCOMPARE(result.err, QByteArray());
    QCOMPARE(result.out, lines({"[",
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
    const QString path = write_bytes(folder.filePath(QStringLiteral("a.dxf")),
                                     "0\nLINE\n8\nÇatı\n10\n0\n20\n0\n11\n12.345\n21\n0\n");
    const QByteArray rounded = lines({"[", "  {", "    \"Layer\": \"Çatı\",", "    \"Toplam Uzunluk\": 12.35,",
                                      "    \"Kapalı Alan\": 0.0,", "    \"Blok Adedi\": 0", "  }", "]"});
    const QByteArray raw = lines({"[", "  {", "    \"Layer\": \"Çatı\",", "    \"Toplam Uzunluk\": 12.345,",
                                  "    \"Kapalı Alan\": 0.0,", "    \"Blok Adedi\": 0", "  }", "]"});
    QCOMPARE(run({path}).out, rounded);
    const Run result = run({QStringLiteral("--raw"), path});
    QCOMPARE(result.status, 0);
    QCOMPARE(result.out, raw);
    QCOMPARE(run({path, QStringLiteral("--raw")}).out, raw);
}

void TestTarveloDxf::no_entities_gives_an_empty_list()
{
    QTemporaryDir folder;
    const QString path = write_bytes(folder.filePath(QStringLiteral("bos.dxf")), QByteArray());
    const Run result = run({path});
    QCOMPARE(result.status, 0);
    QCOMPARE(result.out, lines({"[]"}));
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
    if (folder)
        QVERIFY(QDir().mkpath(path));
    const Run result = run({path});
    QCOMPARE(result.status, 1);
    QCOMPARE(result.out, QByteArray());
    QVERIFY2(result.err.startsWith("tarvelo-dxf: " + path.toUtf8() + ": "), result.err.constData());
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
}

void TestTarveloDxf::usage_errors()
{
    QFETCH(QStringList, arguments);
    const Run result = run(arguments);
    QCOMPARE(result.status, 2);
    QCOMPARE(result.out, QByteArray());
    QVERIFY(result.err.contains("Kullanım: tarvelo-dxf"));
}

void TestTarveloDxf::help()
{
    const Run result = run({QStringLiteral("--help")});
    QCOMPARE(result.status, 0);
    QVERIFY(result.out.startsWith("Kullanım: tarvelo-dxf [--raw] DOSYA.dxf"));
    QVERIFY(result.out.contains("--raw"));
    QCOMPARE(result.err, QByteArray());

    // After --, a name that starts with a dash is a file.
    QTemporaryDir folder;
    write_bytes(folder.filePath(QStringLiteral("-plan.dxf")), first_example);
    QProcess process;
    process.setWorkingDirectory(folder.path());
    process.start(QStringLiteral(TARVELO_DXF_PROGRAM), {QStringLiteral("--"), QStringLiteral("-plan.dxf")});
    QVERIFY(process.waitForFinished(30000));
    QCOMPARE(process.exitCode(), 0);
    QVERIFY(process.readAllStandardOutput().contains("\"Doseme\""));
}

QTEST_GUILESS_MAIN(TestTarveloDxf)
#include "test_tarvelo_dxf.moc"
