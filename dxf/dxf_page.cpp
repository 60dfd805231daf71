#include "core/file_error.h"
#include "core/projects.h"
#include "core/record_document.h"
#include "core/record_history.h"
#include "core/text_convert.h"
#include "dxf/drawing/drawing_picture.h"
#include "dxf/drawing/drawing_renderer.h"
#include "dxf/drawing/drawing_view.h"
#include "dxf/drawing/preview_sink.h"
#include "dxf/drawing_notes.h"
#include "dxf/layer_records.h"
#include "dxf/layer_table_model.h"
#include "records/project_picker.h"
#include "reports/table_exports.h"
#include "window/main_window.h"
#include "window/messages.h"
#include "window/wait_cursor.h"

#include <QAction>
#include <QFile>
#include <QFileDialog>
#include <QFileInfo>
#include <QFrame>
#include <QHeaderView>
#include <QIcon>
#include <QLabel>
#include <QItemSelectionModel>
#include <QKeySequence>
#include <QMessageBox>
#include <QPixmap>
#include <QPushButton>
#include <QSplitter>
#include <QStyle>
#include <QStyledItemDelegate>
#include <QTableView>
#include <QVBoxLayout>

#include <algorithm>
#include <memory>
#include <new>
#include <optional>
#include <vector>

namespace {

QStringList layer_headings()
{
    QStringList heads;
    for (std::string_view field : LAYER_RECORD_FIELDS)
        heads.append(QString::fromUtf8(field.data(), static_cast<qsizetype>(field.size())));
    return heads;
}

// The picture on a page of the PDF, the width of its table: small enough in
// pixels for the legend's names to be read on paper.
constexpr QSize PDF_PICTURE_SIZE(1000, 625);

// What the PDF of the results carries besides the table: the three totals
// after the layer's name right-aligned, and above the table on the first
// page the picture of the drawing they were measured from, once there is
// one.
PdfDescription results_pdf(const QString &title, const QStringList &heads, const DrawingView *view)
{
    PdfDescription pdf;
    pdf.title = title;
    pdf.number_columns = heads.mid(1);
    pdf.picture = [view] {
        try {
            return view->geometry() ? drawing_picture(*view->geometry(), PDF_PICTURE_SIZE) : QImage();
        } catch (const std::bad_alloc &) {
            return QImage(); // no memory for the picture: the table alone
        }
    };
    return pdf;
}

std::optional<DrawingTakeOff> read_drawing(QWidget *parent, const QString &path)
{
    try {
        return dxf_read_drawing(path);
    } catch (const FileError &error) {
        QMessageBox::warning(parent, QStringLiteral("DXF Okunamadı"),
                             QStringLiteral("DXF dosyası okunamadı.\n\n%1").arg(file_error_text(error)));
        return std::nullopt;
    }
}

// Whether the file at `path` opens for reading now: the reading after it
// may still fail, but a file that is gone or locked is caught before
// anything is let go.
bool opens_for_reading(const QString &path)
{
    QFile file(path);
    return QFileInfo(path).isFile() && file.open(QIODevice::ReadOnly);
}

// The layers of the rows that hold a selected cell, taken from the ranges
// of the selection (a whole table selected is one range, not a million
// cells).
QStringList selected_layers(const QTableView *table, const LayerTableModel &rows)
{
    std::vector<bool> selected(static_cast<std::size_t>(rows.rowCount()), false);
    for (const QItemSelectionRange &range : table->selectionModel()->selection())
        for (int row = range.top(); row <= range.bottom() && row < rows.rowCount(); ++row)
            selected[static_cast<std::size_t>(row)] = true;
    QStringList layers;
    for (int row = 0; row < rows.rowCount(); ++row)
        if (selected[static_cast<std::size_t>(row)])
            layers.append(rows.layer_of(row));
    return layers;
}

// The table as the drawing's legend: beside each layer's name a swatch of
// the colour its lines are drawn in. Painted for the rows shown only, so a
// drawing of a million layers costs nothing more to import.
class LayerSwatches : public QStyledItemDelegate {
public:
    LayerSwatches(const DrawingView *view, const LayerTableModel *rows, QObject *parent)
        : QStyledItemDelegate(parent), view_(view), rows_(rows)
    {
    }

protected:
    void initStyleOption(QStyleOptionViewItem *option, const QModelIndex &index) const override
    {
        QStyledItemDelegate::initStyleOption(option, index);
        const DrawingGeometry *geometry = view_->geometry();
        if (!geometry || index.model() != rows_)
            return;
        const std::optional<std::size_t> layer = geometry->find_layer(to_utf8(rows_->layer_of(index.row())));
        if (!layer)
            return;
        QPixmap swatch(option->decorationSize);
        swatch.fill(layer_line_colour(*geometry, *layer));
        option->icon = QIcon(swatch);
        option->features |= QStyleOptionViewItem::HasDecoration;
    }

private:
    const DrawingView *view_;
    const LayerTableModel *rows_;
};

// The name column takes the room the numbers leave; the numbers' columns
// are as wide as their headings and the first rows need.
void fit_columns(QTableView *table)
{
    QHeaderView *header = table->horizontalHeader();
    header->setResizeContentsPrecision(200);
    for (int column = 1; column < table->model()->columnCount(); ++column)
        header->setSectionResizeMode(column, QHeaderView::ResizeToContents);
}

// How many rows' names the layer column is made wide enough for.
constexpr int NAMED_ROWS = 200;
// The most of the page's width the table takes to show its names whole.
constexpr double WIDEST_TABLE_SHARE = 0.6;

// The width a column of the table needs to show its heading and the cells
// of its first rows whole.
int whole_column_width(const QTableView *table, int column)
{
    int width = table->horizontalHeader()->sectionSizeHint(column);
    const int rows = std::min(table->model()->rowCount(), NAMED_ROWS);
    for (int row = 0; row < rows; ++row)
        width = std::max(width, table->sizeHintForIndex(table->model()->index(row, column)).width());
    return width;
}

// The table's width at which the layer column shows the heading and the
// names of the first rows whole beside the numbers' columns.
int whole_names_width(const QTableView *table)
{
    int width = 2 * table->frameWidth() + table->style()->pixelMetric(QStyle::PM_ScrollBarExtent, nullptr, table);
    for (int column = 0; column < table->model()->columnCount(); ++column)
        width += whole_column_width(table, column);
    return width;
}

// Widens the table in `sides` (its first widget) until the layer column
// shows the names whole, up to a share of the page; the view beside it
// keeps the rest.
void widen_for_names(QSplitter *sides, QTableView *table)
{
    QList<int> sizes = sides->sizes();
    const int total = sizes.value(0) + sizes.value(1);
    if (sizes.size() != 2 || total <= 0)
        return;
    const int wanted = std::min(whole_names_width(table), static_cast<int>(total * WIDEST_TABLE_SHARE));
    if (sizes[0] >= wanted)
        return;
    sides->setSizes({wanted, total - wanted});
}

// A note beside the table: the drawing's unit above it, the curves left
// unmeasured below it. Hidden until an import has something to say.
QLabel *table_note()
{
    auto *note = new QLabel;
    note->setStyleSheet(QStringLiteral("color:#94a3b8"));
    note->setWordWrap(true);
    note->hide();
    return note;
}

void show_notes(QLabel *unit, QLabel *curves, const DrawingNotes &notes)
{
    unit->setText(QStringLiteral("Çizim birimi: ") + QString::fromUtf8(drawing_unit_name(notes.insunits)));
    unit->show();
    const std::string summary = curve_summary(notes.curves.total());
    curves->setText(QStringLiteral("Ölçülmeyen eğri: ") + QString::fromStdString(summary));
    curves->setVisible(!summary.empty());
}

// The table with its notes, one above and one below.
QWidget *with_notes(QLabel *unit, QTableView *table, QLabel *curves)
{
    auto *pane = new QWidget;
    auto *layout = new QVBoxLayout(pane);
    layout->setContentsMargins(0, 0, 0, 0);
    layout->addWidget(unit);
    layout->addWidget(table, 1);
    layout->addWidget(curves);
    return pane;
}

// The view in a frame of the page's look.
QFrame *framed(QWidget *view)
{
    auto *frame = new QFrame;
    frame->setObjectName(QStringLiteral("card"));
    auto *layout = new QVBoxLayout(frame);
    layout->setContentsMargins(8, 8, 8, 8);
    layout->addWidget(view);
    return frame;
}

bool same_filter(const ProjectFilter &a, const ProjectFilter &b) { return a.kind == b.kind && a.id == b.id; }

// What the page shows of the take-offs: each project's last one, read from
// its records when it is chosen; with every record shown, as always, the
// rows of the last import of this run, or none. The drawing of the last
// import is shown while its filter is chosen.
class TakeOffShown : public QObject {
public:
    TakeOffShown(Main &main, LayerTableModel *rows, DrawingView *view, QLabel *unit, QLabel *curves)
        : QObject(rows), main_(main), rows_(rows), view_(view), unit_(unit), curves_(curves)
    {
    }

