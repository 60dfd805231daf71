#include "reports/export.h"
#include "reports/pdf_report.h"
#include "window/main_window.h"
#include "window/messages.h"

#include <QCloseEvent>
#include <QHBoxLayout>
#include <QPointer>
#include <QPushButton>
#include <QTextEdit>
#include <QVBoxLayout>

#include <utility>

namespace {

// The outline, one line each, every line ended by a line feed.
QString outline(const QStringList &lines)
{
    QString text;
    for (const QString &line : lines)
        text += line + QLatin1Char('\n');
    return text;
}

// Drafts are not stored: closing the window after typing in one asks first.
// One guard watches every draft editor of the window.
class DraftCloseGuard : public QObject {
public:
    explicit DraftCloseGuard(Main &main) : QObject(&main), main_(main)
    {
        setObjectName(name);
        main.installEventFilter(this);
    }

    static DraftCloseGuard &of(Main &main)
    {
        // Found by its name: the class has no meta-object of its own.
        if (QObject *guard = main.findChild<QObject *>(name, Qt::FindDirectChildrenOnly))
            return *static_cast<DraftCloseGuard *>(guard);
        return *new DraftCloseGuard(main);
    }

    void watch(QTextEdit *editor) { editors_.append(editor); }

protected:
    bool eventFilter(QObject *watched, QEvent *event) override
    {
        if (watched != &main_ || event->type() != QEvent::Close || !typed_in())
            return false;
        if (confirm(&main_, QStringLiteral("Taslaklar Kaydedilmedi"),
                    QStringLiteral("Taslaklarda yaptığınız değişiklikler kaydedilmez. Yine de kapatılsın mı?"),
                    QStringLiteral("Kapat"), QStringLiteral("Vazgeç")))
            return false;
        event->ignore();
        return true;
    }

private:
    static constexpr QLatin1StringView name{"draftCloseGuard"};

    bool typed_in() const
    {
        for (const QPointer<QTextEdit> &editor : editors_)
            if (editor && editor->document()->isModified())
                return true;
        return false;
    }

    Main &main_;
    QList<QPointer<QTextEdit>> editors_;
};

// The draft as a PDF: A4, the company name, the page's title and the date as
// every report starts, then the draft's text line by line.
void print_draft(Main &main, const QString &title, const QTextEdit *editor, const QString &file_name)
{
    PdfReport report;
    report.title = title;
    report.company = report_company_name(main.d);
    export_text_pdf(&main, std::move(report), editor->toPlainText(), file_name);
}

QWidget *draft_page(Main &main, const QString &title, const QString &sub, const QString &text, const QString &file_name)
{
    auto [page, layout] = main.base(title, sub);
    auto *editor = new QTextEdit;
    editor->setPlainText(text);
    layout->addWidget(editor);
    DraftCloseGuard::of(main).watch(editor);

    auto *row = new QHBoxLayout;
    row->addStretch();
    auto *print = new QPushButton(QStringLiteral("PDF Çıktı"));
    row->addWidget(print);
    layout->addLayout(row);
    QObject::connect(print, &QPushButton::clicked, &main,
                     [&main, title, editor, file_name] { print_draft(main, title, editor, file_name); });
    return page;
}

} // namespace

QWidget *Main::page_spec()
{
    return draft_page(*this, QStringLiteral("Teknik Şartname"), QStringLiteral("Şartname taslağı."),
                      outline({QStringLiteral("TEKNİK ŞARTNAME TASLAĞI"), QString(), QStringLiteral("1. İşin Kapsamı"),
                               QStringLiteral("2. Malzemeler"), QStringLiteral("3. Uygulama Esasları"),
                               QStringLiteral("4. Kalite Kontrol")}),
                      QStringLiteral("teknik_sartname.pdf"));
}

QWidget *Main::page_contract()
{
    return draft_page(
        *this, QStringLiteral("Sözleşmeler"), QStringLiteral("Sözleşme taslakları."),
        outline({QStringLiteral("SÖZLEŞME TASLAĞI"), QString(), QStringLiteral("Taraflar:"),
                 QStringLiteral("İşin Konusu:"), QStringLiteral("İş Bedeli:"), QStringLiteral("Ödeme Planı:")}),
        QStringLiteral("sozlesme.pdf"));
}
