// The window's update check under the application's own event loop, as the
// program runs it: a close that comes with or during the silent check ends
// the loop, a window deleted during a check leaves nothing running, and what
// the user does meanwhile is done at once, on the rows the user sees. The
// feed accepts the connection and never answers, so a check runs until it
// is ended.
#include "core/json.h"
#include "tests/support/page_probe.h"
#include "tests/support/test_support.h"
#include "tests/update/feed_server.h"
#include "update/update_check.h"
#include "window/main_window.h"

#include <QAction>
#include <QApplication>
#include <QCloseEvent>
#include <QLineEdit>
#include <QPointer>
#include <QPushButton>
#include <QStackedWidget>
#include <QTableView>
#include <QTimer>
#include <QWindow>
#include <QtTest>

#include <functional>
#include <memory>

using namespace std::chrono_literals;

namespace {

// Far longer than any step of these tests takes: a check that is not ended
// would still be waiting when the loop is expected back.
constexpr auto feed_step = 20s;
// Only a hang reaches it: the loop then ends with hung_loop.
constexpr int watchdog_ms = 120000;
constexpr int hung_loop = 99;

// A close as the window system sends it (the title bar's close button),
// queued behind what the loop has to do already.
void post_close(Main *window) { QCoreApplication::postEvent(window->windowHandle(), new QCloseEvent); }

// Runs `action` from the event loop as soon as the feed has a connection:
// the window's check is then under way.
void once_connected(FeedServer *server, std::function<void()> action)
{
    auto *poll = new QTimer(server);
    QObject::connect(poll, &QTimer::timeout, server, [server, poll, action = std::move(action)] {
        if (server->connections() == 0)
            return;
        poll->stop();
        poll->deleteLater();
        action();
    });
    poll->start(1);
}

// The application's event loop, as the program runs it, and what it ended
// with; hung_loop when it did not end by itself.
int run_event_loop()
{
    QTimer watchdog;
    watchdog.setSingleShot(true);
    QObject::connect(&watchdog, &QTimer::timeout, qApp, [] { QCoreApplication::exit(hung_loop); });
    watchdog.start(watchdog_ms);
    return QApplication::exec();
}

void add_project(Main &window, const QString &name)
{
    QWidget *page = page_titled(window, QStringLiteral("Projeler"));
    type_into(page, {QStringLiteral("Proje Adı=") + name});
    button_labelled(page, QStringLiteral("Kaydet"))->click();
}

QStringList project_names(const Json &document)
{
    QStringList names;
    if (const Json *projects = document.find("projects"))
        for (const Json &project : projects->items())
            if (const Json *name = project.find("Proje Adı"))
                names.append(QString::fromStdString(name->as_string()));
    return names;
}

QStringList projects_on_file(const ScratchDataFolder &folder)
{
    const std::optional<Json> document = json_of(folder.read_data_file());
    return document ? project_names(*document) : QStringList{QStringLiteral("<unreadable>")};
}

} // namespace

class TestCloseDuringCheck : public QObject {
    Q_OBJECT

private:
    std::unique_ptr<ScratchDataFolder> folder;
    std::unique_ptr<FeedServer> server;

    void use_silent_feed()
    {
        server = std::make_unique<FeedServer>(FeedServer::Mode::AcceptOnly);
        UpdateFeed feed;
        feed.address = server->url("/version.json");
        feed.step_timeout = feed_step;
        set_update_feed_for_testing(feed);
    }

private Q_SLOTS:
    void init()
    {
        folder = std::make_unique<ScratchDataFolder>();
        use_silent_feed();
        QVERIFY(QGuiApplication::quitOnLastWindowClosed());
    }

    void cleanup()
    {
        server.reset();
        folder.reset();
    }

    void close_ends_the_loop_data();
    void close_ends_the_loop();
    void window_deleted_during_a_check();
    void delete_during_a_check_takes_the_rows_chosen();
};

void TestCloseDuringCheck::close_ends_the_loop_data()
{
    QTest::addColumn<bool>("with_the_timer");
    // Posted when the start-up timer runs the silent check, in the same pass
    // of the loop.
    QTest::newRow("in the same batch as the check's timer") << true;
    // Posted once the silent check has its connection.
    QTest::newRow("while the check waits for the feed") << false;
}