    const ProjectFilter &filter() const { return filter_; }

    // The chosen filter's rows and drawing, when another filter was shown.
    void follow_choice()
    {
        if (!same_filter(main_.project_filter(), filter_))
            show(main_.project_filter());
    }

    // The records were changed by another page (a project deleted with its
    // records): the rows anew.
    void records_changed(const QStringList &keys)
    {
        if (keys.contains(QStringLiteral("dxf")))
            show(main_.project_filter());
    }

    // The window read the document again ("Yeniden Yükle" after another
    // program changed the data file), keeping the one before alive while
    // the pages turn to the new one: the rows show the records read, as the
    // chosen filter shows them (with every record shown, only after an
    // import of this run, as at a start), and the drawing and its notes stay
    // only beside the very results measured from it.
    void start_over()
    {
        const ProjectFilter filter = main_.project_filter();
        const Rows now = rows_under(filter);
        if (drawing_
            && !(same_filter(drawing_filter_, filter)
                 && same_rows({rows_->records(), rows_->positions()}, now)))
            drawing_.reset();
        show(filter);
    }

    // The register changed (a project renamed, added, deleted, given its
    // id): the "Proje" column's names anew, and the column only while the
    // document files records under projects.
    void projects_changed(const QString &key)
    {
        if (key != QLatin1String("projects"))
            return;
        rows_->show_added_column(project_column_shown(main_));
        rows_->added_column_changed();
    }

