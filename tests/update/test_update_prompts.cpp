/*
 * Drives the update check and its message boxes through a real main window, with a local TLS
 * server playing the feed, and compares what the user would see with what the feed said. A test
 * points the feed setting at its server, arms a helper that records or answers the next box,
 * starts a check and lets the event loop run until the window reports the check over. Only then
 * does it read the recorded box, the server's counts and the list of opened addresses. Nearly all
 * tests share one window, so each must leave no check running and no box open.
 */
#include "core/identity.h"
#include "core/text_convert.h"
#include "tests/support/page_probe.h"
#include "tests/support/quiet_update_feed.h"
#include "tests/support/test_support.h"
#include "tests/update/feed_server.h"
#include "update/update_check.h"
#include "update/update_prompts.h"
#include "window/main_window.h"

#include <QApplication>
#include <QFrame>
#include <QLabel>
#include <QMessageBox>
#include <QPushButton>
#include <QScreen>
#include <QVBoxLayout>
#include <QtTest>

#include <memory>

using namespace std::chrono_literals;

// Test table columns hold their values as QVariant, so Qt's meta-type system has to know both
// types before addColumn and QFETCH can use them. The macro has to stand outside any namespace.
Q_DECLARE_METATYPE(Json)
Q_DECLARE_METATYPE(Route)

namespace {

// Offers 1.0.1 to a program that calls itself 1.0.0. Some rows send it with an error status as
// well: a check that looked at the body alone would then offer the update instead of reporting the
// failure.
const QByteArray newer_feed =
    R"({"latest_version":"1.0.1","download_url":"https://example.com/Tarvelo.exe","message":"Yeni sürüm hazır."})";

// Closes every message box still open after `ms`, so that a fault cannot
// leave a test waiting on a box nobody answers. The watch ends with the
// object returned, which the test holds to its end: a watch left running
// into a later test would close that test's boxes before they are seen.
[[nodiscard]] std::unique_ptr<QObject> close_boxes_after(int ms)
{
    auto watch = std::make_unique<QObject>();
    // The watch is the timer's context object: once it is destroyed, the pending call is dropped.
    QTimer::singleShot(ms, watch.get(), [] {
        for (QWidget *widget : QApplication::topLevelWidgets()) {
            if (auto *box = qobject_cast<QMessageBox *>(widget); box && box->isVisible())
                box->reject();
        }
    });
    return watch;
}

// The whole text expected in the prompt, with the running version written out as 1.0.0. Both
// values go into one arg call, which fills the places in a single pass, so a "%2" inside `latest`
// would not be replaced by the message.
QString prompt_text(const QString &latest, const QString &msg)
{
    return QStringLiteral("Güncelleme var!\n\nMevcut sürüm: 1.0.0\nYeni sürüm: %1\n\n%2").arg(latest, msg);
}

// The route's answer, held back for a while after the request came in.
Route slowly(Route route)
{
    // The empty piece goes first, so that the gap between pieces falls before the first real byte
    // of the answer. At 1.5 s it stays well under the usual step bound of 5 s, so the check waits
    // but does not time out.
    route.pieces.prepend(QByteArray());
    route.gap_ms = 1500;
    return route;
}

// Runs `action` as soon as the server has seen a request. The poll timer
// fires before any answer that the server holds back from that moment (the
// same thread's timers fire in the order they are due), however slow the
// machine.
void once_asked(FeedServer *server, std::function<void()> action)
{
    // The server owns the timer, so replacing the server also ends a poll that never saw a
    // request.
    auto *poll = new QTimer(server);
    QObject::connect(poll, &QTimer::timeout, server, [server, poll, action = std::move(action)] {
        if (server->requests().isEmpty())
            return;
        // Stopped before `action` runs, so that an action that spins the event loop cannot be
        // started a second time. The deletion is put off because this lambda, and the action it
        // holds, belong to the timer's connection and are still in use.
        poll->stop();
        poll->deleteLater();
        action();
    });
    poll->start(1);
}

// The step bound of a check against `route`: short where the server never
// answers, so that the wait for its time-out is short; the usual one where it
// answers, so that a slow machine's handshake and answer are not cut off.
std::chrono::milliseconds step_for(const Route &route) { return route.pieces.isEmpty() ? 1s : 5s; }

// `url` comes first here because it has no default, while UpdateInfo takes the version before the
// address. All three are Json, so a mix-up in the order would still compile.
UpdateInfo newer(Json url, Json latest = Json("1.0.1"), Json msg = Json("Yeni sürüm hazır."))
{
    return UpdateInfo{true, std::move(latest), std::move(url), std::move(msg)};
}

} // namespace

// Qt Test runs the private slots in the order they are declared, after initTestCase, and takes a
// slot ending in _data as the table of the test it is named after. Moving a test can therefore
// change what it finds, above all the start-up test, which depends on being first.
class UpdatePromptsTest : public QObject {
    Q_OBJECT

private:
    TestCertificates certs;
    // Created before the window, whose settings page is expected to show this folder's path.
    std::unique_ptr<ScratchDataFolder> scratch;
    // Replaced by each call of serve_feed, so the request and connection counts a test reads start
    // at zero.
    std::unique_ptr<FeedServer> server;
    std::unique_ptr<Main> window;
    // Addresses the program asked to open, recorded by the opener set in initTestCase instead of
    // being handed to a browser.
    QList<QUrl> opened;

