#include "records/record_page.h"

#include "core/display_text.h"
#include "core/document_store.h"
#include "core/projects.h"
#include "core/record_document.h"
#include "core/record_history.h"
#include "core/text_convert.h"
#include "records/project_picker.h"
#include "records/record_model.h"
#include "reports/table_exports.h"
#include "window/input_grid.h"
#include "window/main_window.h"
#include "window/messages.h"

#include <QAction>
#include <QApplication>
#include <QDialog>
#include <QDialogButtonBox>
#include <QHeaderView>
#include <QTableWidget>
#include <QFrame>
#include <QGridLayout>
#include <QItemSelectionModel>
#include <QLabel>
#include <QLineEdit>
#include <QMessageBox>
#include <QPlainTextEdit>
#include <QPointer>
#include <QPushButton>
#include <QScrollBar>
#include <QStyledItemDelegate>
#include <QTableView>
#include <QTextEdit>
#include <QVBoxLayout>

#include <algorithm>
#include <climits>
#include <tuple>
#include <utility>
#include <vector>

namespace {

// The search reads the records' cells once the window is up.
constexpr int SEARCH_PREPARED_AFTER_MS = 300;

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

// The first field of a register that requires it may not be left empty:
// blanks alone are no text.
bool missing_required(const RecordPageSetup &setup, const QString &text)
{
    return !setup.required_warning.isEmpty() && text.trimmed().isEmpty();
}

// Undo and redo keys that reach the page while a text input has the
// keyboard (a cell's editor, an input, the search box) belong to that text.
bool pass_to_text_input(bool undo)
{
    QWidget *focus = QApplication::focusWidget();
    if (auto *line = qobject_cast<QLineEdit *>(focus)) {
        undo ? line->undo() : line->redo();
        return true;
    }
    if (auto *text = qobject_cast<QTextEdit *>(focus)) {
        undo ? text->undo() : text->redo();
        return true;
    }
    if (auto *plain = qobject_cast<QPlainTextEdit *>(focus)) {
        undo ? plain->undo() : plain->redo();
        return true;
    }
    return false;
}

// The inner work of one register page over the window's data document.
class RecordPage : public QObject {
public:
    RecordPage(Main &main, const RecordPageSetup &setup, QList<QLineEdit *> inputs, QTableView *table,
               RecordTableModel *model, QLabel *footer, QObject *parent)
        : QObject(parent), main_(main), setup_(setup), typed_(typed_fields(setup)), inputs_(std::move(inputs)),
          table_(table), model_(model), footer_(footer),
          filed_(std::find(filed_collections().begin(), filed_collections().end(), setup.key)
                 != filed_collections().end())
    {
    }

    void add_actions(QWidget *page);
    // Lists the records of the window's project filter, when the page's
    // collection is filed under projects.
    void follow_project_filter();
    // Another page (or the window) changed collection `key`.
    void take_records_changed(const QString &key);
    // The "Proje" column after the fields, shown while every record is.
    void add_project_column();
    void show_project_column();
    // Lists the records anew, of the project filter when the page follows it.
    void list_records();