    // The records at `positions` were filed under another project in place:
    // with every record shown their rows show it; under one project's choice
    // they may leave or come, and the rows are those of the choice anew.
    void records_refiled(const std::vector<std::size_t> &positions)
    {
        if (filter_.kind != ProjectFilter::Kind::All) {
            show(filter_);
            return;
        }
        rows_->show_added_column(project_column_shown(main_));
        rows_->records_changed(positions);
    }

    // Before an import changes the collection: no row may point into it.
    void let_go() { rows_->show_records(nullptr); }

    // Before a drawing is read: the one before goes, from the view and from
    // here, so that a drawing of a million layers read again never holds
    // two.
    void let_go_of_drawing()
    {
        drawing_.reset();
        view_->set_geometry(nullptr);
    }

    void imported(std::shared_ptr<const DrawingGeometry> geometry, DrawingNotes notes)
    {
        imported_all_ = imported_all_ || filter_.kind == ProjectFilter::Kind::All;
        drawing_ = std::move(geometry);
        drawing_filter_ = filter_;
        notes_ = std::move(notes);
        show(filter_);
    }

private:
    struct Rows {
        const Json *collection = nullptr;
        std::vector<std::size_t> positions;
    };

    Rows rows_under(const ProjectFilter &filter) const
    {
        const Json *collection = main_.d.find("dxf");
        if (filter.kind != ProjectFilter::Kind::All)
            return {collection, positions_shown_under(collection, filter, main_.known_project_ids())};
        if (!imported_all_)
            return {};
        return {collection, record_positions(collection)};
    }