    // Sets the feed from a fresh UpdateFeed each time, so that a trust list or step bound changed
    // by an earlier test does not carry over. Call it before starting the check that is meant to
    // use it.
    void use_feed(const QUrl &address, std::chrono::milliseconds step = 5s)
    {
        UpdateFeed feed;
        feed.address = address;
        feed.step_timeout = step;
        feed.trusted = certs.ca;
        set_update_feed_for_testing(feed);
    }

    // The checks run on a thread of their own: the test's event loop serves
    // the feed meanwhile, until the window has its answer.
    void wait_for_the_check() { QTRY_VERIFY_WITH_TIMEOUT(!window->update_check_running(), 30000); }

    // A fresh server whose feed says `body`, used by the window's checks.
    void serve_feed(const Route &route, std::chrono::milliseconds step = 5s)
    {
        // The new server is built before the assignment destroys the old one. The route is set
        // before the address is handed to the window, so no check can ask for a path that has no
        // answer yet.
        server = std::make_unique<FeedServer>(FeedServer::Mode::Tls, certs.local_certificate, certs.local_key);
        server->route("/version.json", route);
        use_feed(server->url("/version.json"), step);
    }

private Q_SLOTS:
    void initTestCase()
    {
        // make returns the reason it failed, or an empty text on success. A failure here makes Qt
        // Test skip all the tests, since none could reach a TLS feed.
        const QString error = certs.make();
        QVERIFY2(error.isEmpty(), qPrintable(error));
        scratch = std::make_unique<ScratchDataFolder>();
        // The opener, the data folder and the feed must be in place before the window is built,
        // because the window starts a check of its own.
        set_url_opener([this](const QUrl &address) { opened.append(address); });
        serve_feed(answer(200, newer_feed));
        window = std::make_unique<Main>();
        window->show();
    }

    void cleanupTestCase()
    {
        // The window goes while the server and the data folder still exist. The opener is cleared
        // after it, since the lambda holds a pointer to this object.
        window.reset();
        set_url_opener({});
    }

    // Runs before each test and before each row of a table, so `opened` holds only what the
    // current row caused.
    void init() { opened.clear(); }

    // Runs first: the window built in initTestCase checks once on its own.
    void startup_check_offers_newer_version()
    {
        // Armed before the event loop runs again: the wait on the next line is what lets the
        // window's check get its answer and open the box.
        const auto prompt = answer_next_message_box(QStringLiteral("Sonra"));
        QTRY_VERIFY_WITH_TIMEOUT(prompt->seen, program_wait_ms);
        QCOMPARE(prompt->title, QStringLiteral("Güncelleme Mevcut"));
        QCOMPARE(prompt->parent, window.get());
        // One request shows that building and showing the window started a single check.
        QCOMPARE(server->requests().size(), 1);
        QVERIFY(opened.isEmpty());
    }

