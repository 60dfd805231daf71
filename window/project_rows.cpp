/*
 * Shows projects as rows of a name and a progress bar without a widget for each. The model keeps
 * positions and labels and looks a project up in the register whenever a progress cell is read;
 * the delegate paints a bar if the cell has a value and plain text otherwise. Each reset of the
 * model makes the view shorten the last row, fit the name column and announce a new height. Row
 * height, spacing and column gap are shared by the painting and the size calculations, so a change
 * to one of them reaches both.
 */
#include "window/project_rows.h"

#include "core/numbers.h"
#include "core/projects.h"

#include <QEvent>
#include <QHeaderView>
#include <QPainter>
#include <QPainterPath>

#include <algorithm>
#include <limits>
#include <string>

namespace {

// The colours and measures of the page's labels and of its bars.
const QColor caption_colour(0x94, 0xa3, 0xb8);
const QColor value_colour(0xe5, 0xe7, 0xeb);
const QColor bar_background(0x11, 0x18, 0x27);
const QColor bar_border(0x33, 0x41, 0x55);
const QColor bar_text(0xf8, 0xfa, 0xfc);
const QColor bar_chunk(0xf9, 0x73, 0x16);
constexpr int bar_height = 24; // 22 inside a 1 pixel border
constexpr int bar_radius = 6;
// One less than bar_radius, as the chunk lies one pixel further in, behind the border.
constexpr int chunk_radius = 5;
constexpr int row_spacing = 6;
// A row is a bar high, followed by the spacing to the next one.
constexpr int row_height = bar_height + row_spacing;
constexpr int column_spacing = 14; // between a name and its bar
constexpr int bar_minimum_width = 120;
constexpr int fewest_rows_shown = 3;
// The name column is as wide as the widest of this many longest names: in a
// register of thousands, one measured beside the others is all but never
// wider, and would only be cut short.
constexpr std::size_t names_measured = 100;

const QString no_progress = QStringLiteral("—");

void paint_bar(QPainter *painter, const QRect &cell, int value, const QString &text)
{
    // The border's line on whole pixels, the chunk filling those inside it.
    const QRect outline(cell.left(), cell.top(), cell.width(), bar_height);
    // A one pixel line is centred on its path: through the middle of the pixels it stays sharp,
    // while on whole coordinates antialiasing would spread it over two.
    const QRectF border = QRectF(outline).adjusted(0.5, 0.5, -0.5, -0.5);
    painter->setRenderHint(QPainter::Antialiasing);
    painter->setPen(bar_border);
    painter->setBrush(bar_background);
    painter->drawRoundedRect(border, bar_radius, bar_radius);

    const QRect inside = outline.adjusted(1, 1, -1, -1);
    // Multiplied before dividing, or the integer division would give 0 for every value below the
    // maximum. In a cell 120 wide the inside is 118, so 625 fills 118 * 625 / 1000 = 73 pixels. A
    // small value can round down to 0, and then no chunk is drawn.
    const int filled = inside.width() * value / ProjectProgress::PROGRESS_MAXIMUM;
    if (filled > 0) {
        painter->setPen(Qt::NoPen);
        painter->setBrush(bar_chunk);
        painter->drawRoundedRect(QRect(inside.topLeft(), QSize(filled, inside.height())), chunk_radius, chunk_radius);
    }
    painter->setPen(bar_text);
    painter->drawText(outline, Qt::AlignCenter, text);
}

// For a name, `right_gap` is the same column_spacing that fit_name_column adds to the widest
// measured name, so that this name just fits. A wider one ends in an ellipsis.
void paint_text(QPainter *painter, const QStyleOptionViewItem &option, const QString &text, const QColor &colour,
                int right_gap)
{
    // Beside the bar, within its height.
    const QRect room(option.rect.left(), option.rect.top(), option.rect.width() - right_gap, bar_height);
    const bool fits = option.fontMetrics.horizontalAdvance(text) <= room.width();
    painter->setPen(colour);
    painter->drawText(room, int(Qt::AlignLeft | Qt::AlignVCenter),
                      fits ? text : option.fontMetrics.elidedText(text, Qt::ElideRight, room.width()));
}

} // namespace

ProjectProgress progress_of(const Json &project) { return progress_of_value(project.find("İlerleme %")); }

