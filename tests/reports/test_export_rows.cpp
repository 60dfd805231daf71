// The export row under every record table: a stretch, then the buttons at
// the right end; "Excel CSV Çıktı" writes the table under the page's name.
#include "tests/support/page_probe.h"
#include "tests/support/test_support.h"
#include "window/main_window.h"

#include <QHBoxLayout>
#include <QPushButton>
#include <QTableWidget>
#include <QTemporaryDir>
#include <QVBoxLayout>
#include <QtTest>

class TestExportRows : public QObject {
    Q_OBJECT

private Q_SLOTS:
    void every_record_table_exports_under_its_name_data();
    void every_record_table_exports_under_its_name();
};

void TestExportRows::every_record_table_exports_under_its_name_data()
{
    QTest::addColumn<QString>("title");
    QTest::addColumn<QString>("name");
    QTest::addColumn<QByteArray>("csv");

    QTest::newRow("projects") << "Projeler" << "projeler.csv"
                              << QByteArray("Proje Adı;İşveren;Şantiye Şefi;Konum;Başlangıç;Bitiş;İlerleme %\r\n"
                                            "Okul;;;\"Muğla; Bodrum\";;;\r\n");
    QTest::newRow("daily") << "Günlük Şantiye" << "gunluk_santiye.csv"
                           << QByteArray("Tarih;Hava;Personel;Makine;Yapılan İş\r\n1.1.2025;Açık;8;;Kalıp\r\n");
    QTest::newRow("hakedis") << "Hakediş" << "hakedis.csv"
                             << QByteArray("Dönem;İmalat Tutarı;KDV %;Teminat %;Diğer Kesinti;Net Ödeme\r\n"
                                           "Mart;1.250,00;20;6;;\r\n");
    QTest::newRow("metraj") << "Keşif & Metraj" << "kesif_metraj.csv"
                            << QByteArray("Poz;Tanım;Birim;Miktar;Birim Fiyat;Toplam\r\nY.16;Beton;m³;2,5;4;10.0\r\n");
    QTest::newRow("dxf") << "AutoCAD DXF Metraj" << "dxf_metraj.csv"
                         << QByteArray("Layer;Toplam Uzunluk;Kapalı Alan;Blok Adedi\r\nDuvar;5.0;0.0;0\r\n");
}

void TestExportRows::every_record_table_exports_under_its_name()
{
    QFETCH(QString, title);
    QFETCH(QString, name);
    QFETCH(QByteArray, csv);

    const ScratchDataFolder scratch;
    QTemporaryDir folder;
    QVERIFY(folder.isValid());
    scratch.write_data_file(R"({"projects": [{"Proje Adı": "Okul", "Konum": "Muğla; Bodrum"}],
        "daily": [{"Tarih": "1.1.2025", "Hava": "Açık", "Personel": "8", "Yapılan İş": "Kalıp"}],
        "metraj": [{"Poz": "Y.16", "Tanım": "Beton", "Birim": "m³", "Miktar": "2,5", "Birim Fiyat": "4", "Toplam": 10.0}],
        "hakedis": [{"Dönem": "Mart", "İmalat Tutarı": "1.250,00", "KDV %": "20", "Teminat %": "6"}],
        "dxf": []})");
    Main window;
    QWidget *page = page_titled(window, title);
    QVERIFY(page);

    // Last on the page, under the table (and under the bill's grand total).
    auto *root = qobject_cast<QVBoxLayout *>(page->layout());
    QVERIFY(root);
    auto *row = qobject_cast<QHBoxLayout *>(root->itemAt(root->count() - 1)->layout());
    QVERIFY(row);
    QCOMPARE(row->count(), 2);
    QVERIFY(row->itemAt(0)->spacerItem());
    QCOMPARE(qobject_cast<QPushButton *>(row->itemAt(1)->widget())->text(), QStringLiteral("Excel CSV Çıktı"));
    QWidget *above = root->itemAt(root->count() - 2)->widget();
    if (title == QStringLiteral("Keşif & Metraj")) {
        QCOMPARE(above->objectName(), QStringLiteral("grandTotal"));
        above = root->itemAt(root->count() - 3)->widget();
    }
    QCOMPARE(above, record_table_of(page));

    const BoxRecorder boxes;
    if (title == QStringLiteral("AutoCAD DXF Metraj")) {
        const QString drawing = folder.filePath(QStringLiteral("plan.dxf"));
        write_bytes(drawing, "0\nSECTION\n2\nENTITIES\n0\nLINE\n8\nDuvar\n10\n0\n20\n0\n11\n5\n21\n0\n0\nENDSEC\n0\nEOF\n");
        answer_next_file_dialog(drawing);
        button_labelled(page, QStringLiteral("DXF Yükle ve Metraj Çıkar"))->click();
    }

    const QString target = folder.filePath(name);
    const auto dialog = answer_next_file_dialog(target);
    button_labelled(page, QStringLiteral("Excel CSV Çıktı"))->click();
    QVERIFY(dialog->seen);
    QCOMPARE(dialog->caption, QStringLiteral("Excel CSV Olarak Kaydet"));
    QCOMPARE(dialog->proposed_name, name);
    QCOMPARE(bytes_of(target), "\xEF\xBB\xBF" + csv);
    QCOMPARE(boxes.boxes().size(), 1);
    QCOMPARE(boxes.boxes()[0].text, QStringLiteral("Excel uyumlu CSV çıktı oluşturuldu."));
    QCOMPARE(boxes.boxes()[0].parent, &window);
}

QTEST_MAIN(TestExportRows)
#include "test_export_rows.moc"