    // Each row gives a version and a message as they come from the feed, and the full prompt text
    // expected from them. The later rows pin the limits: 1000 characters and 15 lines for the
    // message, 100 characters and one line for the version, and a break allowed after every 40
    // characters of an endless word.
    void prompt_shows_the_feed_data()
    {
        QTest::addColumn<Json>("latest");
        QTest::addColumn<Json>("msg");
        QTest::addColumn<QString>("text");

        QTest::newRow("texts") << Json("1.0.1") << Json("Yeni sürüm hazır.")
                               << prompt_text("1.0.1", "Yeni sürüm hazır.");
        // The default wording is passed in as the message here; that it is filled in when the feed
        // has none is shown by auto_update_offers_newer_version.
        QTest::newRow("default message") << Json("v1.1") << Json("Yeni güncelleme yayınlandı.")
                                         << prompt_text("v1.1", "Yeni güncelleme yayınlandı.");
        // The tags must appear letter for letter, and the link must not become clickable.
        QTest::newRow("markup stays plain")
            << Json("1.0.1") << Json("<b>kalın</b> <a href=\"https://x.example\">bağlantı</a>")
            << prompt_text("1.0.1", "<b>kalın</b> <a href=\"https://x.example\">bağlantı</a>");
        QTest::newRow("message with its own lines") << Json("1.0.1") << Json("Birinci satır\nİkinci satır")
                                                    << prompt_text("1.0.1", "Birinci satır\nİkinci satır");
        QTest::newRow("empty message") << Json("1.0.1") << Json("") << prompt_text("1.0.1", "");
        // A number keeps its kind when shown: the integer 2 gives "2", while the double 2.0 in the
        // next row gives "2.0".
        QTest::newRow("integer version") << Json(2) << Json("m") << prompt_text("2", "m");
        QTest::newRow("double version") << Json(2.0) << Json("m") << prompt_text("2.0", "m");
        // Values that are neither text nor number are shown as compact JSON, so a null message
        // appears as the word null and not as an empty line.
        QTest::newRow("other kinds as JSON")
            << Json(Json::Array{Json(1), Json("b")}) << Json() << prompt_text("[1,\"b\"]", "null");

        // Ten characters a word, so that no word is long enough to be broken.
        const auto text_of = [](int count) {
            // The remainder keeps the number to one digit: "kelime 7, " is six letters, a space, a
            // digit, a comma and a space. So text_of(100) has exactly 1000 characters.
            QString text;
            for (int i = 0; i < count; ++i)
                text += QStringLiteral("kelime %1, ").arg(i % 10);
            return text;
        };
        const QString line = QStringLiteral("Bu sürümde düzeltilen hatalar.");
        QTest::newRow("message of 1000 characters")
            << Json("1.0.1") << Json(to_utf8(text_of(100))) << prompt_text("1.0.1", text_of(100));
        // One character over the limit: the first 1000 stay and the ellipsis takes the place of
        // the x, so the mark comes on top of the 1000.
        QTest::newRow("message of 1001 characters cut")
            << Json("1.0.1") << Json(to_utf8(text_of(100) + u'x')) << prompt_text("1.0.1", text_of(100) + u'…');
        // 99 words make 990 characters, "kelimeabe" with its accent adds 9 and the emoji is the
        // 1000th, so only the last b is cut. The accent and the emoji's second half make this 1002
        // UTF-16 units before the b; a limit counted in units would already drop the emoji.
        QTest::newRow("a character is what the user sees")
            << Json("1.0.1") << Json(to_utf8(text_of(99) + QStringLiteral("kelimeabe\u0301\U0001F600b")))
            << prompt_text("1.0.1", text_of(99) + QStringLiteral("kelimeabe\u0301\U0001F600…"));
        // The line has 30 characters, so 15 of them with 14 breaks come to 464, far below 1000.
        // Only the line limit can act in this row and the next two.
        QTest::newRow("message of 15 lines") << Json("1.0.1") << Json(to_utf8(QStringList(15, line).join(u'\n')))
                                             << prompt_text("1.0.1", QStringList(15, line).join(u'\n'));
        // The ellipsis follows the 15th line directly; the break after that line is cut along with
        // the 16th.
        QTest::newRow("message of 16 lines cut") << Json("1.0.1") << Json(to_utf8(QStringList(16, line).join(u'\n')))
                                                 << prompt_text("1.0.1", QStringList(15, line).join(u'\n') + u'…');
        // Were "\r\n" counted as two breaks, the text would be cut after about half its lines. The
        // breaks that remain are kept as they came.
        QTest::newRow("Windows line ends count once")
            << Json("1.0.1") << Json(to_utf8(QStringList(16, line).join(QStringLiteral("\r\n"))))
            << prompt_text("1.0.1", QStringList(15, line).join(QStringLiteral("\r\n")) + u'…');
        // A zero-width space after each 40 characters gives the label a place to wrap: 100
        // characters become 40, 40 and 20. Nothing is cut, so there is no ellipsis.
        QTest::newRow("endless word may wrap")
            << Json("1.0.1") << Json(std::string(100, 'x'))
            << prompt_text("1.0.1", QString(40, u'x') + u'\u200B' + QString(40, u'x') + u'\u200B' + QString(20, u'x'));
        // Of 150 digits 100 stay, split as 40, 40 and 20, and then the ellipsis. The cut is
        // counted without the zero-width spaces.
        QTest::newRow("long version cut to its line")
            << Json(std::string(150, '1')) << Json("m")
            << prompt_text(QString(40, u'1') + u'\u200B' + QString(40, u'1') + u'\u200B' + QString(20, u'1') + u'…',
                           "m");
        // The version ends at its first line break, so a feed cannot add lines of its own above
        // the message.
        QTest::newRow("version with a line break cut")
            << Json("1.0.1\n2.0.0") << Json("m") << prompt_text(QStringLiteral("1.0.1…"), "m");
    }

    void prompt_shows_the_feed()
    {
        QFETCH(Json, latest);
        QFETCH(Json, msg);
        QFETCH(QString, text);

        // Armed first, because show_update runs the box and the test reads `seen` as soon as the
        // call returns, with no wait between.
        const auto prompt = answer_next_message_box(QStringLiteral("Sonra"));
        window->show_update(newer(Json("https://example.com/a"), latest, msg));

        QVERIFY(prompt->seen);
        QCOMPARE(prompt->text, text);
        QCOMPARE(prompt->format, Qt::PlainText);
        QCOMPARE(prompt->icon, QMessageBox::NoIcon);
        QCOMPARE(prompt->title, QStringLiteral("Güncelleme Mevcut"));
        QCOMPARE(prompt->parent, window.get());
        QCOMPARE(prompt->buttons, (QStringList{"Şimdi İndir", "Sonra"}));
        QCOMPARE(prompt->roles, (QList<QMessageBox::ButtonRole>{QMessageBox::AcceptRole, QMessageBox::RejectRole}));
        // Escape must mean "Sonra", so that dismissing the prompt never starts a download.
        QCOMPARE(prompt->escape, QStringLiteral("Sonra"));
        QVERIFY(opened.isEmpty());
    }

