/*
 * Serves a Qt table straight from JSON records: a row picks an entry of positions_, that entry
 * picks the item in the collection, and the column picks the key looked up in it. Typed text is
 * the one thing kept per cell, in edits_, and data() prefers it to the stored field. Rows and
 * columns come and go between Qt's begin and end calls, so views stay in step. A column number of
 * heading_count() or more means the added column, which data(), setData() and flags() handle
 * before any key lookup.
 */
#include "dxf/layer_table_model.h"

#include "core/display_text.h"
#include "core/json.h"
#include "core/record_document.h"
#include "core/text_convert.h"
#include "window/table_roles.h"

#include <algorithm>
#include <utility>

LayerTableModel::LayerTableModel(QStringList headings, QObject *parent)
    : QAbstractTableModel(parent), headings_(std::move(headings))
{
    keys_.reserve(static_cast<std::size_t>(headings_.size()));
    for (const QString &heading : std::as_const(headings_))
        keys_.push_back(to_utf8(heading));
}

void LayerTableModel::show_records(const Json *collection) { show_records(collection, record_positions(collection)); }

void LayerTableModel::show_records(const Json *collection, std::vector<std::size_t> positions)
{
    // The rows go and come as rows, so that a view keeps its settings and
    // hears what a table's refill would tell it.
    if (!positions_.empty()) {
        // The old positions must still be in place here, since rowCount() reads them: three rows
        // are announced as 0 to 2.
        beginRemoveRows({}, 0, rowCount() - 1);
        collection_ = nullptr;
        std::vector<std::size_t>().swap(positions_);
        // Edits are keyed by row number, not by record, so any left over would appear on the new
        // records in the same rows.
        edits_.clear();
        edits_.squeeze();
        endRemoveRows();
    }
    if (!collection || positions.empty())
        return;
    beginInsertRows({}, 0, static_cast<int>(positions.size()) - 1);
    collection_ = collection;
    positions_ = std::move(positions);
    endInsertRows();
}

void LayerTableModel::set_added_column(QString heading, std::function<QString(const Json &record)> text)
{
    added_heading_ = std::move(heading);
    added_text_ = std::move(text);
}

void LayerTableModel::show_added_column(bool shown)
{
    // data() calls added_text_ without a test, so the column can't be shown before a function is
    // set. An unchanged state returns early, or views would be told of a second insertion or
    // removal.
    if (shown == added_shown_ || (shown && !added_text_))
        return;
    // heading_count() leaves the added column out, so the number is the same for showing and
    // hiding: with four headings it is 4.
    const int column = heading_count();
    if (shown) {
        beginInsertColumns({}, column, column);
        added_shown_ = true;
        endInsertColumns();
    } else {
        beginRemoveColumns({}, column, column);
        added_shown_ = false;
        endRemoveColumns();
    }
}

void LayerTableModel::added_column_changed()
{
    if (added_shown_ && !positions_.empty())
        Q_EMIT dataChanged(index(0, heading_count()), index(rowCount() - 1, heading_count()),
                           {Qt::DisplayRole, Qt::EditRole});
}

void LayerTableModel::records_changed(const std::vector<std::size_t> &positions)
{
    // Both lists ascend: one pass finds the rows.
    auto next = positions_.begin();
    for (std::size_t position : positions) {
        // The search resumes at the last hit. With rows at 2, 5, 9 and changes at 5 and 7, 5 gives
        // row 1, then 7 stops at 9 and is skipped as not shown.
        next = std::lower_bound(next, positions_.end(), position);
        if (next == positions_.end())
            return;
        if (*next != position)
            continue;
        const int row = static_cast<int>(next - positions_.begin());
        Q_EMIT dataChanged(index(row, 0), index(row, columnCount() - 1), {Qt::DisplayRole, Qt::EditRole});
    }
}

QString LayerTableModel::layer_of(int row) const
{
    // Reads the record under the first heading's key, bypassing edits_.
    const Json *name = field(row, 0);
    return name && name->is_string() ? QString::fromStdString(name->as_string()) : QString();
}

int LayerTableModel::rowCount(const QModelIndex &parent) const
{
    return parent.isValid() ? 0 : static_cast<int>(positions_.size());
}

int LayerTableModel::columnCount(const QModelIndex &parent) const
{
    return parent.isValid() ? 0 : heading_count() + (added_shown_ ? 1 : 0);
}

const Json *LayerTableModel::record(int row) const
{
    if (!collection_ || row < 0 || static_cast<std::size_t>(row) >= positions_.size())
        return nullptr;
    return &collection_->items()[positions_[static_cast<std::size_t>(row)]];
}

const Json *LayerTableModel::field(int row, int column) const
{
    const Json *found = record(row);
    if (!found || column < 0 || static_cast<std::size_t>(column) >= keys_.size())
        return nullptr;
    return found->find(keys_[static_cast<std::size_t>(column)]);
}

quint64 LayerTableModel::cell_key(int row, int column)
{
    // The row fills the high 32 bits and the column the low 32, so no two cells share a key: row
    // 2, column 3 gives 2 * 4294967296 + 3 = 8589934595.
    return (quint64{static_cast<quint32>(row)} << 32) | static_cast<quint32>(column);
}

QVariant LayerTableModel::data(const QModelIndex &index, int role) const
{
    if (!checkIndex(index, CheckIndexOption::IndexIsValid))
        return {};
    if (index.column() >= heading_count()) {
        if (role != Qt::DisplayRole && role != Qt::EditRole && role != StoredValueRole)
            return {};
        const Json *found = record(index.row());
        return found ? added_text_(*found) : QString();
    }
    const Json *value = field(index.row(), index.column());
    // Answered before edits_ is consulted, so typed text never reaches this role.
    if (role == StoredValueRole)
        return value ? stored_value(*value) : QVariant();
    if (role != Qt::DisplayRole && role != Qt::EditRole)
        return {};
    // Presence decides, not content: a cell cleared by the user stays blank instead of falling
    // back to the stored text.
    if (const auto edit = edits_.constFind(cell_key(index.row(), index.column())); edit != edits_.cend())
        return *edit;
    return value ? display_text(*value) : QString();
}

bool LayerTableModel::setData(const QModelIndex &index, const QVariant &value, int role)
{
    if (!checkIndex(index, CheckIndexOption::IndexIsValid) || role != Qt::EditRole || index.column() >= heading_count())
        return false;
    edits_.insert(cell_key(index.row(), index.column()), value.toString());
    Q_EMIT dataChanged(index, index, {Qt::DisplayRole, Qt::EditRole});
    return true;
}

Qt::ItemFlags LayerTableModel::flags(const QModelIndex &index) const
{
    if (!checkIndex(index, CheckIndexOption::IndexIsValid))
        return Qt::NoItemFlags;
    if (index.column() >= heading_count())
        return Qt::ItemIsSelectable | Qt::ItemIsEnabled;
    return Qt::ItemIsSelectable | Qt::ItemIsEditable | Qt::ItemIsEnabled;
}

QVariant LayerTableModel::headerData(int section, Qt::Orientation orientation, int role) const
{
    // columnCount() bounds the section, so the added heading is given only while its column is
    // shown.
    if (orientation != Qt::Horizontal || role != Qt::DisplayRole || section < 0 || section >= columnCount())
        return QAbstractTableModel::headerData(section, orientation, role);
    return section < heading_count() ? headings_[section] : added_heading_;
}