    static bool same_rows(const Rows &a, const Rows &b)
    {
        if (a.positions.size() != b.positions.size())
            return false;
        // The rows' collection may have changed in place (another user's
        // import): positions past its end hold nothing of what was shown.
        for (std::size_t i = 0; i < a.positions.size(); ++i)
            if (a.positions[i] >= a.collection->items().size()
                || !(a.collection->items()[a.positions[i]] == b.collection->items()[b.positions[i]]))
                return false;
        return true;
    }

    void show(const ProjectFilter &filter)
    {
        filter_ = filter;
        // The notes first: the view fits the drawing to the room they leave.
        const bool drawn = drawing_ && same_filter(drawing_filter_, filter);
        if (drawn) {
            show_notes(unit_, curves_, notes_);
        } else {
            unit_->hide();
            curves_->hide();
        }
        Rows rows = rows_under(filter);
        rows_->show_records(rows.collection, std::move(rows.positions));
        rows_->show_added_column(project_column_shown(main_));
        view_->set_geometry(drawn ? drawing_ : nullptr);
    }

    Main &main_;
    LayerTableModel *const rows_;
    DrawingView *const view_;
    QLabel *const unit_;
    QLabel *const curves_;
    ProjectFilter filter_;
    bool imported_all_ = false; // an import made with every record shown, in this run
    std::shared_ptr<const DrawingGeometry> drawing_;
    ProjectFilter drawing_filter_;
    DrawingNotes notes_;
};

// "Projeye Ata…" in the table's menu: the selected rows' records filed under
// a project (or under none) as one change, which "Geri Al" takes back and
// "Yinele" makes again. An import, or the records changed by anyone else,
// starts the history over: its positions no longer hold.
class TakeOffFiling : public QObject {
public:
    TakeOffFiling(Main &main, QTableView *table, LayerTableModel *rows, TakeOffShown *shown)
        : QObject(table), main_(main), table_(table), rows_(rows), shown_(shown)
    {
        assign_ = new QAction(QStringLiteral("Projeye Ata…"), this);
        connect(assign_, &QAction::triggered, this, &TakeOffFiling::assign_selected);
        // On the table only: an open cell editor keeps the keys for its text.
        undo_ = new QAction(QStringLiteral("Geri Al"), this);
        undo_->setShortcut(QKeySequence(Qt::CTRL | Qt::Key_Z));
        undo_->setShortcutContext(Qt::WidgetShortcut);
        connect(undo_, &QAction::triggered, this, [this] { take_step(false); });
        redo_ = new QAction(QStringLiteral("Yinele"), this);
        redo_->setShortcuts({QKeySequence(Qt::CTRL | Qt::Key_Y), QKeySequence(Qt::CTRL | Qt::SHIFT | Qt::Key_Z)});
        redo_->setShortcutContext(Qt::WidgetShortcut);
        connect(redo_, &QAction::triggered, this, [this] { take_step(true); });
        auto *line = new QAction(this);
        line->setSeparator(true);
        table_->addActions({assign_, line, undo_, redo_});
        table_->setContextMenuPolicy(Qt::ActionsContextMenu);
        connect(table_->selectionModel(), &QItemSelectionModel::selectionChanged, this,
                &TakeOffFiling::update_actions);
        connect(rows_, &QAbstractItemModel::rowsRemoved, this, &TakeOffFiling::update_actions);
        update_actions();
    }