    // However large the feed's values, the prompt stays on the screen with
    // its buttons.
    void prompt_fits_the_screen_data()
    {
        QTest::addColumn<Json>("latest");
        QTest::addColumn<Json>("msg");

        // Far beyond each limit: 20000 words of 7 characters make 140000 characters, and the lines
        // below number 2000 against the 15 allowed.
        std::string words;
        for (int i = 0; i < 20000; ++i)
            words += "kelime ";
        std::string lines;
        for (int i = 0; i < 2000; ++i)
            lines += "Satır\n";
        QTest::newRow("one endless word") << Json("1.0.1") << Json(std::string(100000, 'x'));
        QTest::newRow("many words") << Json("1.0.1") << Json(words);
        QTest::newRow("many lines") << Json("1.0.1") << Json(lines);
        // Uses up both limits at once: 14 breaks put the words on the 15th line, and the 986
        // characters left still wrap over several more. Cutting by lines alone would leave all
        // 140000 characters in place.
        QTest::newRow("15 lines, then many words") << Json("1.0.1") << Json(std::string(14, '\n') + words);
        QTest::newRow("endless version") << Json(std::string(100000, '9')) << Json("m");
    }

    void prompt_fits_the_screen()
    {
        QFETCH(Json, latest);
        QFETCH(Json, msg);

        QRect box_frame;
        QRect screen;
        // The callback runs while the box is open and measures it before closing it, since the
        // size counts only as laid out on the screen. It may hold the local variables by reference
        // because show_update returns only after the box is closed.
        on_next_modal([&](QWidget *widget) {
            box_frame = widget->frameGeometry();
            screen = widget->screen()->availableGeometry();
            widget->close();
        });
        window->show_update(newer(Json("https://example.com/a"), latest, msg));

        // An empty rectangle means the callback never ran. Without this check the comparison below
        // would pass with 0 x 0 on both sides.
        QVERIFY(!screen.isEmpty());
        QVERIFY2(box_frame.width() <= screen.width() && box_frame.height() <= screen.height(),
                 qPrintable(QStringLiteral("a prompt of %1 x %2 on a screen of %3 x %4")
                                .arg(box_frame.width())
                                .arg(box_frame.height())
                                .arg(screen.width())
                                .arg(screen.height())));
    }

    // `action` is the label of the button to press, or "escape" or "close" for the other ways out
    // of the box. An empty `expected` means that nothing may be opened.
    void prompt_opens_only_web_addresses_data()
    {
        QTest::addColumn<Json>("url");
        QTest::addColumn<QString>("action");
        QTest::addColumn<QString>("expected");

        const QString download = QStringLiteral("Şimdi İndir");
        const Json https("https://example.com/indir/Tarvelo.exe");
        QTest::newRow("https") << https << download << "https://example.com/indir/Tarvelo.exe";
        QTest::newRow("http") << Json("http://example.com/x") << download << "http://example.com/x";
        // QUrl turns the scheme into lower case, so the address is accepted and comes out as
        // "https".
        QTest::newRow("scheme in capitals") << Json("HTTPS://example.com/x") << download << "https://example.com/x";
        QTest::newRow("later") << https << "Sonra"
                               << "";
        QTest::newRow("escape") << https << "escape"
                                << "";
        QTest::newRow("close button") << https << "close"
                                      << "";
        // The prompt still appears for an address that is empty or not a text, and its download
        // button then opens nothing.
        QTest::newRow("empty url") << Json("") << download << "";
        QTest::newRow("null url") << Json() << download << "";
        QTest::newRow("number url") << Json(7) << download << "";
        QTest::newRow("file url") << Json("file:///C:/Windows/System32/calc.exe") << download << "";
        QTest::newRow("file url on a share") << Json("file://fileserver/share/Tarvelo.exe") << download << "";
        QTest::newRow("ftp") << Json("ftp://example.com/Tarvelo.exe") << download << "";
        // Has a host but not a web scheme, so checking the host alone would let it through. The
        // "no host" row is the reverse: the scheme is right and the host is missing.
        QTest::newRow("custom scheme with host") << Json("search-ms://query/x") << download << "";
        QTest::newRow("javascript") << Json("javascript:alert(1)") << download << "";
        QTest::newRow("custom scheme") << Json("ms-settings:privacy") << download << "";
        QTest::newRow("no scheme") << Json("example.com/Tarvelo.exe") << download << "";
        QTest::newRow("no host") << Json("https:///Tarvelo.exe") << download << "";
    }

    void prompt_opens_only_web_addresses()
    {
        QFETCH(Json, url);
        QFETCH(QString, action);
        QFETCH(QString, expected);

        const auto prompt = answer_next_message_box(action);
        window->show_update(newer(url));

        QVERIFY(prompt->seen);
        // The count is compared before the address, so a second opening fails the row and first()
        // is not called on an empty list.
        QCOMPARE(opened.size(), expected.isEmpty() ? 0 : 1);
        if (!expected.isEmpty())
            QCOMPARE(opened.first().toString(), expected);
    }

