/*
 * Drives the main window in tests: finds pages, inputs, buttons and tables by visible text or
 * object name, reads tables through their models, and edits and chooses with widget calls and key
 * presses. A widget lookup that misses returns null. A modal dialog holds up the code that opened
 * it, so BoxRecorder, on a timer, and answer_next_picker, through a callback, must be set up
 * before the action that opens one.
 */
#include "tests/support/page_probe.h"

#include "core/line_end.h"
#include "tests/support/test_support.h"
#include "window/main_window.h"

#include <QAbstractButton>
#include <QAction>
#include <QApplication>
#include <QComboBox>
#include <QCursor>
#include <QDialog>
#include <QEvent>
#include <QFile>
#include <QFileDialog>
#include <QFrame>
#include <QItemSelectionModel>
#include <QLabel>
#include <QLineEdit>
#include <QPointer>
#include <QPushButton>
#include <QSignalBlocker>
#include <QStackedWidget>
#include <QTableView>
#include <QTest>

#include <string_view>

void PageTest::init()
{
    set_line_end("\n");
    scratch = std::make_unique<ScratchDataFolder>();
}

// Ends the folder here, because the next init would build its new folder before the assignment
// destroyed the old one.
void PageTest::cleanup() { scratch.reset(); }

// Knows a page by the first label inside its frame named "top"; a page without that frame or label
// is passed over, and the first match wins.
QWidget *page_titled(Main &window, const QString &title)
{
    for (int i = 0; i < window.page_count(); ++i) {
        QWidget *page = window.page(i);
        const auto *top = page->findChild<QFrame *>(QStringLiteral("top"));
        if (!top)
            continue;
        const QList<QLabel *> labels = top->findChildren<QLabel *>();
        if (!labels.isEmpty() && labels.front()->text() == title)
            return page;
    }
    return nullptr;
}

// With the ampersand doubled, the title "A & B" is looked for as " A && B" at the end of the
// button's text, so the symbol in front needn't be known.
int menu_entry_of(const Main &window, const QString &title)
{
    // A button's text doubles "&", and begins with the entry's symbol.
    const QString named = QString(title).replace(QLatin1Char('&'), QStringLiteral("&&"));
    for (int i = 0; i < window.btns.size(); ++i)
        if (window.btns[i]->text().endsWith(QLatin1Char(' ') + named))
            return i;
    return -1;
}

// Null means either no such page or a window that didn't become active in time; keyboard focus
// depends on an active window.
QWidget *show_page_titled(Main &window, const QString &title)
{
    QWidget *page = page_titled(window, title);
    if (!page)
        return nullptr;
    window.change(window.stack->indexOf(page));
    window.show();
    window.activateWindow();
    if (!QTest::qWaitForWindowActive(&window))
        return nullptr;
    return page;
}

QLineEdit *input_for(QWidget *page, const QString &field)
{
    for (QLineEdit *input : page->findChildren<QLineEdit *>())
        if (input->placeholderText() == field)
            return input;
    return nullptr;
}

QPushButton *button_labelled(QWidget *page, const QString &text)
{
    for (QPushButton *button : page->findChildren<QPushButton *>())
        if (button->text() == text)
            return button;
    return nullptr;
}

QTableView *record_table_of(QWidget *page)
{
    const QList<QTableView *> tables = page->findChildren<QTableView *>();
    return tables.size() == 1 ? tables.front() : nullptr;
}

QString cell_text(const QTableView *table, int row, int column)
{
    const QModelIndex index = table->model()->index(row, column);
    return index.isValid() ? index.data().toString() : QStringLiteral("<no cell>");
}

QStringList row_texts(const QTableView *table, int row)
{
    QStringList texts;
    for (int column = 0; column < table->model()->columnCount(); ++column)
        texts.append(cell_text(table, row, column));
    return texts;
}

QList<QStringList> all_rows(const QTableView *table)
{
    QList<QStringList> rows;
    for (int row = 0; row < table->model()->rowCount(); ++row)
        rows.append(row_texts(table, row));
    return rows;
}

QStringList headings(const QTableView *table)
{
    QStringList texts;
    for (int column = 0; column < table->model()->columnCount(); ++column)
        texts.append(table->model()->headerData(column, Qt::Horizontal).toString());
    return texts;
}

void type_into(QWidget *page, const QStringList &assignments)
{
    for (const QString &assignment : assignments) {
        // Splits at the first "=", so "a=b=c" puts "b=c" into the input whose placeholder is "a".
        const qsizetype split = assignment.indexOf(QLatin1Char('='));
        QLineEdit *edit = input_for(page, assignment.left(split));
        if (!edit)
            qFatal("no input for %s", qPrintable(assignment.left(split)));
        edit->setText(assignment.mid(split + 1));
    }
}

// Item views parent their editors to the viewport; a closed one may linger there hidden until its
// deferred deletion, hence the visibility test.
QLineEdit *open_cell_editor(QTableView *table)
{
    for (QLineEdit *child : table->viewport()->findChildren<QLineEdit *>())
        if (child->isVisible())
            return child;
    return nullptr;
}

// Returns whether the editor closed, not whether the model took the text: a cancelling key such as
// Escape closes it too.
bool edit_cell(QTableView *table, int row, int column, const QString &text, Qt::Key key)
{
    const QModelIndex index = table->model()->index(row, column);
    if (!index.isValid())
        return false;
    table->setCurrentIndex(index);
    table->edit(index);
    // The view deletes the editor after closing it, so this pointer turns null by itself and the
    // wait below counts gone and hidden alike as closed.
    QPointer<QLineEdit> editor = open_cell_editor(table);
    if (!editor)
        return false;
    // As typing over the selected text does.
    editor->selectAll();
    if (text.isEmpty())
        editor->del();
    else
        editor->insert(text);
    QTest::keyClick(editor, key);
    // The view commits after the key press, and the page takes the edit up
    // after the editor has closed.
    const bool closed = QTest::qWaitFor([&] { return !editor || !editor->isVisible(); });
    QCoreApplication::sendPostedEvents();
    QCoreApplication::processEvents();
    return closed;
}

