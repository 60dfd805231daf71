#pragma once

#include <QList>
#include <QString>
#include <QStringList>

#include <cstdint>
#include <variant>

// One cell of a table as the exports take it: the text the table shows and,
// when the cell stores a JSON number (a bill item's Toplam, a layer's
// length), that number.
struct ExportCell {
    QString text;
    std::variant<std::monostate, std::int64_t, double> number;

    bool holds_number() const { return !std::holds_alternative<std::monostate>(number); }
};

// The cell of a table that shows `text` and stores `number`. A cell whose
// text is no longer the stored number's shortest form was edited on screen
// and is taken as the text it shows.
ExportCell export_cell(QString text, std::variant<std::monostate, std::int64_t, double> number);

// A table's headings and the rows it shows, in order, as the exports write
// them.
struct ExportTable {
    QStringList headings;
    QList<QList<ExportCell>> rows;
};

// The cell as the CSV writes it: a stored number in its shortest form with a
// decimal comma and no grouping ("456925,0", "19,2", "12"), which a
// spreadsheet with Turkish settings reads as the number; any other cell as
// the table shows it.
QString csv_cell_text(const ExportCell &cell);

// The cell as a PDF report prints it: a stored number in Turkish form,
// grouped in threes, a double with two decimals ("456.925,00") and an
// integer (a block count) whole ("1.250"); any other cell as the table shows
// it.
QString pdf_cell_text(const ExportCell &cell);

// The cell of a money or quantity column as a PDF report prints it: a
// stored number as pdf_cell_text does, and a typed text that reads as a
// Turkish number (read_turkish_number: "1.250,50", "2,5", "1.850.000") with
// two decimals, grouped ("1.250,50", "2,50", "1.850.000,00"). A text that
// reads two ways ("960.000") or not at all stays as typed.
QString pdf_amount_text(const ExportCell &cell);

// The rows of `table` as the CSV writer takes them.
QList<QStringList> csv_rows(const ExportTable &table);