    // Rows with a current version expect an information box without a detail line. Failures share
    // one text and a warning icon, and differ only in the reason.
    void manual_update_answers_data()
    {
        QTest::addColumn<Route>("route");
        QTest::addColumn<QString>("text");
        QTest::addColumn<int>("icon");
        QTest::addColumn<QString>("reason"); // the failure box's detail line

        const QString failed = QStringLiteral("Güncelleme sunucusuna bağlanılamadı.");
        const QString current = QStringLiteral("Program güncel.");
        const int warning = QMessageBox::Warning;
        const int information = QMessageBox::Information;
        QTest::newRow("running version") << answer(200, R"({"latest_version":"1.0.0"})") << current << information
                                         << QString();
        // An object without a version counts as up to date, not as a failure; an answer that is no
        // object at all does fail.
        QTest::newRow("no latest_version") << answer(200, "{}") << current << information << QString();
        QTest::newRow("older version") << answer(200, R"({"latest_version":"0.9.9"})") << current << information
                                       << QString();
        QTest::newRow("HTTP error") << answer(404, newer_feed) << failed << warning
                                    << "Neden: Sunucu 404 yanıtını verdi.";
        QTest::newRow("server error") << answer(500, newer_feed) << failed << warning
                                      << "Neden: Sunucu 500 yanıtını verdi.";
        QTest::newRow("not JSON") << answer(200, "<html></html>") << failed << warning
                                  << "Neden: Sunucunun yanıtı bir sürüm bilgisi değil.";
        QTest::newRow("not an object") << answer(200, "[1]") << failed << warning
                                       << "Neden: Sunucunun yanıtı bir sürüm bilgisi değil.";
        // A route without pieces never answers, and step_for then shortens the bound to 1 s.
        QTest::newRow("no answer") << Route{{}, 0, false} << failed << warning
                                   << "Neden: Sunucu zamanında yanıt vermedi.";
        // Spaces are valid around JSON, so the size is the first thing wrong with this body. Twice
        // the limit leaves no doubt about the exact edge.
        QTest::newRow("answer too large") << answer(200, QByteArray(2 * max_feed_body, ' ')) << failed << warning
                                          << "Neden: Sunucunun yanıtı çok büyük.";
        QTest::newRow("redirect to plain HTTP refused") << redirect(302, "http://127.0.0.1/version.json") << failed
                                                        << warning << "Neden: Sunucunun yönlendirmesi reddedildi.";
    }

    void manual_update_answers()
    {
        QFETCH(Route, route);
        QFETCH(QString, text);
        QFETCH(int, icon);
        QFETCH(QString, reason);

        // The order matters: feed first, then the helpers, then the check. manual_update returns
        // before the answer is there, and the box opens from the event loop during the wait. The
        // test relies on the box having been seen by the time the check counts as over.
        serve_feed(route, step_for(route));
        const auto watch = close_boxes_after(program_wait_ms);
        const auto box = close_next_message_box();
        window->manual_update();
        wait_for_the_check();

        QVERIFY(box->seen);
        QCOMPARE(box->title, QStringLiteral("Güncelleme"));
        QCOMPARE(box->text, text);
        QCOMPARE(static_cast<int>(box->icon), icon);
        QCOMPARE(box->informative, reason);
        QCOMPARE(box->parent, window.get());
        // A check that failed is not tried again.
        QCOMPARE(server->requests().size(), 1);
    }

    // The certificate's fault is named: one no trusted authority issued, and
    // one issued for another host.
    void manual_update_names_the_certificates_fault_data()
    {
        QTest::addColumn<bool>("other_host");
        QTest::addColumn<QString>("reason");
        QTest::newRow("not trusted") << false << "Neden: Sunucunun sertifikası güvenilir değil.";
        QTest::newRow("another host's") << true << "Neden: Sunucunun sertifikası başka bir ad için verilmiş.";
    }

    void manual_update_names_the_certificates_fault()
    {
        QFETCH(bool, other_host);
        QFETCH(QString, reason);
        // Each row breaks one thing only. With the other host's certificate the trust list stays
        // as use_feed set it; with the local certificate the name fits and the trust list is
        // emptied.
        server = std::make_unique<FeedServer>(FeedServer::Mode::Tls,
                                              other_host ? certs.other_host_certificate : certs.local_certificate,
                                              other_host ? certs.other_host_key : certs.local_key);
        server->route("/version.json", answer(200, newer_feed));
        use_feed(server->url("/version.json"));
        if (!other_host) {
            // Starts from the feed just set, so the address and the step bound stay and only the
            // trust changes.
            UpdateFeed feed = window_update_feed();
            feed.trusted = QList<QSslCertificate>{};
            set_update_feed_for_testing(feed);
        }
        const auto box = close_next_message_box();
        window->manual_update();
        wait_for_the_check();

        QVERIFY(box->seen);
        QCOMPARE(box->text, QStringLiteral("Güncelleme sunucusuna bağlanılamadı."));
        QCOMPARE(box->informative, reason);
    }