    void refresh();
    // Members of the document changed from outside (another user): the
    // page's records are read anew, the selection, the current cell, the
    // scroll position and a cell editor still open kept on their records.
    void follow_outside_change(const QStringList &members);
    // After the window read the data file again: the rows anew, no undo
    // into the document before.
    void start_over();
    void add();
    void search_for(const QString &text);
    // The footer line as the table's PDF ends with it, and the search that
    // chose the PDF's rows.
    QString footer_for_pdf();
    std::optional<PdfSearch> search_in_force() const;
    // Takes up an edit that the editor of a cell closed with: checked,
    // stored and saved, or refused with the cell left as it was. `opened`
    // is the record as it was when the editor opened: the edit changes that
    // version, and a store shared with others refuses it when someone
    // changed the record since.
    void take_edit(std::size_t position, int column, const QString &text, const Json &opened);
    bool replace(std::size_t position, Json record);
    void delete_selected();
    // "Projeye Ata…": files the selected records under a project the user
    // picks, or under none, as one change.
    void assign_selected();
    // The history of the current row's record, in a box of its own.
    void show_history();
    void undo();
    void redo();

private:
    Json *collection() { return main_.d.find(setup_.key); }
    std::vector<std::size_t> selected_positions() const;
    bool ask_to_delete(std::size_t count);
    // Every change of the collection goes through here: `step` of `change`
    // is handed to the document's store and, once kept, the table told; a
    // step the store can't keep leaves the document as the store has it,
    // and the failure box ends with `failure_note` when given.
    using Step = bool (CollectionChange::*)(Json &) const;
    bool commit(const CollectionChange &change, Step step, const QString &failure_note = {});
    // What a replaced record keeps of the one before (a project's id).
    std::function<void(Json &, const Json &)> finish_record() const;
    // Whether the part of the change in other collections can be made
    // along with `step`; when those collections were changed since, the
    // user is told and the history can't go past it (it goes once the step
    // is over).
    bool companions_fit(const CollectionChange &change, Step step);
    // Tells the window which collections the change made changed.
    void tell_changes(const CollectionChange &change);
    void show_step(const CollectionChange &change, Step step);
    void take_history_step(const CollectionChange *change, Step step, void (ChangeHistory::*taken)());
    // The computed field's value for `changed` after an edit of `field`, or
    // nothing when the edit is refused or called off; `keep` when a source
    // still awaits its fix and the stored value stays.
    std::optional<Json> computed_after_edit(const Json &changed, const QString &field, const QString &text);
    FooterRows footer_rows();
    void show_footer();
    void update_actions();

    Main &main_;
    const RecordPageSetup setup_;
    const QStringList typed_;
    const QList<QLineEdit *> inputs_;
    QTableView *const table_;
    RecordTableModel *const model_;
    QLabel *const footer_;
    // Whether the page's records are filed under projects.
    const bool filed_;
    ChangeHistory history_;
    bool history_lost_ = false; // a step found its companions changed since
    QAction *delete_action_ = nullptr;
    QAction *assign_action_ = nullptr; // on the pages of filed records
    QAction *undo_action_ = nullptr;
    QAction *redo_action_ = nullptr;
    QAction *history_action_ = nullptr;

public:
    // The cell editor open on the table, if any, set by the delegate.
    struct OpenEditor {
        QPointer<QLineEdit> input;
        int row = -1;
        int column = -1;
        Json opened; // the record as it was when the editor opened
    };
    OpenEditor open_editor;
    // The record an editor opened again by follow_outside_change edits.
    std::optional<Json> carried_record;
};

// Hands a finished edit to the page instead of the model: the page decides
// whether it is kept, and the cell shows it once it is stored. The page
// takes it up after the editor has closed, so that its message boxes never
// open over an editor that is still committing, and not at all when the
// page is gone first (an editor still open as the window closes). The edit
// names its record by its place in the collection, which the rows between
// the close and the take-up can't shift.
class CellEditDelegate : public QStyledItemDelegate {
public:
    CellEditDelegate(RecordPage *page, RecordTableModel *model, QObject *parent)
        : QStyledItemDelegate(parent), page_(page), model_(model)
    {
    }

    QWidget *createEditor(QWidget *parent, const QStyleOptionViewItem &option, const QModelIndex &index) const override
    {
        if (!model_->editable(index.column()))
            return nullptr;
        QWidget *editor = QStyledItemDelegate::createEditor(parent, option, index);
        if (auto *input = qobject_cast<QLineEdit *>(editor)) {
            // A cell may hold more than a line edit takes by default.
            input->setMaxLength(INT_MAX);
            // The inputs' padding would hide the text in a row's height.
            input->setStyleSheet(QStringLiteral("padding:0 4px;border-radius:4px;border:1px solid #f97316"));
            const Json *record = model_->record(index.row());
            RecordPage::OpenEditor &open = page_->open_editor;
            open.input = input;
            open.row = index.row();
            open.column = index.column();
            open.opened = page_->carried_record ? *page_->carried_record : record ? *record : Json();
            page_->carried_record.reset();
        }
        return editor;
    }

    void destroyEditor(QWidget *editor, const QModelIndex &index) const override
    {
        if (page_->open_editor.input == editor)
            page_->open_editor = {};
        QStyledItemDelegate::destroyEditor(editor, index);
    }

