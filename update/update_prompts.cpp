#include "update/update_prompts.h"

#include "core/display_text.h"
#include "core/identity.h"
#include "update/update_check.h"
#include "window/main_window.h"

#include <QDesktopServices>
#include <QMessageBox>
#include <QPushButton>
#include <QStringList>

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

// Marks a check as running for as long as it lives.
class RunningCheck {
public:
    explicit RunningCheck(bool &flag) : flag_(flag) { flag_ = true; }
    ~RunningCheck() { flag_ = false; }
    RunningCheck(const RunningCheck &) = delete;
    RunningCheck &operator=(const RunningCheck &) = delete;

private:
    bool &flag_;
};

} // namespace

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

void set_url_opener(UrlOpener opener)
{
    url_opener() = std::move(opener);
}

void Main::auto_update()
{
    if (update_running)
        return;
    UpdateCheck check;
    {
        RunningCheck running(update_running);
        check = check_update(window_update_feed());
    }
    if (check.ok() && check.info->has)
        show_update(*check.info);
}

void Main::manual_update()
{
    // A click while a check runs (the window stays responsive) is ignored:
    // the running check answers the user.
    if (update_running)
        return;
    UpdateCheck check;
    {
        RunningCheck running(update_running);
        check = check_update(window_update_feed());
    }
    if (!check.ok()) {
        QMessageBox::warning(this, QStringLiteral("Güncelleme"),
                             QStringLiteral("Güncelleme sunucusuna bağlanılamadı."));
        return;
    }
    if (check.info->has)
        show_update(*check.info);
    else
        QMessageBox::information(this, QStringLiteral("Güncelleme"), QStringLiteral("Program güncel."));
}

// Feed values are shown as the tables show them: a text unchanged, a number
// in its shortest decimal form, true, false, null, a list or an object as
// compact JSON.
void Main::show_update(const UpdateInfo &u)
{
    QMessageBox box(this);
    box.setWindowTitle(QStringLiteral("Güncelleme Mevcut"));
    box.setIcon(QMessageBox::NoIcon);
    // The message comes from the network: never rich text.
    box.setTextFormat(Qt::PlainText);
    box.setText(QStringList{
        QStringLiteral("Güncelleme var!"),
        QString(),
        QStringLiteral("Mevcut sürüm: ") + VERSION,
        QStringLiteral("Yeni sürüm: ") + display_text(u.latest),
        QString(),
        display_text(u.msg),
    }.join(u'\n'));
    QPushButton *download = box.addButton(QStringLiteral("Şimdi İndir"), QMessageBox::AcceptRole);
    QPushButton *later = box.addButton(QStringLiteral("Sonra"), QMessageBox::RejectRole);
    box.setEscapeButton(later);
    box.exec();

    if (box.clickedButton() != download)
        return;
    if (const std::optional<QUrl> address = browser_url(u.url))
        open_in_browser(*address);
}
