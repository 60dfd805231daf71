#include "core/identity.h"
#include "core/numbers.h"
#include "core/projects.h"
#include "core/record_document.h"
#include "window/main_window.h"
#include "window/project_rows.h"

#include <QEvent>
#include <QFrame>
#include <QGridLayout>
#include <QLabel>
#include <QProgressBar>
#include <QUrl>
#include <QVBoxLayout>

#include <iterator>
#include <string_view>

namespace {

// The number of entries of a collection, 0 when it is missing or no list.
std::size_t entry_count(const Json &document, std::string_view key)
{
    const Json *collection = document.find(key);
    return collection && collection->is_array() ? collection->items().size() : 0;
}

struct CountCard {
    const char *key;
    const char *title;
    const char *note;
};

const CountCard count_cards[] = {
    {"projects", "Aktif Projeler", "Kayıtlı proje"},
    {"metraj", "Metraj Kalemi", "Keşif satırı"},
    {"daily", "Günlük Rapor", "Şantiye kayıtları"},
    {"dxf", "DXF Kayıt", "Layer sonucu"},
};

QFrame *feature_card()
{
    auto *frame = new QFrame;
    frame->setObjectName(QStringLiteral("card"));
    auto *layout = new QVBoxLayout(frame);
    layout->setContentsMargins(20, 18, 20, 18);
    layout->addWidget(new QLabel(QStringLiteral("V3 Özellikleri")));
    auto *lines = new QLabel(QStringLiteral("• %1 güncelleme kontrolü\n• Proje / metraj / hakediş / DXF modülleri")
                                 .arg(QUrl(UPDATE_URL).host()));
    lines->setWordWrap(false);
    lines->setStyleSheet(QStringLiteral("color:#cbd5e1;font-size:14px"));
    layout->addWidget(lines);
    return frame;
}

QLabel *label_with(const QString &text, const char *style, const char *object_name = nullptr)
{
    auto *label = new QLabel(text);
    label->setStyleSheet(QString::fromLatin1(style));
    if (object_name)
        label->setObjectName(QString::fromLatin1(object_name));
    label->setTextFormat(Qt::PlainText);
    return label;
}

const char *const caption_style = "color:#94a3b8";
const char *const value_style = "color:#e5e7eb";

// A project's "İlerleme %" as a bar, or "—" when the typed text is no
// number from 0 to 100. The bar shows the number as typed.
QWidget *progress_widget(const Json &project)
{
    const ProjectProgress progress = progress_of(project);
    if (!progress.value)
        return label_with(progress.text, value_style, "projectProgress");
    auto *bar = new QProgressBar;
    bar->setObjectName(QStringLiteral("projectProgress"));
    bar->setRange(0, ProjectProgress::PROGRESS_MAXIMUM);
    bar->setValue(*progress.value);
    bar->setFormat(progress.text);
    bar->setStyleSheet(QStringLiteral("QProgressBar{background:#111827;border:1px solid #334155;border-radius:6px;"
                                      "color:#f8fafc;text-align:center;min-height:18px}"
                                      "QProgressBar::chunk{background:#f97316;border-radius:5px}"));
    return bar;
}

QString text_member(const Json &record, std::string_view key)
{
    const Json *value = record.find(key);
    return value && value->is_string() ? QString::fromStdString(value->as_string()) : QString();
}

// "04.12.2026 — Kalıp döküldü": the date and the work of a daily record.
QString daily_line(const Json &record)
{
    QStringList parts;
    for (std::string_view key : {std::string_view("Tarih"), std::string_view("Yapılan İş")})
        if (QString text = text_member(record, key); !text.trimmed().isEmpty())
            parts.append(text);
    return parts.isEmpty() ? QStringLiteral("—") : parts.join(QStringLiteral(" — "));
}

// The home page's parts that follow the document and the chosen project:
// the cards' counts, one row per project while every project is shown, and
// the chosen project's summary otherwise.
class HomeView : public QObject {
public:
    HomeView(Main &main, QWidget *page, QList<QFrame *> cards, QList<QLabel *> values, QFrame *projects)
        : QObject(page), main_(main), page_(page), cards_(std::move(cards)), values_(std::move(values)),
          projects_(projects), projects_layout_(new QVBoxLayout(projects)),
          rows_title_(label_with(QStringLiteral("Projelerin İlerlemesi"), value_style)),
          rows_(new ProjectRowsModel([&main]() -> const Json * { return main.d.find("projects"); }, this)),
          rows_view_(new ProjectRowsView(rows_))
    {
        projects_layout_->setContentsMargins(20, 18, 20, 18);
        projects_layout_->addWidget(rows_title_);
        projects_layout_->addWidget(rows_view_);
        page->installEventFilter(this);
    }

    void refresh();
    // The register changed: its rows are read again on the next refresh.
    void forget_rows() { rows_current_ = false; }

protected:
    // The Hakediş page gives its totals only once it is built, after this
    // page: the page counts again each time it is shown.
    bool eventFilter(QObject *watched, QEvent *event) override
    {
        if (watched == page_ && event->type() == QEvent::Show)
            refresh();
        return QObject::eventFilter(watched, event);
    }

private:
    void show_counts(const ProjectFilter &filter, bool one_project);
    void show_project_rows();
    void show_project(std::size_t position, const ProjectFilter &filter);
    void clear_summary();

