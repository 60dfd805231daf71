/*
 * Shows the objects of a JSON array as table rows, narrowed by an optional record filter and by a
 * search. Three lists work together: all_ holds the ascending positions of the listed records,
 * rows_ the ascending part of them on show, and folded_ the search texts in the order of all_,
 * possibly just the first few while the index is being built. The array is read through a
 * callback, so after changing it the owner must report the positions concerned or call reload(),
 * which bring the lists up to date and tell the views. The index is built in short timer steps, or
 * at once when a search needs it.
 */
#include "records/record_model.h"

#include "core/display_text.h"
#include "core/record_document.h"
#include "core/search_text.h"
#include "core/text_convert.h"
#include "window/table_roles.h"

#include <QElapsedTimer>
#include <QTimer>

#include <algorithm>
#include <limits>
#include <utility>

namespace {

// Between the cells of a record's search text, so that a needle without it
// never matches across two cells.
constexpr QChar CELL_END = u'\u001f';

// A row whose record was removed, until the views hear of it.
constexpr std::size_t GONE = std::numeric_limits<std::size_t>::max();

// More separate runs of rows than this are announced as one change of the
// layout: each run costs the views a pass over all their rows.
constexpr std::size_t MOST_RUNS = 16;

std::vector<std::string> utf8_keys(const QStringList &fields)
{
    std::vector<std::string> keys;
    keys.reserve(static_cast<std::size_t>(fields.size()));
    for (const QString &field : fields)
        keys.push_back(to_utf8(field));
    return keys;
}

// Runs of equal marks in `marked`, as [first, last] pairs of rows.
template <typename Marked> std::vector<std::pair<int, int>> runs_of(std::size_t size, Marked marked)
{
    std::vector<std::pair<int, int>> runs;
    for (std::size_t row = 0; row < size; ++row) {
        if (!marked(row))
            continue;
        // A marked row right after the last run extends it, otherwise it starts a new one: marks
        // on rows 1, 2 and 5 give [1, 2] and [5, 5].
        if (!runs.empty() && runs.back().second == static_cast<int>(row) - 1)
            runs.back().second = static_cast<int>(row);
        else
            runs.emplace_back(static_cast<int>(row), static_cast<int>(row));
    }
    return runs;
}

} // namespace

// The keys and flags are built from the member fields_, since the parameter has been moved from by
// then; this needs fields_ declared before them in the class. The collection callback is already
// called in the body, so it must work at construction.
RecordTableModel::RecordTableModel(std::function<const Json *()> collection, QStringList fields, QObject *parent)
    : QAbstractTableModel(parent), collection_(std::move(collection)), fields_(std::move(fields)),
      keys_(utf8_keys(fields_)), read_only_(static_cast<std::size_t>(fields_.size()), false)
{
    all_ = listed_in_collection();
    rows_ = all_;
}

// Stores the filter without touching the lists; rows already listed stay until reload() or a later
// change report consults it.
void RecordTableModel::set_record_filter(std::function<bool(const Json &record)> lists) { lists_ = std::move(lists); }

void RecordTableModel::set_added_column(QString heading, std::function<QString(const Json &record)> text)
{
    added_heading_ = std::move(heading);
    added_text_ = std::move(text);
}

void RecordTableModel::show_added_column(bool shown)
{
    // Without a text function the column stays hidden, because data() calls added_text_ without
    // testing it.
    if (shown == added_shown_ || (shown && !added_text_))
        return;
    const int column = static_cast<int>(fields_.size());
    if (shown) {
        // columnCount() depends on added_shown_, so the flag has to flip between the begin and end
        // calls for the views to see the old count before and the new one after.
        beginInsertColumns(QModelIndex(), column, column);
        added_shown_ = true;
        endInsertColumns();
    } else {
        beginRemoveColumns(QModelIndex(), column, column);
        added_shown_ = false;
        endRemoveColumns();
    }
}

void RecordTableModel::added_column_changed()
{
    // The added texts come from a callback and can change while the records don't, so the caller
    // has to say when. With no rows there would be no valid last index to announce.
    if (added_shown_ && !rows_.empty()) {
        const int column = static_cast<int>(fields_.size());
        Q_EMIT dataChanged(index(0, column), index(rowCount() - 1, column), {Qt::DisplayRole, Qt::EditRole});
    }
}

