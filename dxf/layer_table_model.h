#pragma once

#include <QAbstractTableModel>
#include <QHash>
#include <QStringList>

#include <cstddef>
#include <functional>
#include <string>
#include <vector>

class Json;

// The DXF page's table over the records of the `dxf` collection: one row per
// record in collection order, one column per heading, each cell the text of
// the record's field (display_text), empty for a missing field. Rows cost
// nothing until shown: a drawing of a million layers keeps no text per cell.
//
// Cells can be edited in place; an edit changes only what the table shows
// (and exports), never the stored record, and the next show_records() drops
// it. StoredValueRole hands out each cell's stored value for the exports.
class LayerTableModel : public QAbstractTableModel {
    Q_OBJECT

public:
    explicit LayerTableModel(QStringList headings, QObject *parent = nullptr);

    // Shows the records of `collection`, which must outlive the rows (until
    // the next call); null shows none. Entries that are not objects are left
    // out. The rows before are removed, then the new ones inserted.
    void show_records(const Json *collection);
    // The same for the records at `positions` of the collection (ascending,
    // each a record in range): those of one project.
    void show_records(const Json *collection, std::vector<std::size_t> positions);
    // The collection the rows show; null when they show none.
    const Json *records() const { return collection_; }
    // The positions in records() of the rows' records, in row order.
    const std::vector<std::size_t> &positions() const { return positions_; }

    // The stored layer name of `row`, whatever its cell shows after an edit.
    QString layer_of(int row) const;
    // The collection position of the record of `row`.
    std::size_t position(int row) const { return positions_[static_cast<std::size_t>(row)]; }

    // A column after the headings' (the record's project), whose cells
    // `text` gives from the record; they can't be edited. Shown while
    // show_added_column(true) holds; added_column_changed() redraws its
    // cells, records_changed() every cell of the rows of the records at
    // `positions` (ascending), replaced in place.
    void set_added_column(QString heading, std::function<QString(const Json &record)> text);
    void show_added_column(bool shown);
    bool added_column_shown() const { return added_shown_; }
    void added_column_changed();
    void records_changed(const std::vector<std::size_t> &positions);

    int rowCount(const QModelIndex &parent = {}) const override;
    int columnCount(const QModelIndex &parent = {}) const override;
    QVariant data(const QModelIndex &index, int role = Qt::DisplayRole) const override;
    bool setData(const QModelIndex &index, const QVariant &value, int role = Qt::EditRole) override;
    Qt::ItemFlags flags(const QModelIndex &index) const override;
    QVariant headerData(int section, Qt::Orientation orientation, int role = Qt::DisplayRole) const override;

private:
    const Json *record(int row) const;
    const Json *field(int row, int column) const;
    int heading_count() const { return static_cast<int>(headings_.size()); }
    static quint64 cell_key(int row, int column);

    QStringList headings_;
    std::vector<std::string> keys_; // the headings in UTF-8, the records' field names
    const Json *collection_ = nullptr;
    std::vector<std::size_t> positions_; // of the rows' records in the collection
    QHash<quint64, QString> edits_;      // texts typed into cells, by row and column
    QString added_heading_;
    std::function<QString(const Json &record)> added_text_;
    bool added_shown_ = false;
};
