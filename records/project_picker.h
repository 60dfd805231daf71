#pragma once

#include "core/json.h"

#include <cstddef>
#include <optional>

class QWidget;

// What the user picked in the "Projeye Ata" dialog: a project of the
// register (its position) or "Projesiz".
struct ProjectPick {
    std::optional<std::size_t> project; // none for "Projesiz"
};

// Asks modally over `parent` which project the selected records go to:
// "Projesiz" first, then every project of the register `projects` by the
// name the chooser shows, `preselected` (a register position) selected when
// given. Nothing when the user called it off.
std::optional<ProjectPick> pick_project(QWidget *parent, const Json *projects, std::optional<std::size_t> preselected);
