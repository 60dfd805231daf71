#include "records/record_page.h"

#include "core/display_text.h"
#include "core/record_document.h"
#include "core/record_history.h"
#include "core/text_convert.h"
#include "reports/table_exports.h"
#include "window/input_grid.h"
#include "window/main_window.h"
#include "window/messages.h"
#include "window/record_search.h"
#include "window/record_table.h"

#include <QAction>
#include <QFrame>
#include <QGridLayout>
#include <QItemSelectionModel>
#include <QLabel>
#include <QLineEdit>
#include <QMessageBox>
#include <QPushButton>
#include <QStyledItemDelegate>
#include <QTableWidget>
#include <QVBoxLayout>

#include <tuple>
#include <utility>
#include <vector>

namespace {

QString field_text(const Json &record, const QString &field)
{
    const Json *value = record.find(to_utf8(field));
    return value ? display_text(*value) : QString();
}

QString prefilled_text(const RecordPageSetup &setup, const QString &field)
{
    for (const auto &[name, text] : setup.prefilled)
        if (name == field)
            return text;
    return {};
}

QStringList typed_fields(const RecordPageSetup &setup)
{
    QStringList fields = setup.fields;
    if (setup.computed)
        fields.removeAll(setup.computed->name);
    return fields;
}

// The inner work of one register page over the window's data document.
class RecordPage : public QObject {
public:
    RecordPage(Main &main, const RecordPageSetup &setup, QList<QLineEdit *> inputs, QTableWidget *table,
               QLabel *footer, QObject *parent)
        : QObject(parent), main_(main), setup_(setup), typed_(typed_fields(setup)), inputs_(std::move(inputs)),
          table_(table), footer_(footer), search_(table)
    {
    }

    void add_actions(QWidget *page);

    void refresh();
    void add();
    void search_for(const QString &text);
    bool editable(int column) const;
    // Takes up an edit that the editor of a cell closed with: checked,
    // stored and saved, or refused with the cell left as it was.
    void take_edit(int row, int column, const QString &text);
    void delete_selected();
    void undo();
    void redo();

private:
    Json *collection() { return main_.d.find(setup_.key); }
    std::vector<std::size_t> selected_positions() const;
    bool ask_to_delete(std::size_t count);
    // Makes `change`, saves, and keeps it for undo; a failed save takes it
    // back, so the document stays as the file has it.
    bool make_and_save(CollectionChange change);
    // Undo or redo: `forth` on the collection, saved, or taken back with
    // `back` when the save fails; `taken` moves the history on.
    using Step = bool (CollectionChange::*)(Json &) const;
    void take_step(const CollectionChange *change, Step forth, Step back, void (ChangeHistory::*taken)());
    void show_footer();
    void update_actions();

    Main &main_;
    const RecordPageSetup setup_;
    const QStringList typed_;
    const QList<QLineEdit *> inputs_;
    QTableWidget *const table_;
    QLabel *const footer_;
    RowSearch search_;
    ChangeHistory history_;
    std::vector<std::size_t> positions_; // of the table's rows in the collection
    QAction *delete_action_ = nullptr;
    QAction *undo_action_ = nullptr;
    QAction *redo_action_ = nullptr;
};

// Hands a finished edit to the page instead of the cell: the page decides
// whether it is kept, and the cell shows it once it is stored. The page
// takes it up after the editor has closed, so that its message boxes never
// open over an editor that is still committing, and not at all when the
// page is gone first (an editor still open as the window closes).
class CellEditDelegate : public QStyledItemDelegate {
public:
    CellEditDelegate(RecordPage *page, QObject *parent) : QStyledItemDelegate(parent), page_(page) {}

    QWidget *createEditor(QWidget *parent, const QStyleOptionViewItem &option,
                          const QModelIndex &index) const override
    {
        if (!page_->editable(index.column()))
            return nullptr;
        QWidget *editor = QStyledItemDelegate::createEditor(parent, option, index);
        // The inputs' padding would hide the text in a row's height.
        if (editor)
            editor->setStyleSheet(QStringLiteral("padding:0 4px;border-radius:4px;border:1px solid #f97316"));
        return editor;
    }

