// The home page with projects: a progress row per project while every
// record is shown, the chosen project's summary, and counts that follow
// every change while the program runs.
#include "core/json.h"
#include "core/line_end.h"
#include "tests/support/page_probe.h"
#include "tests/support/test_support.h"
#include "window/main_window.h"

#include <QFrame>
#include <QGridLayout>
#include <QLabel>
#include <QProgressBar>
#include <QPushButton>
#include <QStackedWidget>
#include <QTableView>
#include <QtTest>

#include <memory>

namespace {

const QString home_title = QStringLiteral("Ana Sayfa");

const char *const document_text = R"({
  "projects": [
    {"Proje Adı": "Kadıköy Konut", "İlerleme %": "40", "proje_id": "kdk1"},
    {"Proje Adı": "", "İlerleme %": "yarısı", "proje_id": "ank2"},
    {"Proje Adı": "Bodrum Villa", "İlerleme %": "%62,5"}
  ],
  "daily": [
    {"Tarih": "01.12.2026", "Yapılan İş": "Kalıp", "proje_id": "kdk1"},
    {"Tarih": "02.12.2026", "Yapılan İş": "Döküm"},
    {"Tarih": "03.12.2026", "Yapılan İş": "Söküm", "proje_id": "kdk1"},
    {"Tarih": "04.12.2026", "Yapılan İş": "Demir", "proje_id": "ank2"}
  ],
  "metraj": [{"Poz": "A", "proje_id": "kdk1"}, {"Poz": "B"}, {"Poz": "C", "proje_id": "eski"}],
  "hakedis": [
    {"Dönem": "Kasım", "İmalat Tutarı": "100.000,00", "KDV %": "20", "Teminat %": "5", "Diğer Kesinti": "0",
     "Net Ödeme": "", "proje_id": "kdk1"},
    {"Dönem": "Kasım", "İmalat Tutarı": "7.000,00", "KDV %": "20", "Teminat %": "0", "Diğer Kesinti": "0",
     "Net Ödeme": "", "proje_id": "ank2"},
    {"Dönem": "Aralık", "İmalat Tutarı": "50.000,00", "KDV %": "20", "Teminat %": "5", "Diğer Kesinti": "1.000",
     "Net Ödeme": "", "proje_id": "kdk1"}
  ],
  "dxf": [{"Layer": "Duvar", "Toplam Uzunluk": 5.0, "Kapalı Alan": 0.0, "Blok Adedi": 0, "proje_id": "kdk1"}]
})";

Json document_choosing(const char *choice)
{
    Json document = fixture_json(document_text);
    if (choice)
        document.set("tarvelo", fixture_json(QByteArray(R"({"secili_proje": ")") + choice + "\"}"));
    return document;
}

QByteArray file_of(const Json &document) { return QByteArray::fromStdString(write_json(document, line_end())); }

// The values of the four summary cards, "-" for a hidden card.
QStringList card_values(QWidget *home)
{
    QStringList values;
    for (QGridLayout *grid : home->findChildren<QGridLayout *>()) {
        for (int column = 0; column < 4; ++column) {
            QLayoutItem *item = grid->itemAtPosition(0, column);
            auto *frame = item ? qobject_cast<QFrame *>(item->widget()) : nullptr;
            if (!frame || frame->objectName() != QLatin1String("card"))
                break;
            values.append(frame->isHidden() ? QStringLiteral("-") : frame->findChildren<QLabel *>().at(1)->text());
        }
        if (values.size() == 4)
            return values;
        values.clear();
    }
    return values;
}

// The texts of the widgets named `name`, in the order they stand: a label's
// text, or a bar's "value/maximum text".
QStringList texts_named(QWidget *home, const QString &name)
{
    QStringList texts;
    for (QWidget *widget : home->findChildren<QWidget *>(name)) {
        if (auto *bar = qobject_cast<QProgressBar *>(widget))
            texts.append(QStringLiteral("%1/%2 %3").arg(bar->value()).arg(bar->maximum()).arg(bar->text()));
        else if (auto *label = qobject_cast<QLabel *>(widget))
            texts.append(label->text());
    }
    return texts;
}

} // namespace

class TestHomeProjects : public QObject {
    Q_OBJECT

private Q_SLOTS:
    void init();
    void cleanup();