    void manual_update_warns_when_unreachable()
    {
        // No server is started here, so there are no requests to count.
        use_feed(closed_feed_address());
        const auto box = close_next_message_box();
        window->manual_update();
        wait_for_the_check();

        QVERIFY(box->seen);
        QCOMPARE(box->title, QStringLiteral("Güncelleme"));
        QCOMPARE(box->text, QStringLiteral("Güncelleme sunucusuna bağlanılamadı."));
        QCOMPARE(box->icon, QMessageBox::Warning);
    }

    void manual_update_offers_newer_version()
    {
        serve_feed(answer(200, newer_feed));
        const auto prompt = answer_next_message_box(QStringLiteral("Şimdi İndir"));
        window->manual_update();
        wait_for_the_check();

        QVERIFY(prompt->seen);
        QCOMPARE(prompt->text, prompt_text("1.0.1", "Yeni sürüm hazır."));
        // Comparing the whole list shows both the right address and that it was opened once.
        QCOMPARE(opened, QList<QUrl>{QUrl("https://example.com/Tarvelo.exe")});
    }

    // The same kinds of answers as for a check on request, but none of them may show a box when
    // the program checks by itself.
    void auto_update_is_silent_data()
    {
        QTest::addColumn<Route>("route");

        QTest::newRow("running version") << answer(200, R"({"latest_version":"1.0.0"})");
        QTest::newRow("HTTP error") << answer(500, newer_feed);
        QTest::newRow("not JSON") << answer(200, "yok");
        QTest::newRow("not an object") << answer(200, R"(["1.0.1"])");
        QTest::newRow("no answer") << Route{{}, 0, false};
    }

    void auto_update_is_silent()
    {
        QFETCH(Route, route);

        serve_feed(route, step_for(route));
        const auto watch = close_boxes_after(program_wait_ms);
        const BoxRecorder boxes;
        window->auto_update();
        wait_for_the_check();

        QVERIFY2(boxes.boxes().isEmpty(), qPrintable(boxes.summary()));
        // Shows that the check did reach the server; without it, a check that never started would
        // pass as silent.
        QCOMPARE(server->requests().size(), 1);
    }

    void auto_update_is_silent_when_unreachable()
    {
        use_feed(closed_feed_address());
        const BoxRecorder boxes;
        window->auto_update();
        wait_for_the_check();

        QVERIFY2(boxes.boxes().isEmpty(), qPrintable(boxes.summary()));
    }

    void auto_update_offers_newer_version()
    {
        // The feed carries no message, so the prompt must show the program's own default wording.
        serve_feed(answer(200, "{\"latest_version\":\"2.0\",\"download_url\":\"https://example.com/2\"}"));
        const auto prompt = answer_next_message_box(QStringLiteral("Şimdi İndir"));
        window->auto_update();
        wait_for_the_check();

        QVERIFY(prompt->seen);
        QCOMPARE(prompt->text, prompt_text("2.0", "Yeni güncelleme yayınlandı."));
        QCOMPARE(opened, QList<QUrl>{QUrl("https://example.com/2")});
    }

    // While a check waits, the window keeps handling events; a click or the
    // start-up timer then must not start a second exchange.
    void no_second_check_while_one_runs()
    {
        // The server never answers, so the check runs until its bound of 1 s. The timer below
        // fires after 200 ms, well inside that time.
        serve_feed(Route{{}, 0, false}, 1s);
        const auto watch = close_boxes_after(program_wait_ms);
        bool nested_returned = false;
        QTimer::singleShot(200, window.get(), [this, &nested_returned] {
            window->manual_update();
            window->auto_update();
            // Reached only if both calls came back, so it shows that neither waits for the running
            // check.
            nested_returned = true;
        });
        const auto box = close_next_message_box();
        window->manual_update();
        wait_for_the_check();

        QVERIFY(nested_returned);
        // Counts connections and not requests, so that a second exchange shows even if it never
        // got as far as sending one.
        QCOMPARE(server->connections(), 1);
        QVERIFY(box->seen);
        QCOMPARE(box->text, QStringLiteral("Güncelleme sunucusuna bağlanılamadı."));
    }

    // A click on the settings button while the silent check runs is
    // answered by that check as a check on request would be, once however
    // many clicks came.
    void click_during_silent_check_is_answered_data()
    {
        // `expected` joins the box's title and text with a bar, since an offer and a plain answer
        // differ in both.
        QTest::addColumn<Route>("route");
        QTest::addColumn<int>("clicks");
        QTest::addColumn<QString>("expected");

        const QString current = QStringLiteral("Güncelleme|Program güncel.");
        QTest::newRow("newer version") << slowly(answer(200, newer_feed)) << 1
                                       << "Güncelleme Mevcut|" + prompt_text("1.0.1", "Yeni sürüm hazır.");
        QTest::newRow("running version") << slowly(answer(200, R"({"latest_version":"1.0.0"})")) << 1 << current;
        QTest::newRow("HTTP error") << slowly(answer(500, newer_feed)) << 1
                                    << "Güncelleme|Güncelleme sunucusuna bağlanılamadı.";
        QTest::newRow("three clicks, one answer")
            << slowly(answer(200, R"({"latest_version":"1.0.0"})")) << 3 << current;
    }