bool RecordTableModel::listed(std::size_t position) const
{
    // record_changed() compares this answer with membership in all_, so the test here and the one
    // in listed_in_collection() have to agree.
    const Json *found = entry(position);
    return found && found->is_object() && (!lists_ || lists_(*found));
}

std::vector<std::size_t> RecordTableModel::listed_in_collection() const
{
    const Json *records = collection();
    std::vector<std::size_t> positions = record_positions(records);
    if (lists_)
        positions.erase(std::remove_if(positions.begin(), positions.end(),
                                       [&](std::size_t position) { return !lists_(records->items()[position]); }),
                        positions.end());
    return positions;
}

void RecordTableModel::set_read_only(const QStringList &fields)
{
    // Replaces the whole set: a field not named in this call becomes editable again.
    for (qsizetype column = 0; column < fields_.size(); ++column)
        read_only_[static_cast<std::size_t>(column)] = fields.contains(fields_[column]);
}

void RecordTableModel::set_row_mark(std::function<std::optional<Mark>(const Json &record)> mark)
{
    mark_ = std::move(mark);
    marks_changed();
}

void RecordTableModel::marks_changed()
{
    // Marks are drawn in the first column, so that column alone is announced, and for the two
    // roles a mark feeds.
    if (!rows_.empty() && !fields_.isEmpty())
        Q_EMIT dataChanged(index(0, 0), index(rowCount() - 1, 0), {Qt::DecorationRole, Qt::ToolTipRole});
}

bool RecordTableModel::editable(int column) const
{
    // The added column's index equals fields_.size(), so it fails the range test and can't be
    // edited.
    return column >= 0 && column < fields_.size() && !read_only_[static_cast<std::size_t>(column)];
}

int RecordTableModel::rowCount(const QModelIndex &parent) const
{
    // A table has no child rows, so a valid parent has none.
    return parent.isValid() ? 0 : static_cast<int>(rows_.size());
}

int RecordTableModel::columnCount(const QModelIndex &parent) const
{
    return parent.isValid() ? 0 : static_cast<int>(fields_.size()) + (added_shown_ ? 1 : 0);
}

QVariant RecordTableModel::data(const QModelIndex &index, int role) const
{
    if (!checkIndex(index, CheckIndexOption::IndexIsValid))
        return {};
    // Null when the stored position no longer leads to an object, for instance while the array has
    // shrunk and the model hasn't been told; the cell is then empty.
    const Json *record = this->record(index.row());
    if ((role == Qt::DecorationRole || role == Qt::ToolTipRole) && index.column() == 0 && mark_ && record) {
        const std::optional<Mark> mark = mark_(*record);
        if (!mark)
            return {};
        return role == Qt::DecorationRole ? QVariant(mark->icon) : QVariant(mark->tooltip);
    }
    if (role != Qt::DisplayRole && role != Qt::EditRole && role != StoredValueRole)
        return {};
    // checkIndex() let this column through, so the added column is on show. It returns its text
    // for StoredValueRole too.
    if (index.column() >= fields_.size())
        return record ? added_text_(*record) : QString();
    const Json *value = record ? record->find(keys_[static_cast<std::size_t>(index.column())]) : nullptr;
    if (role == StoredValueRole)
        return value ? stored_value(*value) : QVariant();
    return value ? display_text(*value) : QString();
}

QVariant RecordTableModel::headerData(int section, Qt::Orientation orientation, int role) const
{
    if (role != Qt::DisplayRole || section < 0)
        return {};
    if (orientation == Qt::Horizontal)
        return section < fields_.size() ? QVariant(fields_[section])
                                        : (section < columnCount() ? QVariant(added_heading_) : QVariant());
    // Numbers the rows on show from 1; under a search or filter this is not the record's position
    // in the array.
    return section < rowCount() ? QVariant(section + 1) : QVariant();
}