// A close ends the event loop with 0, the window's check is ended with it,
// and the window then goes at once: nothing keeps the program (and the data
// folder's lock) alive behind a closed window. What was saved stays saved.
void TestCloseDuringCheck::close_ends_the_loop()
{
    QFETCH(bool, with_the_timer);
    auto window = std::make_unique<Main>();
    window->show();
    QVERIFY(QTest::qWaitForWindowExposed(window.get()));
    add_project(*window, QStringLiteral("Okul"));
    bool check_ran = false;
    if (with_the_timer) {
        // Armed after the window's own start-up timer, with the same delay:
        // both come due in the same pass, in this order.
        QTimer::singleShot(1200, window.get(), [&] {
            check_ran = window->update_check_running();
            post_close(window.get());
        });
    } else {
        once_connected(server.get(), [&] {
            check_ran = window->update_check_running();
            add_project(*window, QStringLiteral("Köprü"));
            post_close(window.get());
        });
    }

    const int result = run_event_loop();

    QCOMPARE(result, 0);
    QVERIFY(check_ran);
    QVERIFY(!window->isVisible());
    QVERIFY(!window->update_check_running());
    window.reset();
    const QStringList saved = with_the_timer ? QStringList{"Okul"} : QStringList{"Okul", "Köprü"};
    QCOMPARE(projects_on_file(*folder), saved);
    Main again;
    QCOMPARE(project_names(again.d), saved);
}

// The window deleted from the event loop while its check waits: the check
// ends with it, nothing is answered afterwards and nothing is lost.
void TestCloseDuringCheck::window_deleted_during_a_check()
{
    QPointer<Main> window = new Main;
    window->show();
    QVERIFY(QTest::qWaitForWindowExposed(window.data()));
    const BoxRecorder boxes;
    bool check_ran = false;
    // The loop may end before the timer below, as the last window goes: the
    // timer goes with this test then, never ending the next test's loop.
    const QObject this_test;
    once_connected(server.get(), [&] {
        check_ran = window->update_check_running();
        add_project(*window, QStringLiteral("Okul"));
        delete window.data();
        QTimer::singleShot(50, &this_test, [] { QCoreApplication::exit(0); });
    });
    window->auto_update();

    const int result = run_event_loop();
    // Events go on a little after the window: a late answer of the check
    // would come now.
    QTest::qWait(50);

    QCOMPARE(result, 0);
    QVERIFY(check_ran);
    QVERIFY(window.isNull());
    QVERIFY2(boxes.boxes().isEmpty(), qPrintable(boxes.summary()));
    QCOMPARE(projects_on_file(*folder), QStringList{"Okul"});
}

// A delete the user confirms while the silent check runs is done at once, on
// the row the user chose, not once the check has ended.
void TestCloseDuringCheck::delete_during_a_check_takes_the_rows_chosen()
{
    folder->write_data_file(R"({"projects": [{"Proje Adı": "Okul"}, {"Proje Adı": "Köprü"}, )"
                            R"({"Proje Adı": "Tünel"}], "daily": [], "metraj": [], "hakedis": [], "dxf": []})");
    auto window = std::make_unique<Main>();
    QWidget *page = page_titled(*window, QStringLiteral("Projeler"));
    QTableView *table = record_table_of(page);
    QVERIFY(table);
    window->change(window->stack->indexOf(page));
    window->show();
    QVERIFY(QTest::qWaitForWindowExposed(window.get()));

    bool check_ran = false;
    bool running_after = false;
    QStringList on_file_at_once;
    std::shared_ptr<SeenBox> question;
    once_connected(server.get(), [&] {
        check_ran = window->update_check_running();
        select_rows(table, {1});
        question = answer_next_message_box(QStringLiteral("Sil"));
        menu_entry(table, QStringLiteral("Seçili Kayıtları Sil"))->trigger();
        on_file_at_once = projects_on_file(*folder);
        running_after = window->update_check_running();
        post_close(window.get());
    });
    window->auto_update();

    const int result = run_event_loop();

    QCOMPARE(result, 0);
    QVERIFY(check_ran);
    QVERIFY(question && question->seen);
    QCOMPARE(question->title, QStringLiteral("Kayıt Sil"));
    QCOMPARE(on_file_at_once, QStringList({"Okul", "Tünel"}));
    QVERIFY(running_after);
    QCOMPARE(all_rows(table),
             QList<QStringList>({{"Okul", "", "", "", "", "", ""}, {"Tünel", "", "", "", "", "", ""}}));
    window.reset();
    QCOMPARE(projects_on_file(*folder), QStringList({"Okul", "Tünel"}));
}

QTEST_MAIN(TestCloseDuringCheck)
#include "test_close_during_check.moc"