    void setModelData(QWidget *editor, QAbstractItemModel *, const QModelIndex &index) const override
    {
        const auto *input = qobject_cast<QLineEdit *>(editor);
        // An editor that was opened and left changes nothing.
        if (!input || !input->isModified())
            return;
        const std::size_t position = model_->position(index.row());
        const Json opened = page_->open_editor.input == input ? page_->open_editor.opened : Json();
        QMetaObject::invokeMethod(
            page_,
            [page = page_, position, column = index.column(), text = input->text(), opened] {
                page->take_edit(position, column, text, opened);
            },
            Qt::QueuedConnection);
    }

private:
    RecordPage *page_;
    RecordTableModel *model_;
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

    // Anywhere on the page; a text input with the keyboard takes them for
    // its own text.
    undo_action_ = new QAction(QStringLiteral("Geri Al"), this);
    undo_action_->setShortcut(QKeySequence(Qt::CTRL | Qt::Key_Z));
    undo_action_->setShortcutContext(Qt::WidgetWithChildrenShortcut);
    connect(undo_action_, &QAction::triggered, this, &RecordPage::undo);

    redo_action_ = new QAction(QStringLiteral("Yinele"), this);
    redo_action_->setShortcuts({QKeySequence(Qt::CTRL | Qt::Key_Y), QKeySequence(Qt::CTRL | Qt::SHIFT | Qt::Key_Z)});
    redo_action_->setShortcutContext(Qt::WidgetWithChildrenShortcut);
    connect(redo_action_, &QAction::triggered, this, &RecordPage::redo);

    table_->addAction(delete_action_);
    if (filed_) {
        assign_action_ = new QAction(QStringLiteral("Projeye Ata…"), this);
        connect(assign_action_, &QAction::triggered, this, &RecordPage::assign_selected);
        table_->addAction(assign_action_);
    }
    // Only a store that keeps each record's history shows it.
    history_action_ = new QAction(QStringLiteral("Değişiklik Geçmişi"), this);
    connect(history_action_, &QAction::triggered, this, &RecordPage::show_history);
    connect(&main_, &Main::store_state_changed, this, &RecordPage::update_actions);