ProjectProgress progress_of_value(const Json *typed)
{
    const std::optional<double> progress = progress_value(typed);
    if (!progress)
        return {std::nullopt, no_progress};
    // A typed text keeps its own form, such as its decimal comma, and loses its percent sign
    // because one is put in front below. A JSON number is formatted by Qt instead.
    const QString number = typed && typed->is_string()
        ? QString::fromStdString(std::string(without_percent_sign(typed->as_string())))
        : QString::number(*progress);
    // Tenths of a percent: 62.5 becomes 62.5 * 1000 / 100 = 625.
    return {qRound(*progress * ProjectProgress::PROGRESS_MAXIMUM / 100.0), QStringLiteral("%") + number};
}

ProjectRowsModel::ProjectRowsModel(std::function<const Json *()> projects, QObject *parent)
    : QAbstractTableModel(parent), projects_(std::move(projects))
{
}

// Asks for the register on every call and checks the position against it, since the document may
// have changed after the rows were made. The pointer leads into the register and is for use at
// once, not for keeping.
const Json *ProjectRowsModel::project(std::size_t position) const
{
    const Json *projects = projects_();
    if (!projects || !projects->is_array() || position >= projects->items().size())
        return nullptr;
    const Json &project = projects->items()[position];
    return project.is_object() ? &project : nullptr;
}

void ProjectRowsModel::show_register(const Labels &labels)
{
    beginResetModel();
    rows_.clear();
    rows_.reserve(labels.size());
    // Leaving labels out means that a row number is not a register position: if position 1 of 0, 1
    // and 2 holds no object, row 1 stands for position 2. Hence each row carries its position.
    for (const auto &label : labels)
        if (project(label.first))
            rows_.push_back(label);
    endResetModel();
}

void ProjectRowsModel::clear()
{
    // Without rows there is nothing to reset, and the view is spared a new layout.
    if (rows_.empty())
        return;
    beginResetModel();
    rows_.clear();
    endResetModel();
}

int ProjectRowsModel::rowCount(const QModelIndex &parent) const
{
    return parent.isValid() ? 0 : static_cast<int>(rows_.size());
}

int ProjectRowsModel::columnCount(const QModelIndex &parent) const { return parent.isValid() ? 0 : 2; }

QVariant ProjectRowsModel::data(const QModelIndex &index, int role) const
{
    if (!index.isValid() || index.row() >= rowCount())
        return {};
    const auto &[position, label] = rows_[static_cast<std::size_t>(index.row())];
    const bool name = index.column() == NAME_COLUMN;
    // A record gone since the rows were shown (until they are shown anew)
    // has no progress.
    const auto progress = [this, position = position] {
        // Read afresh for each role, so that an edited progress shows at the next repaint without
        // a reset.
        const Json *record = project(position);
        return record ? progress_of(*record) : progress_of_value(nullptr);
    };
    switch (role) {
    case Qt::DisplayRole:
        return name ? label : progress().text;
    case Qt::ToolTipRole:
        return name ? QVariant(label) : QVariant();
    case VALUE_ROLE: {
        if (name)
            return {};
        const std::optional<int> value = progress().value;
        // The invalid value, unlike a 0, tells the delegate to draw the text without a bar.
        return value ? QVariant(*value) : QVariant();
    }
    default:
        return {};
    }
}

void ProjectRowDelegate::paint(QPainter *painter, const QStyleOptionViewItem &option, const QModelIndex &index) const
{
    const QString text = index.data(Qt::DisplayRole).toString();
    // The pen, brush, font and antialiasing set below must not carry over to the next cell, as the
    // view paints them all with one painter.
    painter->save();
    painter->setFont(option.font);
    if (index.column() == ProjectRowsModel::NAME_COLUMN) {
        paint_text(painter, option, text, caption_colour, column_spacing);
    } else if (const QVariant value = index.data(ProjectRowsModel::VALUE_ROLE); value.isValid()) {
        paint_bar(painter, option.rect, value.toInt(), text);
    } else {
        paint_text(painter, option, text, value_colour, 0);
    }
    painter->restore();
}

QSize ProjectRowDelegate::sizeHint(const QStyleOptionViewItem &option, const QModelIndex &index) const
{
    if (index.column() != ProjectRowsModel::NAME_COLUMN)
        return {bar_minimum_width, row_height};
    return {option.fontMetrics.horizontalAdvance(index.data(Qt::DisplayRole).toString()) + column_spacing, row_height};
}

