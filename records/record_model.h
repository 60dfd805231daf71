#pragma once

#include "core/json.h"

#include <QAbstractTableModel>
#include <QIcon>
#include <QString>
#include <QStringList>

#include <cstddef>
#include <functional>
#include <optional>
#include <string>
#include <vector>

// A register's records as a table: one row per record (object entry) of the
// collection, in collection order, one column per field. A cell shows the
// record's value for its field as text (display_text), empty for a missing
// field, and answers StoredValueRole with the stored value (stored_value).
//
// The model holds no copy of the records: it reads the collection each time
// a cell is asked for and keeps only the positions of the rows. Whoever
// changes the collection tells the model which entries changed
// (record_changed, records_inserted, records_removed), and only those rows
// are announced to the views; reload() reads a collection that was replaced
// whole.
//
// The search (set_search) keeps the rows that have a cell holding the text,
// letter case ignored by Turkish rules (fold_for_search); the others leave
// the model, so that a view can neither show nor edit them. Records added
// while a search is active are shown, matching or not, until the search
// text changes; a record changed so that it no longer matches leaves, one
// changed so that it matches comes back.
class RecordTableModel : public QAbstractTableModel {
    Q_OBJECT

public:
    // `collection` gives the collection as the document holds it now; it may
    // give null (a document without it), which counts as empty.
    RecordTableModel(std::function<const Json *()> collection, QStringList fields, QObject *parent = nullptr);

    // A mark (icon and tooltip) on the first cell of the records that have
    // one, asked each time the cell is drawn; marks_changed() redraws them.
    struct Mark {
        QIcon icon;
        QString tooltip;
    };
    void set_row_mark(std::function<std::optional<Mark>(const Json &record)> mark);
    void marks_changed();

    // Which records of the collection the model lists at all (those of the
    // chosen project); every record while none is set. The search looks
    // within the records listed. Takes effect at the next reload().
    void set_record_filter(std::function<bool(const Json &record)> lists);
    // Whether a filter is set, and the collection positions of the records
    // listed, ascending.
    bool filters_records() const { return static_cast<bool>(lists_); }
    const std::vector<std::size_t> &listed_positions() const { return all_; }

    // A column after the fields' (the record's project), whose cells
    // `text` gives from the record; they can't be edited and the search
    // doesn't read them. Shown while show_added_column(true) holds;
    // added_column_changed() redraws its cells.
    void set_added_column(QString heading, std::function<QString(const Json &record)> text);
    void show_added_column(bool shown);
    bool added_column_shown() const { return added_shown_; }
    void added_column_changed();

    // Fields whose cells can't be edited (a computed total).
    void set_read_only(const QStringList &fields);
    bool editable(int column) const;
    const QStringList &fields() const { return fields_; }

    int rowCount(const QModelIndex &parent = QModelIndex()) const override;
    int columnCount(const QModelIndex &parent = QModelIndex()) const override;
    QVariant data(const QModelIndex &index, int role = Qt::DisplayRole) const override;
    QVariant headerData(int section, Qt::Orientation orientation, int role = Qt::DisplayRole) const override;
    Qt::ItemFlags flags(const QModelIndex &index) const override;

    // The record of a row, and the row of a record; null and -1 when there
    // is none (a row out of range, a record the search hides).
    const Json *record(int row) const;
    std::size_t position(int row) const;
    int row_of(std::size_t position) const;
    // The collection positions of the rows shown, in order.
    const std::vector<std::size_t> &shown_positions() const { return rows_; }
    // Whether the search hides any record listed.
    bool hides_records() const { return rows_.size() != all_.size(); }
    // The number of records listed.
    std::size_t record_count() const { return all_.size(); }

    // The collection was replaced whole: every row is read again, the
    // search text applied anew.
    void reload();
    // The record at `position` was replaced; one that the filter no longer
    // lists leaves, one that it lists now comes in.
    void record_changed(std::size_t position);
    // The records at `positions` (ascending) were replaced, all in one step.
    void records_changed(const std::vector<std::size_t> &positions);
    // The entries now at `positions` (ascending) were inserted; those that
    // are records are shown.
    void records_inserted(const std::vector<std::size_t> &positions);
    // The entries that stood at `positions` (ascending) were removed.
    void records_removed(const std::vector<std::size_t> &positions);

    // The text of the search box; empty shows every record.
    void set_search(const QString &text);
    // Reads the records' cells for the search in short steps while the
    // program is idle (from `delay_ms` on, and again after a reload), so
    // that the first keystroke finds them read.
    void prepare_search_when_idle(int delay_ms);
    const QString &search_text() const { return search_; }

private:
    const Json *collection() const { return collection_(); }
    const Json *entry(std::size_t position) const;
    bool listed(std::size_t position) const;
    std::vector<std::size_t> listed_in_collection() const;
    // The listed record at all_[at] leaves; the record at `position` comes in.
    void forget(std::size_t at);
    void take_in(std::size_t position);
    // The rows of the records listed that the search finds.
    std::vector<std::size_t> rows_found();
    QString folded_record(std::size_t position) const;
    bool matches(std::size_t index) const;
    void build_index();
    void build_index_for_a_while();
    void schedule_index_build(int delay_ms);
    // Shows the rows in `rows`, keeping the views' current cell and
    // selection on the rows that stay.
    void show_rows(std::vector<std::size_t> rows);

    std::function<const Json *()> collection_;
    const QStringList fields_;
    const std::vector<std::string> keys_;
    std::vector<bool> read_only_;
    std::function<std::optional<Mark>(const Json &record)> mark_;
    std::function<bool(const Json &record)> lists_;
    QString added_heading_;
    std::function<QString(const Json &record)> added_text_;
    bool added_shown_ = false;

    std::vector<std::size_t> all_;  // positions of every record listed, ascending
    std::vector<std::size_t> rows_; // positions of the rows shown, ascending
    QString search_;
    QString needle_; // folded
    // Each record's cells folded and joined by a separator, by its place in
    // all_; made when a search first needs them, kept up to date from then.
    // While it is read in steps, it holds the first records' texts only,
    // and any change of the rows starts it over.
    std::vector<QString> folded_;
    bool indexed_ = false;
    bool index_when_idle_ = false;
    bool index_build_scheduled_ = false;
};