    table_->addActions({separator(this), undo_action_, redo_action_, history_action_});
    table_->setContextMenuPolicy(Qt::ActionsContextMenu);
    page->addActions({undo_action_, redo_action_});
    connect(table_->selectionModel(), &QItemSelectionModel::selectionChanged, this, &RecordPage::update_actions);
    connect(table_->selectionModel(), &QItemSelectionModel::currentChanged, this, &RecordPage::update_actions);
    connect(model_, &QAbstractItemModel::layoutChanged, this, &RecordPage::update_actions);
    connect(model_, &QAbstractItemModel::modelReset, this, &RecordPage::update_actions);
    update_actions();
}

// The model's reset closes a cell editor still open without taking its
// text: the record it was opened on may be gone.
void RecordPage::refresh()
{
    model_->reload();
    show_footer();
    update_actions();
}

void RecordPage::follow_project_filter()
{
    if (!filed_)
        return;
    const ProjectFilter &filter = main_.project_filter();
    if (filter.kind == ProjectFilter::Kind::All)
        model_->set_record_filter({});
    else
        model_->set_record_filter([filter, &main = main_](const Json &record) {
            return shown_under(record, filter, main.known_project_id_set());
        });
    show_project_column();
    table_->clearSelection();
    refresh();
}

void RecordPage::show_project_column() { model_->show_added_column(project_column_shown(main_)); }

void RecordPage::list_records()
{
    if (filed_)
        follow_project_filter();
    else
        refresh();
}

void RecordPage::take_records_changed(const QString &key)
{
    // The page's own collection, changed by another user, is followed by
    // follow_outside_change.
    if (key != QLatin1String("projects") || !filed_)
        return;
    // Records of a project that is gone count as records of no project.
    if (main_.project_filter().kind == ProjectFilter::Kind::Projectless) {
        follow_project_filter();
        return;
    }
    show_project_column();
    model_->added_column_changed(); // the projects' names
}

void RecordPage::add_project_column()
{
    if (filed_)
        model_->set_added_column(project_column_heading(), [&main = main_](const Json &record) {
            return project_column_text(main, record);
        });
}

void RecordPage::follow_outside_change(const QStringList &members)
{
    if (!members.contains(QString::fromStdString(setup_.key)))
        return;
    const auto moved = [this](std::size_t position) { return main_.position_after_change(setup_.key, position); };
    // What the user sees, by record: the rows as positions before.
    std::vector<std::optional<std::size_t>> selected;
    for (std::size_t position : selected_positions())
        selected.push_back(moved(position));
    const QModelIndex current = table_->currentIndex();
    const std::optional<std::size_t> current_position =
        current.isValid() && current.row() < model_->rowCount() ? moved(model_->position(current.row())) : std::nullopt;
    const int scroll = table_->verticalScrollBar()->value();
    const int horizontal = table_->horizontalScrollBar()->value();
    OpenEditor editing = open_editor;
    std::optional<std::size_t> editing_position;
    QString editing_text;
    int editing_cursor = 0;
    bool editing_modified = false;
    if (editing.input) {
        editing_position =
            editing.row >= 0 && editing.row < model_->rowCount() ? moved(model_->position(editing.row)) : std::nullopt;
        editing_text = editing.input->text();
        editing_cursor = editing.input->cursorPosition();
        editing_modified = editing.input->isModified();
    }
    refresh();

    QItemSelectionModel *selection = table_->selectionModel();
    QItemSelection kept;
    for (const std::optional<std::size_t> &position : selected) {
        const int row = position ? model_->row_of(*position) : -1;
        if (row >= 0)
            kept.select(model_->index(row, 0), model_->index(row, model_->columnCount() - 1));
    }
    const int current_row = current_position ? model_->row_of(*current_position) : -1;
    if (current_row >= 0)
        selection->setCurrentIndex(model_->index(current_row, current.column()), QItemSelectionModel::NoUpdate);
    selection->select(kept, QItemSelectionModel::ClearAndSelect);
    table_->verticalScrollBar()->setValue(scroll);
    table_->horizontalScrollBar()->setValue(horizontal);

    const int editing_row = editing_position ? model_->row_of(*editing_position) : -1;
    if (editing_row >= 0) {
        // The editor opens again on its record, with what the user typed,
        // still editing the version it was opened on.
        carried_record = editing.opened;
        table_->edit(model_->index(editing_row, editing.column));
        carried_record.reset();
        if (open_editor.input) {
            open_editor.input->setText(editing_text);
            open_editor.input->setCursorPosition(editing_cursor);
            open_editor.input->setModified(editing_modified);
        }
    }
    update_actions();
}

void RecordPage::start_over()
{
    history_ = ChangeHistory();
    table_->clearSelection();
    list_records(); // of the new document's projects
}

void RecordPage::add()
{
    Json::Object record = record_from_inputs(typed_, inputs_);
    if (missing_required(setup_, inputs_.front()->text())) {
        QMessageBox::warning(&main_, QStringLiteral("Eksik"), setup_.required_warning);
        return;
    }
    if (const std::optional<ComputedField> &computed = setup_.computed) {
        const Json typed(record);
        for (const QString &source : computed->sources) {
            if (!computed->refusal(source, field_text(typed, source)).isEmpty()) {
                QMessageBox::critical(&main_, computed->refusal_title, computed->add_refusal);
                return;
            }
        }
        const std::optional<Json> value = computed->compute(typed, &main_);
        if (!value)
            return;
        record.emplace_back(to_utf8(computed->name), *value);
    }
    if (setup_.more_members)
        setup_.more_members(record);
    if (const ProjectFilter &filter = main_.project_filter(); filed_ && filter.kind == ProjectFilter::Kind::Project)
        record.emplace_back(std::string(PROJECT_ID), Json(filter.id));
    Json *records = collection_for_append(main_.d, setup_.key);
    if (!records) {
        QMessageBox::warning(&main_, QStringLiteral("Kaydedilmedi"),
                             QStringLiteral("Veri dosyasındaki \"%1\" bölümü bir liste değil; kayıt eklenemedi.")
                                 .arg(QString::fromStdString(setup_.key)));
        return;
    }
    CollectionChange change = CollectionChange::added(records->size(), Json(std::move(record)));
    if (!commit(change, &CollectionChange::apply, QStringLiteral("Kayıt eklenmedi; hiçbir şey kaydedilmedi.")))
        return;
    const int row = model_->row_of(change.positions().front());
    history_.made(std::move(change));
    update_actions();
    if (row >= 0)
        table_->scrollTo(model_->index(row, 0));
}

void RecordPage::search_for(const QString &text)
{
    model_->set_search(text);
    show_footer();
}

std::optional<Json> RecordPage::computed_after_edit(const Json &changed, const QString &field, const QString &text)
{
    const ComputedField &computed = *setup_.computed;
    const QString refusal = computed.refusal(field, text);
    if (!refusal.isEmpty()) {
        QMessageBox::critical(&main_, computed.refusal_title, refusal);
        return std::nullopt;
    }
    // While another source still holds a text that is no number, the edit
    // is kept and the stored value stays until that one is fixed too.
    for (const QString &source : computed.sources)
        if (source != field && !computed.refusal(source, field_text(changed, source)).isEmpty()) {
            const Json *kept = changed.find(to_utf8(computed.name));
            return kept ? *kept : Json();
        }
    return computed.compute(changed, &main_);
}

void RecordPage::take_edit(std::size_t position, int column, const QString &text, const Json &opened)
{
    Json *records = collection();
    if (!records || !records->is_array() || position >= records->items().size() || !model_->editable(column))
        return;
    // The version the editor was opened on; the store tells when that is no
    // longer the record's.
    const Json &record = opened.is_object() ? opened : records->items()[position];
    if (!record.is_object())
        return;
    const QString &field = setup_.fields[column];
    if (text == field_text(record, field))
        return;
    if (column == 0 && missing_required(setup_, text)) {
        QMessageBox::warning(&main_, QStringLiteral("Eksik"), setup_.required_warning);
        return;
    }

    Json changed = record;
    changed.set(to_utf8(field), to_json(text));
    if (setup_.computed && setup_.computed->sources.contains(field)) {
        const std::optional<Json> value = computed_after_edit(changed, field, text);
        if (!value)
            return;
        if (!value->is_null() || changed.find(to_utf8(setup_.computed->name)))
            changed.set(to_utf8(setup_.computed->name), *value);
    }
    CollectionChange change = CollectionChange::replaced(position, record, std::move(changed));
    if (commit(change, &CollectionChange::apply))
        history_.made(std::move(change));
    update_actions();
}

bool RecordPage::replace(std::size_t position, Json record)
{
    Json *records = collection();
    if (!records || !records->is_array() || position >= records->items().size()
        || !records->items()[position].is_object() || records->items()[position] == record)
        return false;
    CollectionChange change = CollectionChange::replaced(position, records->items()[position], std::move(record));
    const bool saved = commit(change, &CollectionChange::apply);
    if (saved)
        history_.made(std::move(change));
    update_actions();
    return saved;
}

std::vector<std::size_t> RecordPage::selected_positions() const
{
    std::vector<bool> marked(static_cast<std::size_t>(model_->rowCount()), false);
    for (const QItemSelectionRange &range : table_->selectionModel()->selection())
        for (int row = range.top(); row <= range.bottom(); ++row)
            if (row >= 0 && static_cast<std::size_t>(row) < marked.size())
                marked[static_cast<std::size_t>(row)] = true;
    std::vector<std::size_t> positions;
    for (std::size_t row = 0; row < marked.size(); ++row)
        if (marked[row])
            positions.push_back(model_->position(static_cast<int>(row)));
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
    if (positions.empty() || !records || !records->is_array() || positions.back() >= records->items().size())
        return;
    DeletionAnswer answer;
    if (setup_.deletion)
        answer = setup_.deletion(main_.d, positions, &main_);
    if (answer.kind == DeletionAnswer::Kind::Cancelled
        || (answer.kind == DeletionAnswer::Kind::Usual && !ask_to_delete(positions.size())))
        return;
    CollectionChange change =
        CollectionChange::removed(*records, positions).with_companions(std::move(answer.companions));
    if (commit(change, &CollectionChange::apply)) {
        history_.made(std::move(change));
        table_->clearSelection();
    }
    update_actions();
}

void RecordPage::assign_selected()
{
    const Json *records = collection();
    if (!records)
        return;
    std::optional<ProjectAssignment> assignment = ask_project_assignment(main_, *records, selected_positions());
    if (!assignment)
        return;
    if (!assignment->change.positions().empty()
        && commit(assignment->change, &CollectionChange::apply,
                  QStringLiteral("Kayıtlar projeye atanmadı; hiçbir şey kaydedilmedi.")))
        history_.made(std::move(assignment->change));
    else
        take_back_given_id(main_, *assignment); // the project's new id goes with the assignment that needed it
    update_actions();
}

namespace {

QString action_text(RecordStep::Action action)
{
    switch (action) {
    case RecordStep::Action::Added:
        return QStringLiteral("Eklendi");
    case RecordStep::Action::Edited:
        return QStringLiteral("Değiştirildi");
    case RecordStep::Action::Deleted:
        return QStringLiteral("Silindi");
    case RecordStep::Action::BroughtBack:
        return QStringLiteral("Geri getirildi");
    }
    return {};
}

QTableWidgetItem *history_cell(const QString &text)
{
    auto *item = new QTableWidgetItem(text);
    item->setFlags(Qt::ItemIsSelectable | Qt::ItemIsEnabled);
    return item;
}

// One line per changed field (one for a step that changed none): when, who,
// what, the field, and its value before and after.
QTableWidget *history_table(const std::vector<RecordStep> &steps)
{
    auto *table = new QTableWidget(0, 6);
    table->setObjectName(QStringLiteral("recordHistory"));
    table->setHorizontalHeaderLabels({QStringLiteral("Ne Zaman"), QStringLiteral("Kim"), QStringLiteral("İşlem"),
                                      QStringLiteral("Alan"), QStringLiteral("Önceki"), QStringLiteral("Yeni")});
    table->verticalHeader()->setVisible(false);
    table->horizontalHeader()->setStretchLastSection(true);
    for (const RecordStep &step : steps) {
        const QString when = step.at.toLocalTime().toString(QStringLiteral("dd.MM.yyyy HH:mm:ss"));
        std::vector<RecordStep::Field> fields = step.fields;
        if (fields.empty())
            fields.push_back({});
        for (const RecordStep::Field &field : fields) {
            const int row = table->rowCount();
            table->insertRow(row);
            const QString cells[] = {when,
                                     step.by,
                                     action_text(step.action),
                                     field.name,
                                     field.before.value_or(QString()),
                                     field.after.value_or(QString())};
            for (int column = 0; column < 6; ++column)
                table->setItem(row, column, history_cell(cells[column]));
        }
    }
    table->resizeColumnsToContents();
    return table;
}

} // namespace

void RecordPage::show_history()
{
    const QModelIndex current = table_->currentIndex();
    if (!current.isValid() || !model_->record(current.row()))
        return;
    QString reason;
    const std::optional<std::vector<RecordStep>> steps =
        main_.document_store().history(setup_.key, model_->position(current.row()), &reason);
    if (!steps) {
        QMessageBox::warning(&main_, QStringLiteral("Değişiklik Geçmişi"),
                             QStringLiteral("Kaydın geçmişi okunamadı.\n\nNeden: %1").arg(reason));
        return;
    }
    QDialog box(&main_);
    box.setWindowTitle(QStringLiteral("Değişiklik Geçmişi"));
    box.resize(820, 420);
    auto *layout = new QVBoxLayout(&box);
    layout->addWidget(history_table(*steps));
    auto *buttons = new QDialogButtonBox(QDialogButtonBox::Close);
    QObject::connect(buttons, &QDialogButtonBox::rejected, &box, &QDialog::reject);
    layout->addWidget(buttons);
    box.exec();
}

bool RecordPage::commit(const CollectionChange &change, Step step, const QString &failure_note)
{
    const bool forth = step == &CollectionChange::apply;
    if (!companions_fit(change, step))
        return false;
    DocumentChange made = DocumentChange::collection_step(setup_.key, change, forth);
    made.finish_record = finish_record();
    const ChangeOutcome outcome = main_.change_document(std::move(made), failure_note);
    if (!outcome.kept())
        return false;
    if (outcome.shown)
        show_footer();
    else
        show_step(change, step);
    tell_changes(change);
    return true;
}

// The pages of the companions' collections first: they show their records
// anew before anyone who sums the document up counts.
void RecordPage::tell_changes(const CollectionChange &change)
{
    if (!change.companions().empty()) {
        QStringList keys;
        for (const CompanionChange &companion : change.companions())
            keys.append(QString::fromStdString(companion.key));
        Q_EMIT main_.collections_changed(keys);
        for (const CompanionChange &companion : change.companions())
            main_.tell_records_changed(companion.key);
    }
    main_.tell_records_changed(setup_.key);
}

// A project keeps its id through every step of an edit of its record: the
// id may have come after the edit (the first record filed under it), and
// undoing a rename must not cut the project's records off.
std::function<void(Json &, const Json &)> RecordPage::finish_record() const
{
    if (setup_.key != "projects")
        return {};
    return [](Json &record, const Json &before) {
        const std::string id = project_id_of(before);
        if (!id.empty() && project_id_of(record).empty())
            record = filed_under(std::move(record), id);
    };
}

bool RecordPage::companions_fit(const CollectionChange &change, Step step)
{
    if (change.companions_fit(main_.d, step == &CollectionChange::apply))
        return true;
    const bool undoing = history_.next_undo() == &change;
    QMessageBox::warning(&main_, undoing ? QStringLiteral("Geri Alınamadı") : QStringLiteral("Yinelenemedi"),
                         QStringLiteral("Bu değişikliğin dokunduğu kayıtlar o zamandan beri başka bir sayfada "
                                        "değişti; değişiklik olduğu gibi kaldı."));
    history_lost_ = true;
    return false;
}

void RecordPage::show_step(const CollectionChange &change, Step step)
{
    const CollectionChange::Effect effect =
        step == &CollectionChange::apply ? change.effect_of_apply() : change.effect_of_revert();
    switch (effect) {
    case CollectionChange::Effect::Inserted:
        model_->records_inserted(change.positions());
        break;
    case CollectionChange::Effect::Removed:
        model_->records_removed(change.positions());
        break;
    case CollectionChange::Effect::Replaced:
        model_->records_changed(change.positions());
        break;
    }
    show_footer();
}

void RecordPage::undo()
{
    if (pass_to_text_input(true))
        return;
    take_history_step(history_.next_undo(), &CollectionChange::revert, &ChangeHistory::undone);
}

void RecordPage::redo()
{
    if (pass_to_text_input(false))
        return;
    take_history_step(history_.next_redo(), &CollectionChange::apply, &ChangeHistory::redone);
}

void RecordPage::take_history_step(const CollectionChange *change, Step step, void (ChangeHistory::*taken)())
{
    if (change && commit(*change, step))
        (history_.*taken)();
    if (history_lost_) {
        history_ = ChangeHistory();
        history_lost_ = false;
    }
    update_actions();
}

FooterRows RecordPage::footer_rows()
{
    FooterRows rows;
    rows.collection = collection();
    if (model_->filters_records())
        rows.listed = model_->listed_positions();
    if (model_->hides_records())
        rows.shown = model_->shown_positions();
    return rows;
}

void RecordPage::show_footer()
{
    if (!footer_)
        return;
    footer_->setText(setup_.footer->text(footer_rows()));
}

QString RecordPage::footer_for_pdf()
{
    if (!setup_.footer)
        return {};
    const auto &text = setup_.footer->pdf_text ? setup_.footer->pdf_text : setup_.footer->text;
    return text(footer_rows());
}

std::optional<PdfSearch> RecordPage::search_in_force() const
{
    if (model_->search_text().trimmed().isEmpty())
        return std::nullopt;
    return PdfSearch{model_->search_text(), static_cast<int>(model_->record_count())};
}

void RecordPage::update_actions()
{
    if (!delete_action_)
        return;
    delete_action_->setEnabled(table_->selectionModel()->hasSelection());
    if (assign_action_)
        assign_action_->setEnabled(table_->selectionModel()->hasSelection());
    undo_action_->setEnabled(history_.next_undo() != nullptr);
    redo_action_->setEnabled(history_.next_redo() != nullptr);
    history_action_->setVisible(main_.document_store().keeps_history());
    const QModelIndex current = table_->currentIndex();
    history_action_->setEnabled(current.isValid() && model_->record(current.row()));
}

// What the pages list besides every record, as the exports name it.
QString listed_project(const Main &main)
{
    const ProjectFilter &filter = main.project_filter();
    switch (filter.kind) {
    case ProjectFilter::Kind::All:
        break;
    case ProjectFilter::Kind::Projectless:
        return QStringLiteral("Projesiz kayıtlar");
    case ProjectFilter::Kind::Project:
        return main.project_name(filter.id);
    }
    return {};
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

std::optional<std::size_t> current_position(const RecordPageParts &parts)
{
    const QModelIndex current = parts.table->currentIndex();
    if (!current.isValid() || !parts.model->record(current.row()))
        return std::nullopt;
    return parts.model->position(current.row());
}

void add_below_table(const RecordPageParts &parts, QWidget *widget)
{
    int at = parts.layout->count();
    for (int i = 0; i < parts.layout->count(); ++i) {
        QLayoutItem *item = parts.layout->itemAt(i);
        if ((parts.footer && item->widget() == parts.footer) || item->layout() == parts.exports) {
            at = i;
            break;
        }
    }
    parts.layout->insertWidget(at, widget);
}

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
    parts.input_grid = input.grid;
    parts.button = new QPushButton(setup.button);
    input.grid->addWidget(parts.button, static_cast<int>(typed.size()) / columns, columns - 1);
    submit_on_enter(inputs, parts.button);
    parts.layout->addWidget(input.frame);

    QLineEdit *search = make_search_box();
    parts.layout->addWidget(search);
    const std::string key = setup.key;
    parts.model =
        new RecordTableModel([&main, key]() -> const Json * { return main.d.find(key); }, setup.fields, parts.page);
    if (setup.computed)
        parts.model->set_read_only({setup.computed->name});
    if (setup.row_mark)
        parts.model->set_row_mark(setup.row_mark);
    parts.table = main.table(parts.model);
    parts.table->setEditTriggers(QAbstractItemView::DoubleClicked | QAbstractItemView::EditKeyPressed
                                 | QAbstractItemView::AnyKeyPressed);
    parts.layout->addWidget(parts.table);
    if (setup.footer) {
        parts.footer = make_footer_label(setup.footer->object_name);
        parts.layout->addWidget(parts.footer);
    }
    auto *page = new RecordPage(main, setup, inputs, parts.table, parts.model, parts.footer, parts.page);
    PdfDescription pdf;
    pdf.title = setup.title;
    pdf.number_columns = setup.number_fields;
    if (parts.footer)
        pdf.total_line = [page] { return page->footer_for_pdf(); };
    pdf.search = [page] { return page->search_in_force(); };
    if (std::find(filed_collections().begin(), filed_collections().end(), setup.key) != filed_collections().end())
        pdf.project = [&main] { return listed_project(main); };
    parts.exports = add_table_exports(parts.layout, main, parts.table, setup.csv_name, std::move(pdf));

    parts.table->setItemDelegate(new CellEditDelegate(page, parts.model, parts.table));
    page->add_actions(parts.page);
    QObject::connect(parts.button, &QPushButton::clicked, page, &RecordPage::add);
    QObject::connect(search, &QLineEdit::textChanged, page, &RecordPage::search_for);
    QObject::connect(&main, &Main::document_replaced, page, &RecordPage::start_over);
    QObject::connect(&main, &Main::project_filter_changed, page, &RecordPage::follow_project_filter);
    QObject::connect(&main, &Main::records_changed, page, &RecordPage::take_records_changed);
    QObject::connect(&main, &Main::document_changed, page, &RecordPage::follow_outside_change);
    // Another page changed this page's collection along with its own (a
    // project deleted with its records): the undo here would no longer find
    // its positions.
    QObject::connect(&main, &Main::collections_changed, page,
                     [page, key = QString::fromStdString(key)](const QStringList &keys) {
                         if (keys.contains(key))
                             page->start_over();
                     });
    page->add_project_column();
    page->list_records();
    // After the window has been shown.
    parts.model->prepare_search_when_idle(SEARCH_PREPARED_AFTER_MS);
    parts.refresh = [page = QPointer<RecordPage>(page)] {
        if (page)
            page->refresh();
    };
    parts.replace_record = [page = QPointer<RecordPage>(page)](std::size_t position, Json record) {
        return page && page->replace(position, std::move(record));
    };
    return parts;
}