    void every_project_has_a_progress_row_data();
    void every_project_has_a_progress_row();
    void the_chosen_project_is_summed_up();
    void projectless_records_are_counted_under_their_filter();
    void counts_follow_every_change();

private:
    std::unique_ptr<ScratchDataFolder> scratch;
};

void TestHomeProjects::init()
{
    set_line_end("\n");
    scratch = std::make_unique<ScratchDataFolder>();
}

void TestHomeProjects::cleanup() { scratch.reset(); }

void TestHomeProjects::every_project_has_a_progress_row_data()
{
    QTest::addColumn<QString>("typed");
    QTest::addColumn<QString>("shown"); // the bar's "value/maximum text", or "—"

    QTest::newRow("whole") << "40" << "400/1000 %40";
    QTest::newRow("decimal comma") << "62,5" << "625/1000 %62,5";
    QTest::newRow("percent sign before") << "%75" << "750/1000 %75";
    QTest::newRow("percent sign after, blanks") << " 80 % " << "800/1000 %80";
    QTest::newRow("none done") << "0" << "0/1000 %0";
    QTest::newRow("finished") << "100" << "1000/1000 %100";
    QTest::newRow("an ambiguous point reads as decimals") << "12.500" << "125/1000 %12.500";
    QTest::newRow("past 100") << "150" << "—";
    QTest::newRow("negative") << "-5" << "—";
    QTest::newRow("words") << "yarısı" << "—";
    QTest::newRow("empty") << "" << "—";
    QTest::newRow("not a number") << "nan" << "—";
    QTest::newRow("infinite") << "inf" << "—";
}

void TestHomeProjects::every_project_has_a_progress_row()
{
    QFETCH(QString, typed);
    QFETCH(QString, shown);

    Json document = fixture_json(R"({"projects": [{"Proje Adı": "Okul"}, 5, {"Proje Adı": " "}]})");
    document.find("projects")->items()[0].set("İlerleme %", Json(typed.toStdString()));
    scratch->write_data_file(file_of(document));
    Main window;
    QWidget *home = show_page_titled(window, home_title);
    QVERIFY(home);
    QCOMPARE(texts_named(home, QStringLiteral("projectName")), QStringList({"Okul", "(adsız proje 2)"}));
    QCOMPARE(texts_named(home, QStringLiteral("projectProgress")), QStringList({shown, "—"}));
    // Every card counts every entry, as without projects.
    QCOMPARE(card_values(home), QStringList({"3", "0", "0", "0"}));
}

void TestHomeProjects::the_chosen_project_is_summed_up()
{
    scratch->write_data_file(file_of(document_choosing("kdk1")));
    Main window;
    QWidget *home = show_page_titled(window, home_title);
    QVERIFY(home);
    // Its bill items, daily reports and drawing rows; the projects' card
    // has nothing to count for one project.
    QCOMPARE(card_values(home), QStringList({"-", "1", "2", "1"}));
    QCOMPARE(texts_named(home, QStringLiteral("projectName")), QStringList({"Kadıköy Konut"}));
    QCOMPARE(texts_named(home, QStringLiteral("projectProgress")), QStringList({"400/1000 %40"}));
    // 150.000 of work, 20 % VAT, 5 % retention, 1.000 deducted.
    QCOMPARE(texts_named(home, QStringLiteral("projectPayments")),
             QStringList({"Toplam İmalat: 150.000,00 · Toplam KDV: 30.000,00 · Toplam Net Ödeme: 171.500,00"}));
    QCOMPARE(texts_named(home, QStringLiteral("projectLatestDaily")), QStringList({"03.12.2026 — Söküm"}));

    // A project without a name, a progress or a payment that reads.
    scratch->write_data_file(file_of(document_choosing("ank2")));
    window.reload_document();
    QCOMPARE(card_values(home), QStringList({"-", "0", "1", "0"}));
    QCOMPARE(texts_named(home, QStringLiteral("projectName")), QStringList({"(adsız proje 2)"}));
    QCOMPARE(texts_named(home, QStringLiteral("projectProgress")), QStringList({"—"}));
    QCOMPARE(texts_named(home, QStringLiteral("projectPayments")),
             QStringList({"Toplam İmalat: 7.000,00 · Toplam KDV: 1.400,00 · Toplam Net Ödeme: 8.400,00"}));
    QCOMPARE(texts_named(home, QStringLiteral("projectLatestDaily")), QStringList({"04.12.2026 — Demir"}));

    // Chosen in the sidebar: the page follows at once.
    QVERIFY(choose_project(window, QStringLiteral("Tüm projeler")));
    QCOMPARE(card_values(home), QStringList({"3", "3", "4", "1"}));
    QCOMPARE(texts_named(home, QStringLiteral("projectName")),
             QStringList({"Kadıköy Konut", "(adsız proje 2)", "Bodrum Villa"}));
    QVERIFY(texts_named(home, QStringLiteral("projectPayments")).isEmpty());
    QVERIFY(choose_project(window, QStringLiteral("Kadıköy Konut")));
    QCOMPARE(card_values(home), QStringList({"-", "1", "2", "1"}));
    QCOMPARE(texts_named(home, QStringLiteral("projectLatestDaily")), QStringList({"03.12.2026 — Söküm"}));
}