Qt::ItemFlags RecordTableModel::flags(const QModelIndex &index) const
{
    if (!checkIndex(index, CheckIndexOption::IndexIsValid))
        return Qt::NoItemFlags;
    Qt::ItemFlags flags = Qt::ItemIsSelectable | Qt::ItemIsEnabled;
    if (editable(index.column()))
        flags |= Qt::ItemIsEditable;
    return flags;
}

const Json *RecordTableModel::entry(std::size_t position) const
{
    const Json *records = collection();
    // The bounds test also catches GONE, the largest size_t, so a row marked that way yields null
    // instead of reading past the array.
    if (!records || !records->is_array() || position >= records->items().size())
        return nullptr;
    return &records->items()[position];
}

const Json *RecordTableModel::record(int row) const
{
    if (row < 0 || static_cast<std::size_t>(row) >= rows_.size())
        return nullptr;
    const Json *found = entry(rows_[static_cast<std::size_t>(row)]);
    return found && found->is_object() ? found : nullptr;
}

std::size_t RecordTableModel::position(int row) const
{
    // A row outside the table gives GONE, which callers must not take for a position.
    return row >= 0 && static_cast<std::size_t>(row) < rows_.size() ? rows_[static_cast<std::size_t>(row)] : GONE;
}

int RecordTableModel::row_of(std::size_t position) const
{
    // The binary search relies on rows_ ascending; a record hidden by the search gives -1.
    const auto found = std::lower_bound(rows_.begin(), rows_.end(), position);
    return found != rows_.end() && *found == position ? static_cast<int>(found - rows_.begin()) : -1;
}

QString RecordTableModel::folded_record(std::size_t position) const
{
    QString joined;
    if (const Json *record = entry(position)) {
        for (const std::string &key : keys_) {
            if (const Json *value = record->find(key))
                joined += value->is_string() ? QString::fromUtf8(value->as_string()) : display_text(*value);
            // Added even when the field is missing, so cells "ab", none and "c" are joined with
            // two separators between "ab" and "c" and one at the end.
            joined += CELL_END;
        }
    }
    return fold_for_search(joined);
}

void RecordTableModel::build_index()
{
    if (indexed_)
        return;
    folded_.reserve(all_.size());
    // Starts where the idle steps stopped: with 300 of 1000 texts ready, it folds records 300 to
    // 999.
    for (std::size_t index = folded_.size(); index < all_.size(); ++index)
        folded_.push_back(folded_record(all_[index]));
    indexed_ = true;
}

void RecordTableModel::prepare_search_when_idle(int delay_ms)
{
    // Stays set, so later reloads and insertions schedule a new build by themselves.
    index_when_idle_ = true;
    schedule_index_build(delay_ms);
}

void RecordTableModel::schedule_index_build(int delay_ms)
{
    // At most one timer is pending, and none is started before prepare_search_when_idle() has been
    // called.
    if (indexed_ || index_build_scheduled_ || !index_when_idle_)
        return;
    index_build_scheduled_ = true;
    // With the model as context object, Qt drops the call if the model is destroyed first.
    QTimer::singleShot(delay_ms, this, [this] {
        index_build_scheduled_ = false;
        build_index_for_a_while();
    });
}

// A few milliseconds at a time, so that the window answers in between.
void RecordTableModel::build_index_for_a_while()
{
    if (indexed_)
        return;
    constexpr qint64 STEP_NS = 3'000'000;
    QElapsedTimer clock;
    clock.start();
    folded_.reserve(all_.size());
    while (folded_.size() < all_.size()) {
        folded_.push_back(folded_record(all_[folded_.size()]));
        // The clock is read once per 256 records, so a step may run somewhat past its 3 ms.
        if (folded_.size() % 256 == 0 && clock.nsecsElapsed() > STEP_NS)
            break;
    }
    if (folded_.size() == all_.size()) {
        indexed_ = true;
        return;
    }
    // A zero delay returns to the event loop before the next step goes on from folded_.size().
    schedule_index_build(0);
}

