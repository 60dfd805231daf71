#pragma once

#include <QImage>
#include <QString>
#include <QStringList>

#include <functional>
#include <optional>

class Main;
class QHBoxLayout;
class QTableView;
class QVBoxLayout;

// What a table's PDF carries besides the table itself (its headings, the
// rows it shows and today's date) and the company name, which the export
// row reads from the stored company details at the moment of the click.
// The search that chose a table's rows: its text and the number of rows the
// table holds without it.
struct PdfSearch {
    QString text;
    int total_rows = 0;
};

struct PdfDescription {
    QString title;              // the page's title
    QStringList number_columns; // headings of the right-aligned columns
    // Made at the moment of the click; none when not set or empty.
    std::function<QString()> total_line; // after the last row
    std::function<QImage()> picture;     // on the first page above the table
    // The search in force, if any; the PDF then names it under the title
    // ("Arama: “beton” · 2 / 6 satır").
    std::function<std::optional<PdfSearch>()> search;
    // The name of the project whose records the table lists, made at the
    // click; empty or not set when it lists every record. It ends the PDF's
    // title line ("Keşif & Metraj — Kadıköy Konut Projesi"), and its file
    // name part (core/projects) the proposed names of both exports
    // ("kesif_metraj_kadikoy_konut_projesi.pdf").
    std::function<QString()> project;
};

// Adds, at the end of a page's `layout`, the export row (add_export_row) of
// `table`: "Excel CSV Çıktı" exports the rows the table shows, from its
// model (export_table_csv), under `csv_name`, "PDF Çıktı" the same as a PDF
// report (export_table_pdf) as `pdf` describes it, both with the main window
// owning the dialog and the boxes.
QHBoxLayout *add_table_exports(QVBoxLayout *layout, Main &main, QTableView *table, const QString &csv_name,
                               PdfDescription pdf);
