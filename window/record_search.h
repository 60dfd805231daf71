#pragma once

#include <QString>

#include <cstddef>
#include <vector>

class QTableWidget;

// The search box's work on a record table: only the rows with a cell that
// holds the typed text stay shown, letter case ignored by Turkish rules
// (fold_for_search). Rows are hidden, not removed, so row numbers keep
// matching the records.
class RowSearch {
public:
    explicit RowSearch(QTableWidget *table) : table_(table) {}

    // The search box holds `text` now.
    void show_matching(const QString &text);
    // The table was filled anew: its cells are read again and the current
    // text is applied to every row.
    void table_refilled();

    bool hides_rows() const { return hidden_ > 0; }
    bool row_shown(int row) const;

private:
    void read_cells();
    void apply(const QString &needle, bool only_shown_rows);
    bool row_matches(std::size_t row, const QString &needle) const;

    QTableWidget *table_;
    QString needle_; // folded
    // Each row's cells folded and joined by CELL_END; read when a search
    // first needs them.
    std::vector<QString> rows_;
    bool cells_read_ = false;
    std::vector<bool> shown_;
    int hidden_ = 0;
};