    void setModelData(QWidget *editor, QAbstractItemModel *, const QModelIndex &index) const override
    {
        const auto *input = qobject_cast<QLineEdit *>(editor);
        if (!input)
            return;
        QMetaObject::invokeMethod(
            page_, [page = page_, row = index.row(), column = index.column(), text = input->text()] {
                page->take_edit(row, column, text);
            },
            Qt::QueuedConnection);
    }

private:
    RecordPage *page_;
};

QAction *separator(QObject *parent)
{
    auto *action = new QAction(parent);
    action->setSeparator(true);
    return action;
}

void RecordPage::add_actions(QWidget *page)
{
    delete_action_ = new QAction(QStringLiteral("Seçili Kayıtları Sil"), this);
    delete_action_->setShortcut(QKeySequence(Qt::Key_Delete));
    delete_action_->setShortcutContext(Qt::WidgetShortcut);
    connect(delete_action_, &QAction::triggered, this, &RecordPage::delete_selected);

    // Anywhere on the page, unless an input takes the keys for its own text.
    undo_action_ = new QAction(QStringLiteral("Geri Al"), this);
    undo_action_->setShortcut(QKeySequence(Qt::CTRL | Qt::Key_Z));
    undo_action_->setShortcutContext(Qt::WidgetWithChildrenShortcut);
    connect(undo_action_, &QAction::triggered, this, &RecordPage::undo);

    redo_action_ = new QAction(QStringLiteral("Yinele"), this);
    redo_action_->setShortcuts({QKeySequence(Qt::CTRL | Qt::Key_Y), QKeySequence(Qt::CTRL | Qt::SHIFT | Qt::Key_Z)});
    redo_action_->setShortcutContext(Qt::WidgetWithChildrenShortcut);
    connect(redo_action_, &QAction::triggered, this, &RecordPage::redo);

    table_->addActions({delete_action_, separator(this), undo_action_, redo_action_});
    table_->setContextMenuPolicy(Qt::ActionsContextMenu);
    page->addActions({undo_action_, redo_action_});
    connect(table_->selectionModel(), &QItemSelectionModel::selectionChanged, this, &RecordPage::update_actions);
    update_actions();
}

void RecordPage::refresh()
{
    const Json *records = collection();
    positions_ = record_positions(records);
    fill_table(table_, records, setup_.fields);
    search_.table_refilled();
    show_footer();
    update_actions();
}

void RecordPage::add()
{
    Json::Object record = record_from_inputs(typed_, inputs_);
    if (!setup_.required_warning.isEmpty() && inputs_.front()->text().isEmpty()) {
        QMessageBox::warning(&main_, QStringLiteral("Eksik"), setup_.required_warning);
        return;
    }
    if (setup_.computed) {
        const std::optional<Json> value = setup_.computed->compute(Json(record));
        if (!value) {
            QMessageBox::critical(&main_, setup_.computed->refusal_title, setup_.computed->refusal_text);
            return;
        }
        record.emplace_back(to_utf8(setup_.computed->name), *value);
    }
    Json *records = collection_for_append(main_.d, setup_.key);
    if (!records) {
        QMessageBox::warning(&main_, QStringLiteral("Kaydedilmedi"),
                             QStringLiteral("Veri dosyasındaki \"%1\" bölümü bir liste değil; kayıt eklenemedi.")
                                 .arg(QString::fromStdString(setup_.key)));
        return;
    }
    CollectionChange change = CollectionChange::added(records->size(), Json(std::move(record)));
    change.apply(*records);
    history_.made(std::move(change));
    // A failed write was reported; the record stays in memory for the next
    // save that succeeds, and the table keeps its rows until then.
    if (main_.save_document())
        refresh();
    else
        update_actions();
}

void RecordPage::search_for(const QString &text)
{
    search_.show_matching(text);
    show_footer();
}

bool RecordPage::editable(int column) const
{
    return column >= 0 && column < setup_.fields.size()
        && !(setup_.computed && setup_.fields[column] == setup_.computed->name);
}

void RecordPage::take_edit(int row, int column, const QString &text)
{
    Json *records = collection();
    if (row < 0 || static_cast<std::size_t>(row) >= positions_.size() || !records || !records->is_array()
        || !editable(column))
        return;
    const std::size_t position = positions_[static_cast<std::size_t>(row)];
    if (position >= records->items().size())
        return;
    const Json &record = records->items()[position];
    const QString &field = setup_.fields[column];
    if (text == field_text(record, field))
        return;
    if (column == 0 && !setup_.required_warning.isEmpty() && text.isEmpty()) {
        QMessageBox::warning(&main_, QStringLiteral("Eksik"), setup_.required_warning);
        return;
    }

    Json changed = record;
    changed.set(to_utf8(field), to_json(text));
    if (setup_.computed && setup_.computed->sources.contains(field)) {
        const std::optional<Json> value = setup_.computed->compute(changed);
        if (!value) {
            QMessageBox::critical(&main_, setup_.computed->refusal_title, setup_.computed->refusal_text);
            return;
        }
        changed.set(to_utf8(setup_.computed->name), *value);
    }
    if (make_and_save(CollectionChange::replaced(position, record, std::move(changed))))
        refresh();
}

std::vector<std::size_t> RecordPage::selected_positions() const
{
    std::vector<bool> marked(positions_.size(), false);
    for (const QItemSelectionRange &range : table_->selectionModel()->selection())
        for (int row = range.top(); row <= range.bottom(); ++row)
            if (row >= 0 && static_cast<std::size_t>(row) < marked.size() && !table_->isRowHidden(row))
                marked[static_cast<std::size_t>(row)] = true;
    std::vector<std::size_t> positions;
    for (std::size_t row = 0; row < marked.size(); ++row)
        if (marked[row])
            positions.push_back(positions_[row]);
    return positions;
}

bool RecordPage::ask_to_delete(std::size_t count)
{
    return confirm(&main_, QStringLiteral("Kayıt Sil"), QStringLiteral("%1 kayıt silinecek. Emin misiniz?").arg(count),
                   QStringLiteral("Sil"), QStringLiteral("Vazgeç"), QMessageBox::DestructiveRole);
}

void RecordPage::delete_selected()
{
    const std::vector<std::size_t> positions = selected_positions();
    const Json *records = collection();
    if (positions.empty() || !records || positions.back() >= records->items().size())
        return;
    if (!ask_to_delete(positions.size()))
        return;
    if (make_and_save(CollectionChange::removed(*records, positions))) {
        table_->clearSelection();
        refresh();
    }
}

bool RecordPage::make_and_save(CollectionChange change)
{
    Json *records = collection();
    if (!records || !change.apply(*records))
        return false;
    if (!main_.save_document()) {
        change.revert(*records);
        return false;
    }
    history_.made(std::move(change));
    return true;
}

void RecordPage::undo()
{
    take_step(history_.next_undo(), &CollectionChange::revert, &CollectionChange::apply, &ChangeHistory::undone);
}

void RecordPage::redo()
{
    take_step(history_.next_redo(), &CollectionChange::apply, &CollectionChange::revert, &ChangeHistory::redone);
}

void RecordPage::take_step(const CollectionChange *change, Step forth, Step back, void (ChangeHistory::*taken)())
{
    Json *records = collection();
    if (!change || !records || !(change->*forth)(*records))
        return;
    if (!main_.save_document()) {
        (change->*back)(*records);
        return;
    }
    (history_.*taken)();
    refresh();
}

void RecordPage::show_footer()
{
    if (!footer_)
        return;
    const Json *records = collection();
    std::optional<std::vector<std::size_t>> shown;
    if (search_.hides_rows()) {
        shown.emplace();
        for (std::size_t row = 0; row < positions_.size(); ++row)
            if (search_.row_shown(static_cast<int>(row)))
                shown->push_back(positions_[row]);
    }
    footer_->setText(setup_.footer->text(records, shown));
}

void RecordPage::update_actions()
{
    if (!delete_action_)
        return;
    delete_action_->setEnabled(table_->selectionModel()->hasSelection());
    undo_action_->setEnabled(history_.next_undo() != nullptr);
    redo_action_->setEnabled(history_.next_redo() != nullptr);
}

QLineEdit *make_search_box()
{
    auto *search = new QLineEdit;
    search->setObjectName(QStringLiteral("search"));
    search->setPlaceholderText(QStringLiteral("Ara…"));
    search->setClearButtonEnabled(true);
    return search;
}

QLabel *make_footer_label(const QString &object_name)
{
    auto *label = new QLabel;
    label->setObjectName(object_name);
    label->setAlignment(Qt::AlignRight | Qt::AlignVCenter);
    label->setStyleSheet(QStringLiteral("font-size:16px;font-weight:800;color:white"));
    return label;
}

} // namespace