int ProjectRowsModel::widest_name(const QFontMetrics &metrics, std::size_t measured) const
{
    // Pointers, so that the partition below moves no strings; they are valid as long as rows_ is
    // unchanged.
    std::vector<const QString *> names;
    names.reserve(rows_.size());
    for (const auto &row : rows_)
        names.push_back(&row.second);
    if (names.size() > measured) {
        // Brings the longest names to the front without sorting them, which keeps thousands of
        // rows cheap. Length here is the number of characters, so the result is an estimate: a
        // shorter name in wide letters may be left unmeasured and then cut when painted.
        std::nth_element(names.begin(), names.begin() + static_cast<std::ptrdiff_t>(measured), names.end(),
                         [](const QString *a, const QString *b) { return a->size() > b->size(); });
        names.resize(measured);
    }
    int widest = 0;
    for (const QString *name : names)
        widest = std::max(widest, metrics.horizontalAdvance(*name));
    return widest;
}

ProjectRowsView::ProjectRowsView(ProjectRowsModel *model, QWidget *parent) : QTableView(parent)
{
    setModel(model);
    // The view doesn't own its delegate; the parent given here deletes it.
    setItemDelegate(new ProjectRowDelegate(this));
    setObjectName(QStringLiteral("projectRows"));
    setStyleSheet(QStringLiteral("QTableView#projectRows{background:transparent;border:0}"));
    setFrameShape(QFrame::NoFrame);
    setShowGrid(false);
    setSelectionMode(QAbstractItemView::NoSelection);
    setEditTriggers(QAbstractItemView::NoEditTriggers);
    setFocusPolicy(Qt::NoFocus);
    setMouseTracking(false);
    setWordWrap(false);
    setHorizontalScrollBarPolicy(Qt::ScrollBarAlwaysOff);
    setVerticalScrollMode(QAbstractItemView::ScrollPerPixel);
    // With Maximum, sizeHint is the upper limit: the view can shrink to minimumSizeHint and
    // scroll, but doesn't stretch past its rows.
    setSizePolicy(QSizePolicy::Expanding, QSizePolicy::Maximum);
    horizontalHeader()->hide();
    horizontalHeader()->setMinimumSectionSize(0);
    horizontalHeader()->setSectionResizeMode(ProjectRowsModel::NAME_COLUMN, QHeaderView::Fixed);
    horizontalHeader()->setSectionResizeMode(ProjectRowsModel::PROGRESS_COLUMN, QHeaderView::Stretch);
    verticalHeader()->hide();
    verticalHeader()->setSectionResizeMode(QHeaderView::Fixed);
    verticalHeader()->setMinimumSectionSize(0);
    verticalHeader()->setDefaultSectionSize(row_height);
    // The page grows or shrinks with the number of rows; the last row needs
    // no spacing below it.
    connect(model, &QAbstractItemModel::modelReset, this, [this, model] {
        // Connected after setModel, so the header has already taken in the new rows when this
        // runs. The reset also brought the other rows back to the default height.
        if (const int rows = model->rowCount(); rows > 0)
            verticalHeader()->resizeSection(rows - 1, bar_height);
        fit_name_column();
        updateGeometry();
    });
}

void ProjectRowsView::fit_name_column()
{
    // Applies the style sheet's font first; otherwise the names could be measured in another font
    // than they are painted in.
    ensurePolished();
    // Holds because the constructor accepts no other model; setting one of another type later
    // would break the cast.
    const auto *rows = static_cast<const ProjectRowsModel *>(model());
    horizontalHeader()->resizeSection(ProjectRowsModel::NAME_COLUMN,
                                      rows->widest_name(fontMetrics(), names_measured) + column_spacing);
}

void ProjectRowsView::changeEvent(QEvent *event)
{
    QTableView::changeEvent(event);
    if (event->type() == QEvent::FontChange)
        fit_name_column();
}

int ProjectRowsView::height_for_rows(int rows) const
{
    // Three rows take 3 * 30 - 6 = 84 pixels plus the frame, the 6 being the spacing the last row
    // goes without. Counted in long long, since a huge register could overflow an int before the
    // cap at Qt's largest widget size.
    const long long wanted =
        rows > 0 ? static_cast<long long>(rows) * row_height - row_spacing + 2LL * frameWidth() : 0;
    return static_cast<int>(std::min<long long>(wanted, QWIDGETSIZE_MAX));
}

QSize ProjectRowsView::sizeHint() const
{
    return {QTableView::sizeHint().width(), height_for_rows(model()->rowCount())};
}

QSize ProjectRowsView::minimumSizeHint() const
{
    // A register of one or two projects asks only for its own rows, so the minimum never exceeds
    // the height in sizeHint.
    return {QTableView::minimumSizeHint().width(), height_for_rows(std::min(model()->rowCount(), fewest_rows_shown))};
}