// Takes an index into all_, not a row or position. With a needle set, folded_ must already reach
// that index, so callers run build_index() or test indexed_ first.
bool RecordTableModel::matches(std::size_t index) const
{
    if (needle_.isEmpty())
        return true;
    if (!needle_.contains(CELL_END))
        return folded_[index].contains(needle_);
    // Only a cell that holds the separator itself (a hand-edited file) can
    // match such a needle: each cell on its own.
    const Json *record = entry(all_[index]);
    for (const std::string &key : keys_) {
        const Json *value = record ? record->find(key) : nullptr;
        if (value && fold_for_search(display_text(*value)).contains(needle_))
            return true;
    }
    return false;
}

void RecordTableModel::reload()
{
    beginResetModel();
    all_ = listed_in_collection();
    // Must be emptied as well as marked unbuilt: build_index() continues from its size and would
    // otherwise keep the old texts.
    folded_.clear();
    indexed_ = false;
    rows_ = rows_found();
    endResetModel();
}

std::vector<std::size_t> RecordTableModel::rows_found()
{
    // Without a needle no search text is needed, so the index can wait for idle time; with one it
    // is completed before matching.
    if (needle_.isEmpty()) {
        schedule_index_build(0);
        return all_;
    }
    build_index();
    std::vector<std::size_t> rows;
    for (std::size_t index = 0; index < all_.size(); ++index)
        if (matches(index))
            rows.push_back(all_[index]);
    return rows;
}

// Takes an index into all_. The search text goes along with the entry, if it was built that far,
// to keep both lists aligned; the views hear of it only if the record was on show.
void RecordTableModel::forget(std::size_t at)
{
    const std::size_t position = all_[at];
    all_.erase(all_.begin() + static_cast<std::ptrdiff_t>(at));
    if (at < folded_.size())
        folded_.erase(folded_.begin() + static_cast<std::ptrdiff_t>(at));
    if (const int row = row_of(position); row >= 0) {
        beginRemoveRows(QModelIndex(), row, row);
        rows_.erase(rows_.begin() + row);
        endRemoveRows();
    }
}

void RecordTableModel::take_in(std::size_t position)
{
    const auto at = static_cast<std::size_t>(std::lower_bound(all_.begin(), all_.end(), position) - all_.begin());
    all_.insert(all_.begin() + static_cast<std::ptrdiff_t>(at), position);
    // A search index read only in part gets the record when its turn comes.
    if (indexed_ || at < folded_.size())
        folded_.insert(folded_.begin() + static_cast<std::ptrdiff_t>(at), folded_record(position));
    // During a search the record is listed in all_ but gets a row only if the needle is found in
    // it.
    if (!needle_.isEmpty() && !(indexed_ && matches(at)))
        return;
    const int row = static_cast<int>(std::lower_bound(rows_.begin(), rows_.end(), position) - rows_.begin());
    beginInsertRows(QModelIndex(), row, row);
    rows_.insert(rows_.begin() + row, position);
    endInsertRows();
}

void RecordTableModel::records_changed(const std::vector<std::size_t> &positions)
{
    // A few records are handled singly, so views get exact row signals. Beyond 16, the lists are
    // rebuilt and announced as one layout change. The positions must mean the same records before
    // and after; insertions and removals have their own methods.
    if (positions.size() <= MOST_RUNS) {
        for (std::size_t position : positions)
            record_changed(position);
        return;
    }
    all_ = listed_in_collection();
    folded_.clear();
    indexed_ = false;
    show_rows(rows_found());
}

void RecordTableModel::record_changed(std::size_t position)
{
    const auto found = std::lower_bound(all_.begin(), all_.end(), position);
    const bool known = found != all_.end() && *found == position;
    const std::size_t at = static_cast<std::size_t>(found - all_.begin());
    // The record has started or stopped being listed, for example because an edit changed the
    // filter's answer.
    if (known != listed(position)) {
        known ? forget(at) : take_in(position);
        return;
    }
    // Refreshed before the matches() calls below, which would otherwise judge the old text.
    if (known && at < folded_.size())
        folded_[at] = folded_record(position);
    const int row = row_of(position);
    if (row < 0) {
        // Hidden until now, and found by the search now (an undone edit).
        if (known && indexed_ && !needle_.isEmpty() && matches(at)) {
            const int shown_at =
                static_cast<int>(std::lower_bound(rows_.begin(), rows_.end(), position) - rows_.begin());
            beginInsertRows(QModelIndex(), shown_at, shown_at);
            rows_.insert(rows_.begin() + shown_at, position);
            endInsertRows();
        }
        return;
    }
    // A record changed so that the search no longer finds it leaves the
    // rows shown.
    if (known && indexed_ && !needle_.isEmpty() && !matches(at)) {
        beginRemoveRows(QModelIndex(), row, row);
        rows_.erase(rows_.begin() + row);
        endRemoveRows();
        return;
    }
    // No roles are named, so views refresh everything in the row, including the mark and the added
    // column.
    Q_EMIT dataChanged(index(row, 0), index(row, columnCount() - 1));
}