RecordPageParts build_record_page(Main &main, const RecordPageSetup &setup)
{
    RecordPageParts parts;
    std::tie(parts.page, parts.layout) = main.base(setup.title, setup.sub);

    const QStringList typed = typed_fields(setup);
    const int columns = setup.grid_columns;
    const InputGrid input = make_input_grid();
    QList<QLineEdit *> inputs;
    for (int i = 0; i < typed.size(); ++i) {
        QLineEdit *edit = make_input(typed[i]);
        edit->setText(prefilled_text(setup, typed[i]));
        input.grid->addWidget(edit, i / columns, i % columns);
        inputs.append(edit);
    }
    auto *button = new QPushButton(setup.button);
    input.grid->addWidget(button, static_cast<int>(typed.size()) / columns, columns - 1);
    submit_on_enter(inputs, button);
    parts.layout->addWidget(input.frame);

    QLineEdit *search = make_search_box();
    parts.layout->addWidget(search);
    parts.table = main.table(setup.fields);
    parts.table->setEditTriggers(QAbstractItemView::DoubleClicked | QAbstractItemView::EditKeyPressed
                                 | QAbstractItemView::AnyKeyPressed);
    parts.layout->addWidget(parts.table);
    if (setup.footer) {
        parts.footer = make_footer_label(setup.footer->object_name);
        parts.layout->addWidget(parts.footer);
    }
    PdfDescription pdf;
    pdf.title = setup.title;
    pdf.number_columns = setup.number_fields;
    if (QLabel *footer = parts.footer)
        pdf.total_line = [footer] { return footer->text(); };
    parts.exports = add_table_exports(parts.layout, main, parts.table, setup.csv_name, std::move(pdf));

    auto *page = new RecordPage(main, setup, inputs, parts.table, parts.footer, parts.page);
    parts.table->setItemDelegate(new CellEditDelegate(page, parts.table));
    page->add_actions(parts.page);
    QObject::connect(button, &QPushButton::clicked, page, &RecordPage::add);
    QObject::connect(search, &QLineEdit::textChanged, page, &RecordPage::search_for);
    page->refresh();
    return parts;
}
