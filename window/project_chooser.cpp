#include "window/project_chooser.h"

#include "core/projects.h"
#include "core/record_document.h"
#include "window/main_window.h"

#include <QComboBox>
#include <QHBoxLayout>
#include <QLabel>
#include <QSignalBlocker>

namespace {

// What an entry stands for: its kind, and for a project its register position.
constexpr int KIND_ROLE = Qt::UserRole;
constexpr int POSITION_ROLE = Qt::UserRole + 1;

const char box_style[] = "QComboBox{background:#111827;border:1px solid #334155;border-radius:10px;"
                         "padding:6px 9px;color:#f8fafc}"
                         "QComboBox QAbstractItemView{background:#111827;color:#e5e7eb;border:1px solid #334155;"
                         "selection-background-color:#f97316;selection-color:white}";

int kind_number(ProjectFilter::Kind kind) { return static_cast<int>(kind); }

} // namespace

ProjectChooser::ProjectChooser(Main &main, QWidget *parent) : QWidget(parent), main_(main)
{
    setObjectName(QStringLiteral("projectChooser"));
    auto *layout = new QHBoxLayout(this);
    layout->setContentsMargins(0, 0, 0, 0);
    auto *label = new QLabel(QStringLiteral("Proje:"));
    label->setStyleSheet(QStringLiteral("color:#94a3b8;font-size:12px"));
    box_ = new QComboBox;
    box_->setObjectName(QStringLiteral("projectBox"));
    box_->setStyleSheet(QString::fromLatin1(box_style));
    // A long project name is cut, not the sidebar widened.
    box_->setSizeAdjustPolicy(QComboBox::AdjustToMinimumContentsLengthWithIcon);
    box_->setMinimumContentsLength(8);
    label->setBuddy(box_);
    layout->addWidget(label);
    layout->addWidget(box_, 1);
    fill();

    connect(box_, &QComboBox::activated, this, &ProjectChooser::take_choice);
    connect(&main_, &Main::project_filter_changed, this, &ProjectChooser::show_choice);
    connect(&main_, &Main::document_replaced, this, &ProjectChooser::fill);
    connect(&main_, &Main::records_changed, this, [this](const QString &key) {
        if (key == QLatin1String("projects"))
            fill();
    });
}

void ProjectChooser::fill()
{
    const QSignalBlocker quiet(box_);
    box_->clear();
    box_->addItem(QStringLiteral("Tüm projeler"), kind_number(ProjectFilter::Kind::All));
    const Json *projects = main_.d.find("projects");
    for (std::size_t position : record_positions(projects)) {
        const QString label = project_label(*projects, position);
        box_->addItem(label, kind_number(ProjectFilter::Kind::Project));
        const int index = box_->count() - 1;
        box_->setItemData(index, static_cast<qulonglong>(position), POSITION_ROLE);
        box_->setItemData(index, label, Qt::ToolTipRole);
    }
    box_->addItem(QStringLiteral("Projesiz kayıtlar"), kind_number(ProjectFilter::Kind::Projectless));
    show_choice();
}

void ProjectChooser::show_choice()
{
    const ProjectFilter &filter = main_.project_filter();
    int index = 0;
    if (filter.kind == ProjectFilter::Kind::Projectless) {
        index = box_->count() - 1;
    } else if (filter.kind == ProjectFilter::Kind::Project) {
        if (const std::optional<std::size_t> position = main_.project_position(filter.id)) {
            const int found = box_->findData(static_cast<qulonglong>(*position), POSITION_ROLE);
            index = found < 0 ? 0 : found;
        }
    }
    const QSignalBlocker quiet(box_);
    box_->setCurrentIndex(index);
    box_->setToolTip(box_->itemText(index));
}

void ProjectChooser::take_choice(int index)
{
    const auto kind = static_cast<ProjectFilter::Kind>(box_->itemData(index, KIND_ROLE).toInt());
    bool chosen = false;
    switch (kind) {
    case ProjectFilter::Kind::All:
        chosen = main_.choose_project_filter(ProjectFilter::all());
        break;
    case ProjectFilter::Kind::Projectless:
        chosen = main_.choose_project_filter(ProjectFilter::projectless());
        break;
    case ProjectFilter::Kind::Project:
        chosen = main_.choose_project(static_cast<std::size_t>(box_->itemData(index, POSITION_ROLE).toULongLong()));
        break;
    }
    // A choice that could not be kept leaves the one before on screen.
    if (!chosen)
        show_choice();
}
