#include "window/record_search.h"

#include "core/search_text.h"

#include <QTableWidget>

namespace {

// Between the cells of a row, so that a needle without it never matches
// across two cells.
constexpr QChar CELL_END = u'\u001f';

} // namespace

void RowSearch::show_matching(const QString &text)
{
    const QString needle = fold_for_search(text);
    // A longer needle can only narrow what a shorter one inside it showed.
    const bool narrowing = !needle_.isEmpty() && needle.contains(needle_);
    apply(needle, narrowing);
}

void RowSearch::table_refilled()
{
    cells_read_ = false;
    rows_.clear();
    // Rows kept from before keep their hidden state until apply() decides.
    const int rows = table_->rowCount();
    shown_.assign(static_cast<std::size_t>(rows), true);
    hidden_ = 0;
    for (int row = 0; row < rows; ++row) {
        if (table_->isRowHidden(row)) {
            shown_[static_cast<std::size_t>(row)] = false;
            ++hidden_;
        }
    }
    apply(needle_, false);
}

bool RowSearch::row_shown(int row) const
{
    return row >= 0 && static_cast<std::size_t>(row) < shown_.size() && shown_[static_cast<std::size_t>(row)];
}

void RowSearch::read_cells()
{
    const int rows = table_->rowCount();
    const int columns = table_->columnCount();
    rows_.clear();
    rows_.reserve(static_cast<std::size_t>(rows));
    QString joined;
    for (int row = 0; row < rows; ++row) {
        joined.clear();
        for (int column = 0; column < columns; ++column) {
            if (const QTableWidgetItem *item = table_->item(row, column))
                joined += item->text();
            joined += CELL_END;
        }
        rows_.push_back(fold_for_search(joined));
    }
    cells_read_ = true;
}

bool RowSearch::row_matches(std::size_t row, const QString &needle) const
{
    if (!needle.contains(CELL_END))
        return rows_[row].contains(needle);
    // Only a cell that holds the separator itself (a hand-edited file) can
    // match such a needle: each cell on its own.
    for (int column = 0; column < table_->columnCount(); ++column) {
        const QTableWidgetItem *item = table_->item(static_cast<int>(row), column);
        if (item && fold_for_search(item->text()).contains(needle))
            return true;
    }
    return false;
}

void RowSearch::apply(const QString &needle, bool only_shown_rows)
{
    needle_ = needle;
    if (shown_.size() != static_cast<std::size_t>(table_->rowCount()))
        shown_.assign(static_cast<std::size_t>(table_->rowCount()), true);
    if (needle.isEmpty() && hidden_ == 0)
        return;
    if (!needle.isEmpty() && !cells_read_)
        read_cells();

    // Hiding a row of a table that repaints recomputes every row's place:
    // over thousands of rows the table must wait until the end.
    const bool updates = table_->updatesEnabled();
    table_->setUpdatesEnabled(false);
    for (std::size_t row = 0; row < shown_.size(); ++row) {
        if (only_shown_rows && !shown_[row])
            continue;
        const bool show = needle.isEmpty() || row_matches(row, needle);
        if (show == shown_[row])
            continue;
        shown_[row] = show;
        hidden_ += show ? -1 : 1;
        table_->setRowHidden(static_cast<int>(row), !show);
    }
    table_->setUpdatesEnabled(updates);
}
