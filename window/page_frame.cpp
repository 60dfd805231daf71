/*
 * Builds the widgets that the window's pages are put together from: a page with its header strip,
 * tables and small cards of three labels. Each comes without a parent, so it belongs to the caller
 * until a layout or a parent takes it. Both forms of table, the one with its own items and the one
 * over a model, go through the same set-up and so look alike.
 */
#include "core/identity.h"
#include "window/main_window.h"

#include <QFrame>
#include <QHBoxLayout>
#include <QHeaderView>
#include <QLabel>
#include <QTableWidget>
#include <QVBoxLayout>

std::pair<QWidget *, QVBoxLayout *> Main::base(const QString &title, const QString &sub)
{
    auto *page = new QWidget;
    auto *layout = new QVBoxLayout(page);
    layout->setContentsMargins(24, 24, 24, 24);
    layout->setSpacing(18);

    auto *top = new QFrame;
    top->setObjectName(QStringLiteral("top"));
    auto *header = new QHBoxLayout(top);
    header->setContentsMargins(18, 14, 18, 14);

    auto *titles = new QVBoxLayout;
    auto *title_label = new QLabel(title);
    title_label->setStyleSheet(QStringLiteral("font-size:25px;font-weight:900;color:white"));
    auto *sub_label = new QLabel(sub);
    sub_label->setStyleSheet(QStringLiteral("color:#94a3b8"));
    titles->addWidget(title_label);
    titles->addWidget(sub_label);

    auto *version = new QLabel(VERSION_LABEL);
    version->setAlignment(Qt::AlignRight);
    version->setStyleSheet(QStringLiteral("color:#cbd5e1;font-size:12px"));

    header->addLayout(titles);
    header->addStretch();
    header->addWidget(version);
    layout->addWidget(top);
    // The layout holds just the header strip so far: what the caller adds lands below it. The
    // layout belongs to the page and goes with it.
    return {page, layout};
}

namespace {

// Columns that share the whole width, no row numbers.
void set_up_record_table(QTableView *view)
{
    view->horizontalHeader()->setSectionResizeMode(QHeaderView::Stretch);
    view->verticalHeader()->hide();
}

} // namespace

QTableWidget *Main::table(const QStringList &heads)
{
    // The columns must exist before the labels are set, since labels beyond the column count are
    // dropped.
    auto *widget = new QTableWidget(0, static_cast<int>(heads.size()));
    widget->setHorizontalHeaderLabels(heads);
    set_up_record_table(widget);
    return widget;
}

QTableView *Main::table(QAbstractItemModel *model)
{
    auto *view = new QTableView;
    // The view doesn't take ownership of the model, which must be kept alive elsewhere.
    view->setModel(model);
    set_up_record_table(view);
    return view;
}

QFrame *Main::card(const QString &title, const QString &val, const QString &note)
{
    auto *frame = new QFrame;
    frame->setObjectName(QStringLiteral("card"));
    auto *layout = new QVBoxLayout(frame);
    layout->setContentsMargins(18, 16, 18, 16);
    // Pointers to the parameters, which outlive the loop, so that no string is copied into the
    // array.
    const std::pair<const QString *, const char *> labels[] = {
        {&title, "color:#94a3b8"},
        {&val, "font-size:28px;font-weight:900;color:white"},
        {&note, "color:#64748b"},
    };
    for (const auto &[text, style] : labels) {
        auto *label = new QLabel(*text);
        label->setStyleSheet(QString::fromLatin1(style));
        layout->addWidget(label);
    }
    return frame;
}
