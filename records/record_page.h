#pragma once

#include "core/json.h"
#include "core/record_history.h"
#include "records/record_model.h"

#include <QList>
#include <QString>
#include <QStringList>

#include <cstddef>
#include <functional>
#include <optional>
#include <string>
#include <utility>
#include <vector>

class Main;
class QGridLayout;
class QHBoxLayout;
class QLabel;
class QPushButton;
class QTableView;
class QVBoxLayout;
class QWidget;

// A field that the page computes from others (the total of a bill item): it
// has no input and its cells can't be edited.
struct ComputedField {
    QString name;
    QStringList sources; // the fields it is computed from
    // The refusal of a source's text that the value can't be computed from
    // ("Miktar sayısal olmalı."), empty when the text will do.
    std::function<QString(const QString &source, const QString &text)> refusal;
    // The value for a record whose sources all will do, or nothing when the
    // user called off a question that `compute` asked over `parent`.
    std::function<std::optional<Json>(const Json &record, QWidget *parent)> compute;
    // A record being added whose sources don't all do is refused with the
    // critical box `refusal_title` / `add_refusal`; an edit of a source, with
    // that source's own refusal.
    QString refusal_title;
    QString add_refusal;
};

// A mark on a row's first cell (an icon and its tooltip), for records that
// need the user's eye.
using RowMark = RecordTableModel::Mark;

// A line under the table that follows its rows (the bill's grand total):
// `text` gives it for the page's collection and, while the search hides
// rows, the positions of the records shown (empty when it hides none). The
// table's PDF ends with the same line, or with `pdf_text`.
struct TableFooter {
    using Text = std::function<QString(const Json *collection, const std::optional<std::vector<std::size_t>> &shown)>;
    QString object_name;
    Text text;
    // The line the PDF ends with, when it differs from the label's (a
    // filtered table's PDF tells only the shown rows' total); `text` when
    // not set.
    Text pdf_text;
};

// The answer to deleting records that others hang on (projects, with the
// records filed under them).
struct DeletionAnswer {
    enum class Kind {
        Usual,     // nothing hangs on them: the usual question is asked
        Cancelled, // the user kept everything
        Confirmed, // delete them, and change the other collections as given
    };
    Kind kind = Kind::Usual;
    std::vector<CompanionChange> companions;
};

// What sets one register page apart from the others.
struct RecordPageSetup {
    QString title;
    QString sub;
    std::string key;    // the collection in the data document
    QStringList fields; // column headings, input placeholders and record keys, in order
    // Inputs per row of the input frame; the button stands at the right end
    // of the row after the last full one.
    int grid_columns = 4;
    QString button;
    QList<std::pair<QString, QString>> prefilled; // field, text
    // When not empty, the first field may not be empty, on adding nor on
    // editing: the "Eksik" warning box with this text refuses it.
    QString required_warning;
    std::optional<ComputedField> computed;
    std::optional<TableFooter> footer;
    QString csv_name; // proposed by the export
    // The money and quantity columns: right-aligned in the table's PDF, typed
    // numbers there printed as amounts ("1.250,50").
    QStringList number_fields;
    // The mark of a record, if it has one; asked each time the row is drawn.
    std::function<std::optional<RowMark>(const Json &record)> row_mark;
    // Members a new record gets after its fields (and the computed one),
    // from what the page shows beside the inputs; none when not set.
    std::function<void(Json::Object &record)> more_members;
    // Asked before the records at `positions` (ascending) are deleted, in
    // place of the usual question when it answers other than Usual; the
    // deletion and its companions are then one change, undone as one.
    std::function<DeletionAnswer(const Json &document, const std::vector<std::size_t> &positions, QWidget *parent)>
        deletion;
};

struct RecordPageParts {
    QWidget *page = nullptr;
    QVBoxLayout *layout = nullptr;
    QGridLayout *input_grid = nullptr; // the inputs and `button`; free cells may take more
    QPushButton *button = nullptr;     // the add button
    QTableView *table = nullptr;
    RecordTableModel *model = nullptr; // the table's rows
    // The footer line, kept up to date with the table; null unless the
    // setup has a footer.
    QLabel *footer = nullptr;
    QHBoxLayout *exports = nullptr; // the export row, last in `layout`
    // Reads the page's collection anew (the document was replaced) and
    // shows it; a cell editor still open is closed first, its text dropped.
    std::function<void()> refresh;
    // Replaces the record at `position` as an edit of the page would:
    // written at once, undone and redone like the others, taken back when
    // the write fails (false then).
    std::function<bool(std::size_t position, Json record)> replace_record;
};

// The collection position of the record in the table's current row, if a
// shown row is current.
std::optional<std::size_t> current_position(const RecordPageParts &parts);

// Puts a widget of the page's own under the table, after those put there
// before, above the footer line and the export row.
void add_below_table(const RecordPageParts &parts, QWidget *widget);

// Builds a register page, top to bottom: the page header, the input frame
// with its button, the search box "Ara…", the record table, the (empty)
// layout below it, the footer line when the setup has one, and the export
// row, whose PDF carries the page's title and the footer line as the label
// shows it at the click. Every record can be added, edited in its cell,
// deleted (Delete or the table's menu, after a question) and the page's
// changes undone and redone (Ctrl+Z, Ctrl+Y or Ctrl+Shift+Z, unless a text
// input has the keyboard: then they act on its text); each change is written
// to the data file at once, or taken back when the write fails. A record
// added while the search hides rows stays shown until the search text
// changes.
RecordPageParts build_record_page(Main &main, const RecordPageSetup &setup);
