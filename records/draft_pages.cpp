#include "window/main_window.h"

#include <QTextEdit>
#include <QVBoxLayout>

namespace {

// The outline, one line each, every line ended by a line feed.
QString outline(const QStringList &lines)
{
    QString text;
    for (const QString &line : lines)
        text += line + QLatin1Char('\n');
    return text;
}

QWidget *draft_page(std::pair<QWidget *, QVBoxLayout *> frame, const QString &text)
{
    auto *editor = new QTextEdit;
    editor->setPlainText(text);
    frame.second->addWidget(editor);
    return frame.first;
}

} // namespace

QWidget *Main::page_spec()
{
    return draft_page(base(QStringLiteral("Teknik Şartname"), QStringLiteral("Şartname taslağı.")),
                      outline({QStringLiteral("TEKNİK ŞARTNAME TASLAĞI"), QString(),
                               QStringLiteral("1. İşin Kapsamı"), QStringLiteral("2. Malzemeler"),
                               QStringLiteral("3. Uygulama Esasları"), QStringLiteral("4. Kalite Kontrol")}));
}

QWidget *Main::page_contract()
{
    return draft_page(base(QStringLiteral("Sözleşmeler"), QStringLiteral("Sözleşme taslakları.")),
                      outline({QStringLiteral("SÖZLEŞME TASLAĞI"), QString(), QStringLiteral("Taraflar:"),
                               QStringLiteral("İşin Konusu:"), QStringLiteral("İş Bedeli:"),
                               QStringLiteral("Ödeme Planı:")}));
}
