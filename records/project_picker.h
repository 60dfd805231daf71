#pragma once

#include "core/json.h"
#include "core/record_history.h"

#include <QString>

#include <cstddef>
#include <optional>
#include <vector>

class Main;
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

// "Projeye Ata…" on a table of filed records: the records the user filed
// under the project picked (or under none), as one change of their
// collection.
struct ProjectAssignment {
    // Replaces the records whose project changes; holds no position when
    // none does.
    CollectionChange change;
    // The register position of the project picked; none for "Projesiz".
    std::optional<std::size_t> project;
    // Whether the project got its id for this assignment.
    bool id_given = false;
};

// Asks over the window which project the records at `positions` (ascending,
// records of `records`) go to, the first one's project preselected, and
// gives the project picked its id when it has none. Nothing when the user
// called it off or the project can't take an id.
std::optional<ProjectAssignment> ask_project_assignment(Main &main, const Json &records,
                                                        const std::vector<std::size_t> &positions);
// The assignment was not kept: an id the project got for it goes again.
void take_back_given_id(Main &main, const ProjectAssignment &assignment);

// The column of the records' projects that record tables show after their
// own while every record is listed.
QString project_column_heading();
// Whether the tables show it now: while "Tüm projeler" is chosen in a
// document that files records under projects.
bool project_column_shown(const Main &main);
// The cell of `record` in it: its project's name, empty for a record of no
// project.
QString project_column_text(const Main &main, const Json &record);
