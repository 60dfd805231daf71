#include "update/update_prompts.h"

#include "core/display_text.h"
#include "core/identity.h"
#include "update/update_check.h"
#include "window/main_window.h"
#include "window/messages.h"

#include <QDesktopServices>
#include <QMessageBox>
#include <QStringList>
#include <QTextBoundaryFinder>

#include <utility>

namespace {

UrlOpener &url_opener()
{
    static UrlOpener opener;
    return opener;
}

void open_in_browser(const QUrl &address)
{
    if (url_opener())
        url_opener()(address);
    else
        QDesktopServices::openUrl(address); // whether a browser started goes unreported
}

// The answer to a check the user asked for: the prompt, "Program güncel."
// or the one warning, whatever the failure.
void answer_request(Main &window, const UpdateCheck &check)
{
    if (!check.ok()) {
        // The text as always; the detail line says why.
        QMessageBox box(QMessageBox::Warning, QStringLiteral("Güncelleme"),
                        QStringLiteral("Güncelleme sunucusuna bağlanılamadı."), QMessageBox::Ok, &window);
        box.setInformativeText(QStringLiteral("Neden: ") + update_failure_reason(check));
        box.exec();
        return;
    }
    if (check.info->has)
        window.show_update(*check.info);
    else
        QMessageBox::information(&window, QStringLiteral("Güncelleme"), QStringLiteral("Program güncel."));
}

bool is_line_break(QStringView character)
{
    return character == u"\n" || character == u"\r\n" || character == u"\r" || character == u"\u2028"
        || character == u"\u2029";
}

// A run this long without a place to break the line gets one: a zero-width
// space. Without it a message box grows as wide as the longest word.
constexpr int max_unbroken_run = 40;

// Lets every long run of characters without a break opportunity (an endless
// word from a hostile feed) wrap like text does. Other text is unchanged.
QString wrappable(const QString &text)
{
    QTextBoundaryFinder characters(QTextBoundaryFinder::Grapheme, text);
    QTextBoundaryFinder breaks(QTextBoundaryFinder::Line, text);
    QString result;
    int run = 0;
    for (qsizetype start = 0, end = characters.toNextBoundary(); end > 0;
         start = end, end = characters.toNextBoundary()) {
        result += QStringView(text).sliced(start, end - start);
        breaks.setPosition(end);
        run = breaks.isAtBoundary() ? 0 : run + 1;
        if (run == max_unbroken_run) {
            result += u'\u200B';
            run = 0;
        }
    }
    return result;
}

} // namespace

QString cut_for_prompt(const QString &text, int max_characters, int max_lines)
{
    QTextBoundaryFinder characters(QTextBoundaryFinder::Grapheme, text);
    int count = 0;
    int lines = 1;
    for (qsizetype start = 0, end = characters.toNextBoundary(); end > 0;
         start = end, end = characters.toNextBoundary()) {
        if (is_line_break(QStringView(text).sliced(start, end - start)) && ++lines > max_lines)
            return text.left(start) + u'…';
        if (++count > max_characters)
            return text.left(start) + u'…';
    }
    return text;
}

std::optional<QUrl> browser_url(const Json &url)
{
    if (!url.is_string() || url.as_string().empty())
        return std::nullopt;
    const QUrl address(QString::fromStdString(url.as_string()));
    const QString scheme = address.scheme(); // QUrl keeps schemes in lower case
    if (!address.isValid() || address.host().isEmpty())
        return std::nullopt;
    if (scheme != QLatin1String("https") && scheme != QLatin1String("http"))
        return std::nullopt;
    return address;
}

void set_url_opener(UrlOpener opener) { url_opener() = std::move(opener); }

void Main::auto_update()
{
    if (closing || update_running != UpdateCheckRun::None)
        return;
    update_asked_meanwhile = false;
    update_running = UpdateCheckRun::Silent;
    start_update_check();
}

void Main::manual_update()
{
    if (closing)
        return;
    // Clicks on "Güncellemeyi Şimdi Kontrol Et" while the silent check runs
    // get its result as their answer, once.
    if (update_running == UpdateCheckRun::Silent) {
        if (!std::exchange(update_asked_meanwhile, true))
            Q_EMIT update_check_busy(true);
        return;
    }
    // A click while a check on request runs is answered by that check.
    if (update_running == UpdateCheckRun::OnRequest)
        return;
    update_running = UpdateCheckRun::OnRequest;
    Q_EMIT update_check_busy(true);
    start_update_check();
}

void Main::start_update_check()
{
    if (!update_task) {
        update_task = new UpdateCheckTask(this);
        connect(update_task, &UpdateCheckTask::finished, this, &Main::update_checked);
    }
    update_task->start(window_update_feed());
}

void Main::update_checked(const UpdateCheck &check)
{
    const bool asked = std::exchange(update_running, UpdateCheckRun::None) == UpdateCheckRun::OnRequest
        || std::exchange(update_asked_meanwhile, false);
    if (asked)
        Q_EMIT update_check_busy(false);
    if (closing)
        return;
    if (asked)
        answer_request(*this, check);
    else if (check.ok() && check.info->has)
        show_update(*check.info);
}

// Once the window is closed no check starts, and a running one is ended
// (its thread joined) rather than answered: nothing keeps the program alive
// after its window.
void Main::stop_update_checks()
{
    closing = true;
    if (update_task)
        update_task->stop();
    if (std::exchange(update_running, UpdateCheckRun::None) != UpdateCheckRun::None)
        update_asked_meanwhile = false;
}

// Feed values are shown as the tables show them: a text unchanged, a number
// in its shortest decimal form, true, false, null, a list or an object as
// compact JSON; each cut, and an endless word made to wrap, where it would
// make the prompt grow past the screen.
void Main::show_update(const UpdateInfo &u)
{
    Question question;
    question.title = QStringLiteral("Güncelleme Mevcut");
    question.icon = QMessageBox::NoIcon;
    // The message comes from the network: never rich text.
    question.format = Qt::PlainText;
    question.text =
        QStringList{
            QStringLiteral("Güncelleme var!"),
            QString(),
            QStringLiteral("Mevcut sürüm: ") + VERSION,
            wrappable(QStringLiteral("Yeni sürüm: ")
                      + cut_for_prompt(display_text(u.latest), max_version_characters, 1)),
            QString(),
            wrappable(cut_for_prompt(display_text(u.msg), max_message_characters, max_message_lines)),
        }
            .join(u'\n');
    question.buttons = {{QStringLiteral("Şimdi İndir"), QMessageBox::AcceptRole},
                        {QStringLiteral("Sonra"), QMessageBox::RejectRole}};
    question.escape_button = 1;
    if (ask(this, question) != std::size_t{0})
        return;
    if (const std::optional<QUrl> address = browser_url(u.url))
        open_in_browser(*address);
}
