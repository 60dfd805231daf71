#pragma once

#include <QString>

class QHBoxLayout;
class QTableWidget;
class QVBoxLayout;
class QWidget;

// Adds, at the end of a page's `layout`, the row of the export buttons of
// `table`: a stretch, then the buttons at the right end. "Excel CSV Çıktı"
// exports what the table shows (export_table_csv) under `csv_name`, with
// `parent` owning the dialog and the boxes. Every table's export buttons
// are made here; a page may add buttons of its own to the returned row.
QHBoxLayout *add_export_row(QVBoxLayout *layout, QWidget *parent, QTableWidget *table, const QString &csv_name);
