#pragma once

#include "core/json.h"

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
class QHBoxLayout;
class QLabel;
class QTableWidget;
class QVBoxLayout;
class QWidget;

// A field that the page computes from the others (the total of a bill
// item): it has no input and its cells can't be edited. `compute` gives its
// value for a record, or nothing when the record can't have one; the record
// being added, or the edit, is then refused with the critical box
// `refusal_title` / `refusal_text`.
struct ComputedField {
    QString name;
    QStringList sources; // an edit of one of these computes the value again
    std::function<std::optional<Json>(const Json &record)> compute;
    QString refusal_title;
    QString refusal_text;
};

// A line under the table that follows its rows (the bill's grand total):
// `text` gives it for the page's collection and, while the search hides
// rows, the positions of the records shown (empty when it hides none). The
// table's PDF ends with the same line.
struct TableFooter {
    QString object_name;
    std::function<QString(const Json *collection, const std::optional<std::vector<std::size_t>> &shown)> text;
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
    QString csv_name;          // proposed by the export
    QStringList number_fields; // right-aligned in the table's PDF
};

struct RecordPageParts {
    QWidget *page = nullptr;
    QVBoxLayout *layout = nullptr;
    QTableWidget *table = nullptr;
    // The footer line, kept up to date with the table; null unless the
    // setup has a footer.
    QLabel *footer = nullptr;
    QHBoxLayout *exports = nullptr; // the export row, last in `layout`
};

// Builds a register page, top to bottom: the page header, the input frame
// with its button, the search box "Ara…", the record table, the footer line
// when the setup has one, and the export row, whose PDF carries the page's
// title and the footer line as the label shows it at the click. Every record
// can be added, edited in its cell, deleted (Delete or the table's menu,
// after a question) and the page's changes undone and redone (Ctrl+Z, Ctrl+Y
// or Ctrl+Shift+Z); each change is written to the data file at once.
RecordPageParts build_record_page(Main &main, const RecordPageSetup &setup);
