#include "dxf/layer_table_model.h"

#include "core/display_text.h"
#include "core/json.h"
#include "core/record_document.h"
#include "core/text_convert.h"
#include "window/table_roles.h"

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
        beginRemoveRows({}, 0, rowCount() - 1);
        collection_ = nullptr;
        std::vector<std::size_t>().swap(positions_);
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

QString LayerTableModel::layer_of(int row) const
{
    const Json *name = field(row, 0);
    return name && name->is_string() ? QString::fromStdString(name->as_string()) : QString();
}

int LayerTableModel::rowCount(const QModelIndex &parent) const
{
    return parent.isValid() ? 0 : static_cast<int>(positions_.size());
}

int LayerTableModel::columnCount(const QModelIndex &parent) const
{
    return parent.isValid() ? 0 : static_cast<int>(headings_.size());
}

const Json *LayerTableModel::field(int row, int column) const
{
    if (!collection_ || row < 0 || column < 0 || static_cast<std::size_t>(row) >= positions_.size()
        || static_cast<std::size_t>(column) >= keys_.size())
        return nullptr;
    const Json &record = collection_->items()[positions_[static_cast<std::size_t>(row)]];
    return record.find(keys_[static_cast<std::size_t>(column)]);
}

quint64 LayerTableModel::cell_key(int row, int column)
{
    return (quint64{static_cast<quint32>(row)} << 32) | static_cast<quint32>(column);
}

QVariant LayerTableModel::data(const QModelIndex &index, int role) const
{
    if (!checkIndex(index, CheckIndexOption::IndexIsValid))
        return {};
    const Json *value = field(index.row(), index.column());
    if (role == StoredValueRole)
        return value ? stored_value(*value) : QVariant();
    if (role != Qt::DisplayRole && role != Qt::EditRole)
        return {};
    if (const auto edit = edits_.constFind(cell_key(index.row(), index.column())); edit != edits_.cend())
        return *edit;
    return value ? display_text(*value) : QString();
}

bool LayerTableModel::setData(const QModelIndex &index, const QVariant &value, int role)
{
    if (!checkIndex(index, CheckIndexOption::IndexIsValid) || role != Qt::EditRole)
        return false;
    edits_.insert(cell_key(index.row(), index.column()), value.toString());
    Q_EMIT dataChanged(index, index, {Qt::DisplayRole, Qt::EditRole});
    return true;
}

Qt::ItemFlags LayerTableModel::flags(const QModelIndex &index) const
{
    if (!checkIndex(index, CheckIndexOption::IndexIsValid))
        return Qt::NoItemFlags;
    return Qt::ItemIsSelectable | Qt::ItemIsEditable | Qt::ItemIsEnabled;
}

QVariant LayerTableModel::headerData(int section, Qt::Orientation orientation, int role) const
{
    if (orientation != Qt::Horizontal || role != Qt::DisplayRole || section < 0 || section >= headings_.size())
        return QAbstractTableModel::headerData(section, orientation, role);
    return headings_[section];
}