    Main &main_;
    QWidget *const page_;
    const QList<QFrame *> cards_;
    const QList<QLabel *> values_;
    QFrame *const projects_;
    QVBoxLayout *const projects_layout_;
    QLabel *const rows_title_;
    ProjectRowsModel *const rows_;
    ProjectRowsView *const rows_view_;
    QWidget *summary_ = nullptr;
    // Whether rows_ holds the register as it is.
    bool rows_current_ = false;
};

void HomeView::refresh()
{
    const ProjectFilter &filter = main_.project_filter();
    const std::optional<std::size_t> project = filter.kind == ProjectFilter::Kind::Project
                                                   ? main_.project_position(filter.id)
                                                   : std::nullopt;
    show_counts(filter, project.has_value());
    clear_summary();
    if (project)
        show_project(*project, filter);
    else
        show_project_rows();
}

// With every record shown the cards count every entry, as always; under a
// filter, the records it shows. The projects' card has nothing to count for
// one project.
void HomeView::show_counts(const ProjectFilter &filter, bool one_project)
{
    const ProjectIdSet &known = main_.known_project_id_set();
    for (int i = 0; i < values_.size(); ++i) {
        const std::string_view key = count_cards[i].key;
        std::size_t count = entry_count(main_.d, key);
        if (filter.kind != ProjectFilter::Kind::All && key != "projects")
            count = positions_shown_under(main_.d.find(key), filter, known).size();
        values_[i]->setText(QString::number(count));
        cards_[i]->setVisible(!(one_project && key == "projects"));
    }
}

void HomeView::clear_summary()
{
    delete summary_;
    summary_ = nullptr;
}

// One row per project of the register: its name and its progress.
void HomeView::show_project_rows()
{
    if (!rows_current_) {
        rows_->show_register(main_.project_list());
        rows_current_ = true;
    }
    const bool any = rows_->rowCount() > 0;
    projects_->setVisible(any);
    rows_title_->setVisible(any);
    rows_view_->setVisible(any);
}

// The chosen project: its name, its progress, the totals of its progress
// payments and the last line of its daily log.
void HomeView::show_project(std::size_t position, const ProjectFilter &filter)
{
    rows_->clear();
    rows_current_ = false;
    rows_title_->hide();
    rows_view_->hide();

    const Json &projects = *main_.d.find("projects");
    const ProjectIdSet &known = main_.known_project_id_set();
    projects_->setVisible(true);
    summary_ = new QWidget;
    auto *summary = new QVBoxLayout(summary_);
    summary->setContentsMargins(0, 0, 0, 0);
    summary->addWidget(
        label_with(project_label(projects, position), "font-size:18px;font-weight:800;color:white", "projectName"));
    auto *rows = new QGridLayout;
    rows->setHorizontalSpacing(14);
    rows->setColumnStretch(1, 1);
    rows->addWidget(label_with(QStringLiteral("İlerleme %"), caption_style), 0, 0);
    rows->addWidget(progress_widget(projects.items()[position]), 0, 1);

    const std::vector<std::size_t> payments = positions_shown_under(main_.d.find("hakedis"), filter, known);
    const QString totals = main_.payment_totals ? main_.payment_totals(main_.d, payments) : QString();
    rows->addWidget(label_with(QStringLiteral("Hakediş (%1 kayıt)").arg(payments.size()), caption_style), 1, 0);
    rows->addWidget(label_with(totals, value_style, "projectPayments"), 1, 1);

    const Json *daily = main_.d.find("daily");
    const std::vector<std::size_t> days = positions_shown_under(daily, filter, known);
    rows->addWidget(label_with(QStringLiteral("Son günlük kayıt"), caption_style), 2, 0);
    rows->addWidget(
        label_with(days.empty() ? QStringLiteral("—") : daily_line(daily->items()[days.back()]), value_style,
                   "projectLatestDaily"),
        2, 1);
    summary->addLayout(rows);
    projects_layout_->addWidget(summary_);
}

} // namespace

QWidget *Main::page_home()
{
    auto [page, layout] =
        base(QStringLiteral("Ana Sayfa"), QStringLiteral("Brelvok profesyonel şantiye yönetim platformu."));

    auto *cards = new QGridLayout;
    cards->setSpacing(14);
    QList<QFrame *> frames;
    QList<QLabel *> values;
    for (int i = 0; i < int(std::size(count_cards)); ++i) {
        const CountCard &counted = count_cards[i];
        QFrame *frame = card(QString::fromUtf8(counted.title), QStringLiteral("0"), QString::fromUtf8(counted.note));
        cards->addWidget(frame, 0, i);
        frames.append(frame);
        values.append(frame->findChildren<QLabel *>().at(1));
    }
    layout->addLayout(cards);

    auto *projects = new QFrame;
    projects->setObjectName(QStringLiteral("card"));
    layout->addWidget(projects);

    layout->addWidget(feature_card());
    layout->addStretch();

    // The counts follow every stored change and the chosen project.
    auto *view = new HomeView(*this, page, frames, values, projects);
    view->refresh();
    connect(this, &Main::records_changed, view, [view](const QString &key) {
        if (key == QLatin1String("projects"))
            view->forget_rows();
        view->refresh();
    });
    connect(this, &Main::project_filter_changed, view, &HomeView::refresh);
    connect(this, &Main::document_replaced, view, [view] {
        view->forget_rows();
        view->refresh();
    });
    connect(this, &Main::document_changed, view, [view] {
        view->forget_rows();
        view->refresh();
    });
    return page;
}