// Expects ascending positions as numbered after the insertion, with the array already holding the
// new entries, since their texts are read here.
void RecordTableModel::records_inserted(const std::vector<std::size_t> &positions)
{
    // Every earlier position moves up by the number of entries inserted
    // before it; an inserted entry takes the place it names.
    std::vector<std::size_t> all;
    std::vector<QString> folded;
    all.reserve(all_.size() + positions.size());
    std::vector<std::size_t> inserted;
    std::size_t j = 0;
    for (std::size_t i = 0; i < all_.size() || j < positions.size();) {
        // Here j counts the insertions so far, so all_[i] + j is where the old entry now stands.
        // With all_ {0, 1, 2} and insertions at {1, 3}, old 1 becomes 2 and old 2 becomes 4,
        // giving {0, 1, 2, 3, 4}.
        if (j < positions.size() && (i == all_.size() || positions[j] <= all_[i] + j)) {
            if (listed(positions[j])) {
                all.push_back(positions[j]);
                inserted.push_back(positions[j]);
                if (indexed_)
                    folded.push_back(folded_record(positions[j]));
            }
            // Counted even when the new entry isn't listed, as it still pushes later ones up.
            ++j;
        } else {
            all.push_back(all_[i] + j);
            if (indexed_)
                folded.push_back(std::move(folded_[i]));
            ++i;
        }
    }
    all_ = std::move(all);
    // A partly built index is dropped here, because its texts were not carried over; the build
    // starts again from the first record.
    folded_ = std::move(folded);
    schedule_index_build(0);

    // The rows shown keep their records, now at their new positions.
    j = 0;
    for (std::size_t &row : rows_) {
        while (j < positions.size() && positions[j] <= row + j)
            ++j;
        row += j;
    }
    std::vector<std::size_t> rows;
    rows.reserve(rows_.size() + inserted.size());
    // Inserted records are shown whether or not the search finds them.
    std::merge(rows_.begin(), rows_.end(), inserted.begin(), inserted.end(), std::back_inserter(rows));
    std::vector<bool> is_new(rows.size(), false);
    for (std::size_t added : inserted)
        is_new[static_cast<std::size_t>(std::lower_bound(rows.begin(), rows.end(), added) - rows.begin())] = true;
    const auto runs = runs_of(rows.size(), [&](std::size_t row) { return is_new[row]; });
    if (runs.size() > MOST_RUNS) {
        show_rows(std::move(rows));
        return;
    }
    // Runs are numbered as in the final list, so they go in from first to last. To turn {A, B}
    // into {x, A, y, B}, x goes in at 0 and y then at 2, each row number right at its moment.
    for (const auto &[first, last] : runs) {
        beginInsertRows(QModelIndex(), first, last);
        rows_.insert(rows_.begin() + first, rows.begin() + first, rows.begin() + last + 1);
        endInsertRows();
    }
}