    void click_during_silent_check_is_answered()
    {
        QFETCH(Route, route);
        QFETCH(int, clicks);
        QFETCH(QString, expected);

        QPushButton *check = button_labelled(page_titled(*window, QStringLiteral("Ayarlar")),
                                             QStringLiteral("Güncellemeyi Şimdi Kontrol Et"));
        QVERIFY(check);
        serve_feed(route);
        // Clicks only once the request has reached the server. The check is then surely running,
        // and the answer held back by 1.5 s leaves time for the clicks to land first.
        once_asked(server.get(), [check, clicks] {
            for (int i = 0; i < clicks; ++i)
                check->click();
        });
        const BoxRecorder boxes;
        window->auto_update();
        wait_for_the_check();

        QCOMPARE(boxes.boxes().size(), 1);
        QCOMPARE(boxes.boxes().first().title + u'|' + boxes.boxes().first().text, expected);
        QCOMPARE(boxes.boxes().first().parent, window.get());
        QCOMPARE(server->requests().size(), 1);
        QVERIFY(opened.isEmpty());

        // The answer is given once: the next silent check is silent again.
        serve_feed(answer(200, R"({"latest_version":"1.0.0"})"));
        // The recorder is still the one from above, so a count that stays at 1 means this check
        // added no box.
        window->auto_update();
        wait_for_the_check();
        QCOMPARE(boxes.boxes().size(), 1);
    }

    // A click while a check on request runs starts nothing and adds no
    // second answer: the running check answers.
    void click_during_check_on_request_adds_nothing()
    {
        QPushButton *check = button_labelled(page_titled(*window, QStringLiteral("Ayarlar")),
                                             QStringLiteral("Güncellemeyi Şimdi Kontrol Et"));
        QVERIFY(check);
        serve_feed(slowly(answer(200, R"({"latest_version":"1.0.0"})")));
        // The button is off while a check on request runs, and click() does nothing on a disabled
        // button.
        once_asked(server.get(), [check] {
            check->click();
            check->click();
        });
        const BoxRecorder boxes;
        check->click();
        wait_for_the_check();

        QCOMPARE(boxes.boxes().size(), 1);
        QCOMPARE(boxes.boxes().first().text, QStringLiteral("Program güncel."));
        QCOMPARE(server->connections(), 1);
    }

    // A check the user asked for runs while the window goes on: the click
    // returns at once, the button is off and the settings page shows the wait
    // cursor until the answer.
    void check_on_request_waits_with_the_button_off()
    {
        // Takes the page inside the shared window, since the button and the cursor to be looked at
        // are the ones that window manages.
        QWidget *settings = page_titled(*window, QStringLiteral("Ayarlar"));
        QPushButton *check = button_labelled(settings, QStringLiteral("Güncellemeyi Şimdi Kontrol Et"));
        QVERIFY(check);
        serve_feed(slowly(answer(200, R"({"latest_version":"1.0.0"})")));
        bool busy_while_asked = false;
        once_asked(server.get(), [&] {
            // The attribute tells that the page has a cursor of its own; cursor() alone would also
            // return one inherited from a parent widget.
            busy_while_asked = !check->isEnabled() && settings->testAttribute(Qt::WA_SetCursor)
                && settings->cursor().shape() == Qt::WaitCursor;
        });
        const auto box = close_next_message_box();
        check->click();
        // Read straight after the click, before any event is handled: the check is under way and
        // the button already off.
        QVERIFY(window->update_check_running());
        QVERIFY(!check->isEnabled());
        wait_for_the_check();

        QVERIFY(busy_while_asked);
        QVERIFY(box->seen);
        QCOMPARE(box->text, QStringLiteral("Program güncel."));
        QVERIFY(check->isEnabled());
        // The page's own cursor must be removed, not replaced by an arrow, so that it follows its
        // parent again.
        QVERIFY(!settings->testAttribute(Qt::WA_SetCursor));
    }

    // Once the window is closed no check starts, and a running one ends
    // without an answer: nothing keeps the program alive behind a closed
    // window.
    void no_check_once_the_window_is_closed()
    {
        // The feed offers a newer version, which would normally open a prompt, so the silence
        // below comes from the closed window and not from the answer.
        serve_feed(slowly(answer(200, newer_feed)));
        const BoxRecorder boxes;
        {
            // A window of its own, so that closing it leaves the shared one usable for the tests
            // that follow.
            Main closing;
            closing.show();
            closing.auto_update();
            QVERIFY(closing.update_check_running());
            QVERIFY(closing.close());
            // No events are handled between the two lines, so close() itself must end the running
            // check.
            QVERIFY(!closing.update_check_running());
            closing.auto_update();
            closing.manual_update();
            QVERIFY(!closing.update_check_running());
            // Lets anything already queued arrive while the closed window still exists; the second
            // call, after the block, does the same once it is destroyed.
            QCoreApplication::processEvents();
        }
        QCoreApplication::processEvents();
        QVERIFY2(boxes.boxes().isEmpty(), qPrintable(boxes.summary()));
        // Closing may end the check before its request gets to the server, so none or one is
        // right. A second would come from a check started after closing.
        QVERIFY(server->requests().size() <= 1);
    }