    void start_over()
    {
        history_ = ChangeHistory();
        update_actions();
    }

private:
    std::vector<std::size_t> selected_positions() const
    {
        std::vector<bool> marked(static_cast<std::size_t>(rows_->rowCount()), false);
        for (const QItemSelectionRange &range : table_->selectionModel()->selection())
            for (int row = std::max(range.top(), 0); row <= range.bottom() && row < rows_->rowCount(); ++row)
                marked[static_cast<std::size_t>(row)] = true;
        std::vector<std::size_t> positions;
        for (std::size_t row = 0; row < marked.size(); ++row)
            if (marked[row])
                positions.push_back(rows_->position(static_cast<int>(row)));
        return positions;
    }

    void assign_selected()
    {
        const Json *records = rows_->records();
        if (!records || records != main_.d.find("dxf"))
            return;
        std::optional<ProjectAssignment> assignment = ask_project_assignment(main_, *records, selected_positions());
        if (!assignment)
            return;
        if (!assignment->change.positions().empty()
            && commit(assignment->change, true, QStringLiteral("Kayıtlar projeye atanmadı; hiçbir şey kaydedilmedi.")))
            history_.made(std::move(assignment->change));
        else
            take_back_given_id(main_, *assignment); // the project's new id goes with the assignment that needed it
        update_actions();
    }

    void take_step(bool forth)
    {
        const CollectionChange *change = forth ? history_.next_redo() : history_.next_undo();
        if (change && commit(*change, forth))
            forth ? history_.redone() : history_.undone();
        update_actions();
    }

    // A shared store that shows the change itself (another user's records
    // came with it) has the rows shown anew by the document's signal.
    bool commit(const CollectionChange &change, bool forth, const QString &failure_note = {})
    {
        const ChangeOutcome outcome =
            main_.change_document(DocumentChange::collection_step("dxf", change, forth), failure_note);
        if (!outcome.kept())
            return false;
        if (!outcome.shown)
            shown_->records_refiled(change.positions());
        main_.tell_records_changed("dxf");
        return true;
    }

    void update_actions()
    {
        assign_->setEnabled(table_->selectionModel()->hasSelection());
        undo_->setEnabled(history_.next_undo() != nullptr);
        redo_->setEnabled(history_.next_redo() != nullptr);
    }

    Main &main_;
    QTableView *const table_;
    LayerTableModel *const rows_;
    TakeOffShown *const shown_;
    ChangeHistory history_;
    QAction *assign_ = nullptr;
    QAction *undo_ = nullptr;
    QAction *redo_ = nullptr;
};

} // namespace