// Expects ascending positions as numbered before the removal.
void RecordTableModel::records_removed(const std::vector<std::size_t> &positions)
{
    // Every later position moves down by the number of entries removed
    // before it.
    const auto shifted = [&positions](std::size_t position) {
        // With 1 and 3 removed, 0 stays, 1 gives GONE, 2 becomes 1 and 4 becomes 2.
        const auto before = std::lower_bound(positions.begin(), positions.end(), position);
        if (before != positions.end() && *before == position)
            return GONE;
        return position - static_cast<std::size_t>(before - positions.begin());
    };
    std::vector<std::size_t> all;
    std::vector<QString> folded;
    all.reserve(all_.size());
    for (std::size_t i = 0; i < all_.size(); ++i) {
        const std::size_t now = shifted(all_[i]);
        if (now == GONE)
            continue;
        all.push_back(now);
        if (indexed_)
            folded.push_back(std::move(folded_[i]));
    }
    all_ = std::move(all);
    folded_ = std::move(folded);
    schedule_index_build(0);

    // Removed rows stay in place as GONE so that the row count holds until the views are told.
    // Until then rows_ isn't sorted and row_of() can't be relied on.
    for (std::size_t &row : rows_)
        row = shifted(row);
    const auto runs = runs_of(rows_.size(), [this](std::size_t row) { return rows_[row] == GONE; });
    if (runs.size() > MOST_RUNS) {
        std::vector<std::size_t> rows;
        rows.reserve(rows_.size());
        std::copy_if(rows_.begin(), rows_.end(), std::back_inserter(rows), [](std::size_t row) { return row != GONE; });
        show_rows(std::move(rows));
        return;
    }
    // From last to first, so that removing a run doesn't shift the rows of those still to go.
    for (auto run = runs.rbegin(); run != runs.rend(); ++run) {
        beginRemoveRows(QModelIndex(), run->first, run->second);
        rows_.erase(rows_.begin() + run->first, rows_.begin() + run->second + 1);
        endRemoveRows();
    }
}

void RecordTableModel::set_search(const QString &text)
{
    const QString needle = fold_for_search(text);
    search_ = text;
    // A longer needle can only narrow what a shorter one inside it showed
    // (rows kept shown since then included).
    const bool narrowing = !needle_.isEmpty() && needle.contains(needle_);
    // Set after the comparison above, which needs the old needle: going from "be" to "bet"
    // narrows, going back searches all records again.
    needle_ = needle;
    if (needle_.isEmpty()) {
        // rows_ is always part of all_, so equal sizes mean that everything is already on show.
        if (rows_.size() != all_.size())
            show_rows(all_);
        return;
    }
    build_index();
    std::vector<std::size_t> rows;
    if (narrowing) {
        std::size_t index = 0;
        for (std::size_t position : rows_) {
            // Finds the record's index in all_, which matches() needs. Both lists ascend, so each
            // search can begin where the last one ended.
            index = static_cast<std::size_t>(
                std::lower_bound(all_.begin() + static_cast<std::ptrdiff_t>(index), all_.end(), position)
                - all_.begin());
            if (index < all_.size() && all_[index] == position && matches(index))
                rows.push_back(position);
        }
    } else {
        for (std::size_t index = 0; index < all_.size(); ++index)
            if (matches(index))
                rows.push_back(all_[index]);
    }
    if (rows != rows_)
        show_rows(std::move(rows));
}

// Swaps the rows in one layout change while persistent indexes, such as a selection's, follow
// their records. The new rows must use the same position numbering as rows_, so callers shift
// rows_ first.
void RecordTableModel::show_rows(std::vector<std::size_t> rows)
{
    Q_EMIT layoutAboutToBeChanged({}, QAbstractItemModel::VerticalSortHint);
    const QModelIndexList before = persistentIndexList();
    std::vector<std::size_t> positions;
    positions.reserve(static_cast<std::size_t>(before.size()));
    // Noted before rows_ is replaced, since afterwards the old row numbers would lead to other
    // records.
    for (const QModelIndex &index : before)
        positions.push_back(position(index.row()));
    rows_ = std::move(rows);
    QModelIndexList after;
    after.reserve(before.size());
    for (qsizetype i = 0; i < before.size(); ++i) {
        const int row =
            positions[static_cast<std::size_t>(i)] == GONE ? -1 : row_of(positions[static_cast<std::size_t>(i)]);
        // An invalid index tells Qt that the record is no longer on show.
        after.append(row < 0 ? QModelIndex() : index(row, before[i].column()));
    }
    changePersistentIndexList(before, after);
    Q_EMIT layoutChanged({}, QAbstractItemModel::VerticalSortHint);
}