void TestHomeProjects::projectless_records_are_counted_under_their_filter()
{
    scratch->write_data_file(file_of(document_choosing("(projesiz)")));
    Main window;
    QWidget *home = show_page_titled(window, home_title);
    QVERIFY(home);
    // A record under a project that is gone counts as one of no project.
    QCOMPARE(card_values(home), QStringList({"3", "2", "1", "0"}));
    QCOMPARE(texts_named(home, QStringLiteral("projectName")),
             QStringList({"Kadıköy Konut", "(adsız proje 2)", "Bodrum Villa"}));
    QCOMPARE(texts_named(home, QStringLiteral("projectProgress")),
             QStringList({"400/1000 %40", "—", "625/1000 %62,5"}));

    // A chosen project that is no longer in the register: every record.
    scratch->write_data_file(file_of(document_choosing("silindi")));
    window.reload_document();
    QCOMPARE(card_values(home), QStringList({"3", "3", "4", "1"}));
    QCOMPARE(texts_named(home, QStringLiteral("projectName")).size(), 3);
}

void TestHomeProjects::counts_follow_every_change()
{
    scratch->write_data_file(file_of(document_choosing(nullptr)));
    Main window;
    QWidget *home = show_page_titled(window, home_title);
    QVERIFY(home);
    QCOMPARE(card_values(home), QStringList({"3", "3", "4", "1"}));

    QWidget *daily = show_page_titled(window, QStringLiteral("Günlük Şantiye"));
    type_into(daily, {"Tarih=05.12.2026"});
    button_labelled(daily, QStringLiteral("Kaydet"))->click();
    QCOMPARE(card_values(home), QStringList({"3", "3", "5", "1"}));

    // A project added and one whose progress is edited show at once.
    QWidget *projects = show_page_titled(window, QStringLiteral("Projeler"));
    type_into(projects, {"Proje Adı=Yeni Okul", "İlerleme %=10"});
    button_labelled(projects, QStringLiteral("Kaydet"))->click();
    QVERIFY(edit_cell(record_table_of(projects), 0, 6, QStringLiteral("45")));
    QCOMPARE(card_values(home), QStringList({"4", "3", "5", "1"}));
    QCOMPARE(texts_named(home, QStringLiteral("projectName")).last(), QStringLiteral("Yeni Okul"));
    QCOMPARE(texts_named(home, QStringLiteral("projectProgress")),
             QStringList({"450/1000 %45", "—", "625/1000 %62,5", "100/1000 %10"}));

    // Deleting the project and its records takes them off the cards.
    QTableView *table = record_table_of(projects);
    table->setFocus();
    select_rows(table, {0});
    const auto question = answer_next_message_box(QStringLiteral("Kayıtlarıyla Sil"));
    QTest::keyClick(table, Qt::Key_Delete);
    QVERIFY(question->seen);
    QCOMPARE(card_values(home), QStringList({"3", "2", "3", "0"}));
    QCOMPARE(texts_named(home, QStringLiteral("projectName")).first(), QStringLiteral("(adsız proje 1)"));
}

QTEST_MAIN(TestHomeProjects)
#include "test_home_projects.moc"
