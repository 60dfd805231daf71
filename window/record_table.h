#pragma once

#include <QStringList>

class Json;
class QTableWidget;

// Fills a record table from a collection in one pass: one row per record in
// collection order, one cell per field with the record's value as text
// (display_text), empty for a missing field. Entries that are not objects are
// left out; a null or non-list collection gives an empty table. Whatever the
// cells held before (on-screen edits included) is replaced.
void fill_table(QTableWidget *table, const Json *collection, const QStringList &fields);