void select_rows(QTableView *table, const QList<int> &rows)
{
    table->clearSelection();
    QItemSelection selection;
    const int columns = table->model()->columnCount();
    for (int row : rows)
        selection.select(table->model()->index(row, 0), table->model()->index(row, columns - 1));
    // One call selects the collected ranges together, each from the first column to the last, so
    // listeners see one new selection instead of a step per row.
    table->selectionModel()->select(selection, QItemSelectionModel::ClearAndSelect);
}

QComboBox *project_chooser(const Main &window) { return window.findChild<QComboBox *>("projectBox"); }

QStringList project_choices(const Main &window)
{
    QStringList texts;
    if (QComboBox *box = project_chooser(window))
        for (int i = 0; i < box->count(); ++i)
            texts.append(box->itemText(i));
    return texts;
}

bool choose_project(const Main &window, const QString &text)
{
    QComboBox *box = project_chooser(window);
    const int wanted = box ? box->findText(text, Qt::MatchExactly) : -1;
    // A lone entry has no neighbour to step from, so it is refused even when its text matches.
    if (wanted < 0 || box->count() < 2)
        return false;
    // From the entry beside it, one key press moves to the entry and
    // chooses it, as a user's would; nothing else is chosen on the way.
    {
        const QSignalBlocker quiet(box);
        // Entry 3 is reached from 2 with Down; entry 0 has nothing above it and is reached from 1
        // with Up.
        box->setCurrentIndex(wanted > 0 ? wanted - 1 : 1);
    }
    QTest::keyClick(box, wanted > 0 ? Qt::Key_Down : Qt::Key_Up);
    return box->currentIndex() == wanted;
}

QAction *menu_entry(QTableView *table, const QString &text)
{
    for (QAction *action : table->actions())
        if (action->text() == text)
            return action;
    return nullptr;
}

std::optional<Qt::CursorShape> override_cursor()
{
    const QCursor *cursor = QGuiApplication::overrideCursor();
    return cursor ? std::optional(cursor->shape()) : std::nullopt;
}

// Installed on the application, the filter sees a box's show event before the box does, so the
// cursor is read just as the box appears.
CursorAtBoxes::CursorAtBoxes() { qApp->installEventFilter(this); }

CursorAtBoxes::~CursorAtBoxes() { qApp->removeEventFilter(this); }

bool CursorAtBoxes::eventFilter(QObject *watched, QEvent *event)
{
    if (event->type() == QEvent::Show && qobject_cast<QMessageBox *>(watched))
        seen_.append(override_cursor());
    return false;
}

BoxRecorder::BoxRecorder(FileDialogs file_dialogs)
{
    timer_.setInterval(5);
    // A modal box runs its own event loop, in which this timer keeps firing; that is how a box
    // gets answered while the code that opened it waits.
    QObject::connect(&timer_, &QTimer::timeout, [this, file_dialogs] {
        QWidget *modal = QApplication::activeModalWidget();
        if (!modal || !modal->isVisible())
            return;
        if (auto *dialog = qobject_cast<QFileDialog *>(modal); dialog && file_dialogs == FileDialogs::Cancel) {
            ++cancelled_file_dialogs_;
            dialog->reject();
            return;
        }
        auto *box = qobject_cast<QMessageBox *>(modal);
        if (!box)
            return;
        Box seen{box->windowTitle(), box->text(), box->icon(), box->parentWidget(), {}, {}};
        QAbstractButton *answer = nullptr;
        for (QAbstractButton *button : box->buttons()) {
            seen.buttons.append(button->text());
            if (answers_.contains(seen.title) && button->text() == answers_.value(seen.title))
                answer = button;
        }
        if (QAbstractButton *escape = box->escapeButton())
            seen.escape = escape->text();
        // Kept before the answer, which closes the box and lets the waiting code go on.
        boxes_.append(seen);
        // Without a matching answer the box is dismissed through its escape button, or by reject
        // if it has none.
        if (!answer)
            answer = box->escapeButton();
        if (answer)
            answer->click();
        else
            box->reject();
    });
    timer_.start();
}

QString BoxRecorder::summary() const
{
    QStringList lines;
    for (const Box &box : boxes_)
        lines.append(box.title + QStringLiteral(": ") + box.text);
    return lines.join(QStringLiteral(" | "));
}

std::shared_ptr<SeenPicker> answer_next_picker(const QString &entry)
{
    // Shared with the callback, which may run after this function has returned; a modal that isn't
    // a picker leaves it untouched.
    auto seen = std::make_shared<SeenPicker>();
    on_next_modal([seen, entry](QWidget *modal) {
        auto *dialog = qobject_cast<QDialog *>(modal);
        auto *box = modal->findChild<QComboBox *>(QStringLiteral("projectPick"));
        if (!dialog || !box)
            return;
        seen->seen = true;
        seen->title = dialog->windowTitle();
        for (int i = 0; i < box->count(); ++i)
            seen->entries.append(box->itemText(i));
        seen->preselected = box->currentText();
        // An empty entry asks for the picker to be cancelled, after its contents were noted.
        if (entry.isEmpty()) {
            dialog->reject();
            return;
        }
        box->setCurrentIndex(box->findText(entry));
        button_labelled(dialog, QStringLiteral("Ata"))->click();
    });
    return seen;
}
