#include "window/record_table.h"

#include "core/display_text.h"
#include "core/json.h"
#include "core/record_document.h"
#include "core/text_convert.h"
#include "window/table_roles.h"

#include <QTableWidget>

#include <algorithm>
#include <string>
#include <vector>

namespace {

std::vector<const Json *> object_entries(const Json *collection)
{
    const std::vector<std::size_t> positions = record_positions(collection);
    std::vector<const Json *> records;
    records.reserve(positions.size());
    for (std::size_t position : positions)
        records.push_back(&collection->items()[position]);
    return records;
}

std::vector<std::string> utf8_keys(const QStringList &fields, int columns)
{
    std::vector<std::string> keys;
    const int count = std::min(static_cast<int>(fields.size()), columns);
    keys.reserve(static_cast<std::size_t>(count));
    for (int column = 0; column < count; ++column)
        keys.push_back(to_utf8(fields[column]));
    return keys;
}

// Holds back repaints, the table's own signals and sorting while the table is
// filled, and restores them afterwards; sorting last, so that a table that
// sorts is sorted once, over the finished rows.
class FillGuard {
public:
    explicit FillGuard(QTableWidget *table)
        : table_(table), sorting_(table->isSortingEnabled()), updates_(table->updatesEnabled())
    {
        table_->setSortingEnabled(false);
        table_->setUpdatesEnabled(false);
        signals_blocked_ = table_->blockSignals(true);
    }
    ~FillGuard()
    {
        table_->blockSignals(signals_blocked_);
        table_->setUpdatesEnabled(updates_);
        table_->setSortingEnabled(sorting_);
    }
    FillGuard(const FillGuard &) = delete;
    FillGuard &operator=(const FillGuard &) = delete;

private:
    QTableWidget *table_;
    bool sorting_;
    bool updates_;
    bool signals_blocked_ = false;
};

// The exports write a stored number as a number (StoredValueRole); a text
// needs nothing beside the shown text.
void set_stored_number(QTableWidgetItem *item, const Json *value)
{
    const bool number = value && (value->is_integer() || value->is_double());
    if (number)
        item->setData(StoredValueRole, stored_value(*value));
    else if (item->data(StoredValueRole).isValid())
        item->setData(StoredValueRole, QVariant());
}

} // namespace

void fill_table(QTableWidget *table, const Json *collection, const QStringList &fields)
{
    const std::vector<const Json *> records = object_entries(collection);
    const std::vector<std::string> keys = utf8_keys(fields, table->columnCount());
    const int rows = static_cast<int>(records.size());
    const int columns = static_cast<int>(keys.size());

    const FillGuard guard(table);
    // Every cell of the new rows is set below, so the items of a table
    // filled before take their new text in place (an unchanged text costs
    // nothing); columns without a field are emptied first.
    if (columns < table->columnCount())
        table->clearContents();
    table->setRowCount(rows);

    // Each change of a cell would tell the view about that one cell; the
    // view hears of the whole block once instead.
    QAbstractItemModel *model = table->model();
    const bool model_signals_blocked = model->blockSignals(true);
    // Rows often repeat a column's value (a zero total, a unit, a date). A
    // cell with the value of the cell above takes that cell's text and, when
    // it is new, a copy of the item made for it, which share their storage:
    // a million rows of layer totals hold one "0.0".
    struct CellAbove {
        const Json *value = nullptr;
        QString text;
        const QTableWidgetItem *made = nullptr; // made by this fill
    };
    std::vector<CellAbove> above(static_cast<std::size_t>(columns));
    for (int row = 0; row < rows; ++row) {
        const Json &record = *records[static_cast<std::size_t>(row)];
        for (int column = 0; column < columns; ++column) {
            const Json *value = record.find(keys[static_cast<std::size_t>(column)]);
            CellAbove &cell = above[static_cast<std::size_t>(column)];
            const bool as_above = row > 0 && (value && cell.value ? *value == *cell.value : value == cell.value);
            if (!as_above)
                cell.text = value ? display_text(*value) : QString();
            cell.value = value;
            if (QTableWidgetItem *item = table->item(row, column)) {
                item->setText(cell.text);
                set_stored_number(item, value);
                cell.made = nullptr;
            } else if (as_above && cell.made) {
                auto *made = new QTableWidgetItem(*cell.made);
                table->setItem(row, column, made);
                cell.made = made;
            } else {
                auto *made = new QTableWidgetItem(cell.text);
                set_stored_number(made, value);
                table->setItem(row, column, made);
                cell.made = made;
            }
        }
    }
    model->blockSignals(model_signals_blocked);
    if (rows > 0 && columns > 0)
        Q_EMIT model->dataChanged(model->index(0, 0), model->index(rows - 1, columns - 1));
}
