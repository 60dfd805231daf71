/*
 * Asks which project the selected records belong to and prepares the answer as one collection
 * change, which is returned and not applied here. ask_project_assignment checks the positions,
 * runs the modal dialog through pick_project, makes sure the chosen project has an id, and
 * collects before and after copies of the records that differ. The id is written into the document
 * before the change is returned, so a caller that drops the change has to call take_back_given_id.
 * The last functions supply the project column of record tables.
 */
#include "records/project_picker.h"

#include "core/projects.h"
#include "core/record_document.h"
#include "window/main_window.h"

#include <QComboBox>
#include <QDialog>
#include <QDialogButtonBox>
#include <QFormLayout>
#include <QPushButton>

std::optional<ProjectPick> pick_project(QWidget *parent, const Json *projects, std::optional<std::size_t> preselected)
{
    QDialog dialog(parent);
    dialog.setObjectName(QStringLiteral("projectPicker"));
    dialog.setWindowTitle(QStringLiteral("Projeye Ata"));
    auto *layout = new QFormLayout(&dialog);
    auto *box = new QComboBox;
    box->setObjectName(QStringLiteral("projectPick"));
    box->addItem(QStringLiteral("Projesiz"));
    const std::vector<std::size_t> positions = record_positions(projects);
    // Each entry carries its register position as item data, because "Projesiz" in front already
    // shifts the box's own indexes.
    for (std::size_t position : positions) {
        box->addItem(project_label(*projects, position), static_cast<qulonglong>(position));
        if (preselected == position)
            box->setCurrentIndex(box->count() - 1);
    }
    layout->addRow(QStringLiteral("Proje:"), box);
    auto *buttons = new QDialogButtonBox;
    buttons->addButton(QStringLiteral("Ata"), QDialogButtonBox::AcceptRole)->setDefault(true);
    buttons->addButton(QStringLiteral("Vazgeç"), QDialogButtonBox::RejectRole);
    QObject::connect(buttons, &QDialogButtonBox::accepted, &dialog, &QDialog::accept);
    QObject::connect(buttons, &QDialogButtonBox::rejected, &dialog, &QDialog::reject);
    layout->addRow(buttons);
    if (dialog.exec() != QDialog::Accepted)
        return std::nullopt;
    ProjectPick pick;
    // "Projesiz" at index 0 has no data, which would convert to 0, a valid position; the index
    // therefore decides, not the data.
    if (box->currentIndex() > 0)
        pick.project = static_cast<std::size_t>(box->currentData().toULongLong());
    return pick;
}

std::optional<ProjectAssignment> ask_project_assignment(Main &main, const Json &records,
                                                        const std::vector<std::size_t> &positions)
{
    // Positions ascend, so checking the last one covers the rest: {2, 5} passes with six records
    // and fails with five.
    if (positions.empty() || !records.is_array() || positions.back() >= records.items().size())
        return std::nullopt;
    const std::string first_id = project_id_of(records.items()[positions.front()]);
    const std::optional<ProjectPick> pick = pick_project(&main, main.d.find("projects"), main.project_position(first_id));
    if (!pick)
        return std::nullopt;
    std::string id;
    bool id_given = false;
    if (pick->project) {
        // Read before give_project_id, after which the project has an id either way.
        id_given = project_id_of(main.d.find("projects")->items()[*pick->project]).empty();
        id = give_project_id(main.d, *pick->project);
        if (id.empty())
            return std::nullopt;
        if (id_given)
            main.take_project_ids();
    }
    std::vector<std::size_t> changed;
    std::vector<Json> before;
    std::vector<Json> after;
    for (std::size_t position : positions) {
        const Json &record = records.items()[position];
        // An empty id, left so for "Projesiz", files the record under no project.
        Json filed = filed_under(record, id);
        if (filed == record)
            continue;
        changed.push_back(position);
        before.push_back(record);
        after.push_back(std::move(filed));
    }
    return ProjectAssignment{CollectionChange::replaced(std::move(changed), std::move(before), std::move(after)),
                             pick->project, id_given};
}

void take_back_given_id(Main &main, const ProjectAssignment &assignment)
{
    if (!assignment.id_given || !assignment.project)
        return;
    Json &project = main.d.find("projects")->items()[*assignment.project];
    // Goes by register position, so the register must still have the order it had when the project
    // was picked.
    project = filed_under(std::move(project), {});
    main.take_project_ids();
}

QString project_column_heading() { return QStringLiteral("Proje"); }

// Only a document that files records under projects shows whose they are.
bool project_column_shown(const Main &main)
{
    return main.project_filter().kind == ProjectFilter::Kind::All && !main.known_project_ids().empty();
}

QString project_column_text(const Main &main, const Json &record) { return main.project_name(project_id_of(record)); }