QWidget *Main::page_dxf()
{
    const QString title = QStringLiteral("AutoCAD DXF Metraj");
    auto [page, layout] = base(title, QStringLiteral("DWG dosyasını DXF kaydedip buradan içe aktarın."));
    auto *button = new QPushButton(QStringLiteral("DXF Yükle ve Metraj Çıkar"));
    const QStringList heads = layer_headings();
    auto *rows = new LayerTableModel(heads);
    rows->set_added_column(project_column_heading(),
                           [this](const Json &record) { return project_column_text(*this, record); });
    QTableView *records = table(rows);
    rows->setParent(records);
    fit_columns(records);
    auto *view = new DrawingView;
    // The results beside the drawing they were measured from, the table
    // about a third of the width.
    auto *sides = new QSplitter(Qt::Horizontal);
    sides->setChildrenCollapsible(false);
    QLabel *unit = table_note();
    QLabel *curves = table_note();
    sides->addWidget(with_notes(unit, records, curves));
    sides->addWidget(framed(view));
    sides->setStretchFactor(0, 2);
    sides->setStretchFactor(1, 3);
    sides->setSizes({2000, 3000});
    // Once the user has moved the split, an import leaves it where it is.
    auto split_moved = std::make_shared<bool>(false);
    connect(sides, &QSplitter::splitterMoved, sides, [split_moved] { *split_moved = true; });
    layout->addWidget(button);
    layout->addWidget(sides, 1);
    add_table_exports(layout, *this, records, QStringLiteral("dxf_metraj.csv"), results_pdf(title, heads, view));

    // The layers of the selected rows are drawn in full.
    records->setItemDelegateForColumn(0, new LayerSwatches(view, rows, records));
    connect(records->selectionModel(), &QItemSelectionModel::selectionChanged, view,
            [records, view, rows] { view->set_selected_layers(selected_layers(records, *rows)); });

    auto *shown = new TakeOffShown(*this, rows, view, unit, curves);
    shown->follow_choice();
    auto *filing = new TakeOffFiling(*this, records, rows, shown);
    connect(this, &Main::project_filter_changed, shown, &TakeOffShown::follow_choice);
    connect(this, &Main::records_changed, shown, &TakeOffShown::projects_changed);
    connect(this, &Main::document_replaced, shown, [shown, filing] {
        filing->start_over();
        shown->start_over();
    });
    connect(this, &Main::collections_changed, shown, [shown, filing](const QStringList &keys) {
        if (keys.contains(QStringLiteral("dxf")))
            filing->start_over();
        shown->records_changed(keys);
    });
    // Another user's import in a shared store comes as a document read
    // again does, without the drawing this program does not have. The
    // history stays: the store finds the records of its steps by its own
    // keys, wherever the other user's change moved them.
    connect(this, &Main::document_changed, shown, [shown](const QStringList &members) {
        if (members.contains(QStringLiteral("dxf")))
            shown->start_over();
    });

    // The file is read before anything changes, so a file that can't be
    // read leaves the table, the collection, the data file and the drawing
    // as they were.
    auto load = [this, records, sides, split_moved, shown, filing] {
        const QString path = QFileDialog::getOpenFileName(this, QStringLiteral("DXF Seç"), QString(),
                                                          QStringLiteral("DXF Files (*.dxf)"));
        if (path.isEmpty())
            return;
        // Reading, the records, the table, the drawing and the save: the
        // whole import.
        WaitCursor wait;
        // The picture of the drawing before goes before the new one is read,
        // unless the file can't even be opened, which leaves it shown.
        if (opens_for_reading(path))
            shown->let_go_of_drawing();
        std::optional<DrawingTakeOff> drawing = read_drawing(this, path);
        if (!drawing)
            return;
        // What the drawing before left, its rows and records, goes before
        // the new ones are made: a drawing of a million layers imported
        // again never holds two of them.
        // With one project chosen only its records are replaced.
        shown->let_go();
        filing->start_over();
        const ProjectFilter filter = shown->filter();
        if (filter.kind == ProjectFilter::Kind::All)
            d.set("dxf", Json::array());
        // Every LINE, LWPOLYLINE and INSERT gives its layer an entry.
        const bool measured_nothing = drawing->totals.empty();
        DrawingNotes notes = drawing->totals.notes();
        // A drawing of a million layers: its totals go as its records come.
        Json layers = take_layer_records(std::move(drawing->totals));
        drawing->totals = {};
        if (!d.find("dxf"))
            d.set("dxf", Json::array());
        replace_records_under(*d.find("dxf"), filter, known_project_ids(), std::move(layers));
        shown->imported(std::make_shared<const DrawingGeometry>(std::move(drawing->geometry)), std::move(notes));
        if (!*split_moved)
            widen_for_names(sides, records);
        // A shared store that can't keep the list puts its own back, and the
        // rows follow it.
        change_document(DocumentChange::list_replaced("dxf"));
        tell_records_changed("dxf");
        if (measured_nothing) {
            wait.end();
            QMessageBox::information(this, QStringLiteral("Sonuç Yok"),
                                     QStringLiteral("Çizimde ölçülen çizgi, çoklu çizgi ya da blok bulunamadı."));
        }
    };
    connect(button, &QPushButton::clicked, this, load);
    return page;
}
