/*
 * Fills a combo box from the project register and keeps it in step with the window's project
 * filter. The window holds the choice: a pick goes to it through take_choice, and show_choice
 * selects whatever entry its filter names. The entries come from a list model that stores
 * positions and labels, and fill replaces them whenever the document or the projects change. The
 * box's signals are blocked while code changes it, so that its listeners hear of the user's picks
 * and not of a refresh.
 */
#include "window/project_chooser.h"

#include "core/projects.h"
#include "core/record_document.h"
#include "window/main_window.h"

#include <QAbstractListModel>
#include <QComboBox>
#include <QHBoxLayout>
#include <QLabel>
#include <QListView>
#include <QSignalBlocker>

#include <algorithm>
#include <optional>
#include <utility>
#include <vector>

namespace {

// What an entry stands for: its kind, and for a project its register position.
constexpr int KIND_ROLE = Qt::UserRole;
// The position holds until the register changes; the window's filter names its project by id,
// which show_choice turns back into a position.
constexpr int POSITION_ROLE = Qt::UserRole + 1;

const char box_style[] = "QComboBox{background:#111827;border:1px solid #334155;border-radius:10px;"
                         "padding:6px 9px;color:#f8fafc}"
                         "QComboBox QAbstractItemView{background:#111827;color:#e5e7eb;border:1px solid #334155;"
                         "selection-background-color:#f97316;selection-color:white}";

int kind_number(ProjectFilter::Kind kind) { return static_cast<int>(kind); }

} // namespace

// The chooser's entries: "Tüm projeler", the register's projects by their
// labels, "Projesiz kayıtlar". A plain list, so that a register of thousands
// of projects costs a label each and no item objects.
class ProjectChoices : public QAbstractListModel {
public:
    using QAbstractListModel::QAbstractListModel;

    void show_register(const std::vector<std::pair<std::size_t, QString>> &projects)
    {
        // A reset makes the box drop its current index, so fill has to select the entry again
        // afterwards.
        beginResetModel();
        projects_ = projects;
        endResetModel();
    }

    int rowCount(const QModelIndex &parent = {}) const override
    {
        // The two fixed entries are counted even when the register is empty: 3 projects give 5
        // rows, with row 0 for all, rows 1 to 3 for the projects and row 4 for the records without
        // one.
        return parent.isValid() ? 0 : static_cast<int>(projects_.size()) + 2;
    }

    QVariant data(const QModelIndex &index, int role) const override
    {
        if (!index.isValid() || index.row() >= rowCount())
            return {};
        const int row = index.row();
        if (row == 0 || row == rowCount() - 1) {
            const bool all = row == 0;
            if (role == Qt::DisplayRole || role == Qt::EditRole)
                return all ? QStringLiteral("Tüm projeler") : QStringLiteral("Projesiz kayıtlar");
            if (role == KIND_ROLE)
                return kind_number(all ? ProjectFilter::Kind::All : ProjectFilter::Kind::Projectless);
            return {};
        }
        // One less than the row, as row 0 is a fixed entry; both ends were answered above, so the
        // index stays within the list.
        const auto &[position, label] = projects_[static_cast<std::size_t>(row - 1)];
        switch (role) {
        case Qt::DisplayRole:
        case Qt::EditRole:
        case Qt::ToolTipRole:
            return label;
        case KIND_ROLE:
            return kind_number(ProjectFilter::Kind::Project);
        case POSITION_ROLE:
            return static_cast<qulonglong>(position);
        default:
            return {};
        }
    }

    // The row of the project at `position` of the register; none when it is
    // no project record.
    std::optional<int> row_of(std::size_t position) const
    {
        // The binary search needs ascending positions. With positions 0, 2 and 5, a search for 2
        // stops at index 1 and gives row 2, while a search for 1 stops at the same entry, whose
        // position differs, and gives none.
        const auto found = std::lower_bound(projects_.begin(), projects_.end(), position,
                                            [](const auto &entry, std::size_t wanted) { return entry.first < wanted; });
        if (found == projects_.end() || found->first != position)
            return std::nullopt;
        return static_cast<int>(found - projects_.begin()) + 1;
    }

private:
    // Positions ascending, as project_labels gives them.
    std::vector<std::pair<std::size_t, QString>> projects_;
};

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
    choices_ = new ProjectChoices(this);
    // The box doesn't own a model set this way; the chooser does, as its parent.
    box_->setModel(choices_);
    // Every entry is one line: the list measures one, not each.
    if (auto *list = qobject_cast<QListView *>(box_->view()))
        list->setUniformItemSizes(true);
    label->setBuddy(box_);
    layout->addWidget(label);
    layout->addWidget(box_, 1);
    fill();

    // `activated` comes from the user's picks alone, so that setCurrentIndex in show_choice never
    // leads back into take_choice.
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
    {
        // Ends with the inner block, before show_choice puts its own blocker on the box.
        const QSignalBlocker quiet(box_);
        choices_->show_register(main_.project_list());
    }
    show_choice();
}

void ProjectChooser::show_choice()
{
    // Row 0, all projects, is also what remains when the filter's project is no longer in the
    // register or has no entry in the list.
    const ProjectFilter &filter = main_.project_filter();
    int index = 0;
    if (filter.kind == ProjectFilter::Kind::Projectless) {
        index = box_->count() - 1;
    } else if (filter.kind == ProjectFilter::Kind::Project) {
        if (const std::optional<std::size_t> position = main_.project_position(filter.id))
            index = choices_->row_of(*position).value_or(0);
    }
    const QSignalBlocker quiet(box_);
    box_->setCurrentIndex(index);
    // The box may cut a long name, so the tooltip gives it in full.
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
        // The entry's position is still the register's, because fill runs on each change of the
        // projects.
        chosen = main_.choose_project(static_cast<std::size_t>(box_->itemData(index, POSITION_ROLE).toULongLong()));
        break;
    }
    // A choice that could not be kept leaves the one before on screen.
    if (!chosen)
        show_choice();
}
