#include "records/project_picker.h"

#include "core/projects.h"
#include "core/record_document.h"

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
    if (box->currentIndex() > 0)
        pick.project = static_cast<std::size_t>(box->currentData().toULongLong());
    return pick;
}