    void settings_page_shows_identity()
    {
        // page_settings builds a new page on each call, and without a parent widget the test has
        // to delete it.
        const std::unique_ptr<QWidget> page(window->page_settings());
        auto *layout = qobject_cast<QVBoxLayout *>(page->layout());
        QVERIFY(layout);
#ifdef TARVELO_POSTGRESQL
        // The shared data section stands between the settings card and the
        // stretch.
        QCOMPARE(layout->count(), 4);
        // The layout holds the header at 0, the settings card at 1, the shared data card at 2 and
        // the stretch at 3. In a build without PostgreSQL the stretch moves up to 2.
        auto *shared = qobject_cast<QFrame *>(layout->itemAt(2)->widget());
        QVERIFY(shared);
        QCOMPARE(shared->objectName(), QStringLiteral("card"));
        QCOMPARE(shared->findChildren<QLabel *>().value(0)->text(), QStringLiteral("Paylaşımlı Veri (PostgreSQL)"));
        QStringList shared_buttons;
        for (const QPushButton *button : shared->findChildren<QPushButton *>())
            shared_buttons.append(button->text());
        QCOMPARE(shared_buttons,
                 (QStringList{"Bağlantıyı Sına", "Bağlan", "Yerel Dosyaya Dön", "Verileri Sunucuya Aktar",
                              "Sunucudan Yedek Al"}));
        const int stretch_at = 3;
#else
        QCOMPARE(layout->count(), 3);
        const int stretch_at = 2;
#endif
        auto *header = qobject_cast<QFrame *>(layout->itemAt(0)->widget());
        QVERIFY(header);
        QCOMPARE(header->objectName(), QStringLiteral("top"));
        const QList<QLabel *> header_labels = header->findChildren<QLabel *>();
        // Must come before the labels are read by index, as a shorter list would make the access
        // below invalid.
        QVERIFY(header_labels.size() >= 2);
        QCOMPARE(header_labels[0]->text(), QStringLiteral("Ayarlar"));
        QVERIFY(!header_labels[1]->text().isEmpty());
        QVERIFY(!header_labels[1]->text().contains(u'\n'));
        // spacerItem gives null for a layout entry that is a widget, so this fails if another
        // section is added before the stretch.
        QVERIFY(layout->itemAt(stretch_at)->spacerItem());

        auto *settings = qobject_cast<QFrame *>(layout->itemAt(1)->widget());
        QVERIFY(settings);
        QCOMPARE(settings->objectName(), QStringLiteral("card"));
        auto *lines = qobject_cast<QVBoxLayout *>(settings->layout());
        QVERIFY(lines);
        // The labels in the order they stand in the card. The values come from the program's
        // constants and the scratch folder, so only the wording and the order are fixed here.
        const QStringList expected = {
            "Firma: Brelvok",
            "Ürün: Tarvelo",
            "Sürüm: " + VERSION_LABEL,
            "Güncelleme URL: " + UPDATE_URL,
            "Veri Klasörü: " + scratch->data_dir(),
        };
        // One line for each label, and one for the button that ends the card.
        QCOMPARE(lines->count(), expected.size() + 1);
        for (int i = 0; i < expected.size(); ++i) {
            auto *label = qobject_cast<QLabel *>(lines->itemAt(i)->widget());
            QVERIFY(label);
            QCOMPARE(label->text(), expected[i]);
            // Plain text keeps a path or an address that contains markup characters from being
            // read as rich text.
            QCOMPARE(label->textFormat(), Qt::PlainText);
        }
        auto *check = qobject_cast<QPushButton *>(lines->itemAt(expected.size())->widget());
        QVERIFY(check);
        QCOMPARE(check->text(), QStringLiteral("Güncellemeyi Şimdi Kontrol Et"));
    }

    void settings_button_checks_on_request()
    {
        const std::unique_ptr<QWidget> page(window->page_settings());
        // Takes the first push button on the page, which must be the one that starts the check; a
        // button placed before it would break this test.
        auto *check = page->findChild<QPushButton *>();
        QVERIFY(check);
        serve_feed(answer(200, R"({"latest_version":"1.0.0"})"));
        const auto box = close_next_message_box();
        check->click();
        wait_for_the_check();

        QVERIFY(box->seen);
        QCOMPARE(box->text, QStringLiteral("Program güncel."));
        QCOMPARE(server->requests().size(), 1);
    }
};

// QTEST_MAIN sets up the application object that the widgets need. The moc output is included
// below because the class with Q_OBJECT is declared in a source file and not in a header.
QTEST_MAIN(UpdatePromptsTest)
#include "test_update_prompts.moc"
