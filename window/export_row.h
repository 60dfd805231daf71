#pragma once

#include <functional>

class QHBoxLayout;
class QVBoxLayout;

// Adds, at the end of a page's `layout`, the row of a table's export
// buttons: a stretch, then "Excel CSV Çıktı" and "PDF Çıktı" at the right
// end, running `csv` and `pdf` when clicked. Every table's export buttons
// stand in such a row; a page may add buttons of its own to the returned
// row.
QHBoxLayout *add_export_row(QVBoxLayout *layout, std::function<void()> csv, std::function<void()> pdf);
