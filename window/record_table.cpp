#include "window/record_table.h"

#include "core/display_text.h"
#include "core/json.h"

#include <QTableWidget>

#include <string>
#include <vector>

void fill_table(QTableWidget *table, const Json *collection, const QStringList &fields)
{
    std::vector<const Json *> records;
    if (collection && collection->is_array()) {
        records.reserve(collection->items().size());
        for (const Json &entry : collection->items())
            if (entry.is_object())
                records.push_back(&entry);
    }

    std::vector<std::string> keys;
    keys.reserve(fields.size());
    for (const QString &field : fields)
        keys.push_back(to_utf8(field));

    const bool updates = table->updatesEnabled();
    table->setUpdatesEnabled(false);
    table->setRowCount(0);
    table->setRowCount(static_cast<int>(records.size()));
    for (int row = 0; row < static_cast<int>(records.size()); ++row) {
        for (int column = 0; column < static_cast<int>(keys.size()); ++column) {
            const Json *value = records[row]->find(keys[column]);
            table->setItem(row, column, new QTableWidgetItem(value ? display_text(*value) : QString()));
        }
    }
    table->setUpdatesEnabled(updates);
}
