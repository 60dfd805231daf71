#pragma once

#include "core/json.h"
#include "tests/support/test_files.h"

#include <QByteArray>
#include <QDateTime>
#include <QList>
#include <QMap>
#include <QMessageBox>
#include <QString>
#include <QStringList>
#include <QTimer>

#include <memory>
#include <optional>

class Main;
class QAction;
class QComboBox;
class QLineEdit;
class QPushButton;
class QTableView;
class QWidget;

// The base of a page test's class: each test function starts with a fresh
// scratch data folder (held in `scratch`), and what the program writes ends
// its lines in "\n".
class PageTest : public QObject {
    Q_OBJECT

protected:
    std::unique_ptr<ScratchDataFolder> scratch;

private Q_SLOTS:
    void init();
    void cleanup();
};

// A page's widgets, found the way a user sees them.

// The window's page whose header title is `title` (the pages before it are
// built as the window builds them when they are first shown); null when
// none is.
QWidget *page_titled(Main &window, const QString &title);
// The menu entry whose button names the page titled `title` (the page
// need not be built); -1 when none does.
int menu_entry_of(const Main &window, const QString &title);
// Shows the window on the page titled `title`, active and ready for the
// keyboard; null when there is no such page or the window never became
// active.
QWidget *show_page_titled(Main &window, const QString &title);
// The page's input with the placeholder `field`; null when none has it.
QLineEdit *input_for(QWidget *page, const QString &field);
QPushButton *button_labelled(QWidget *page, const QString &text);
// The page's only record table; null when it has none or several.
QTableView *record_table_of(QWidget *page);

// The text a cell shows; "<no cell>" for a cell out of range.
QString cell_text(const QTableView *table, int row, int column);
// Cell texts, row by row.
QStringList row_texts(const QTableView *table, int row);
QList<QStringList> all_rows(const QTableView *table);
QStringList headings(const QTableView *table);

// Types each "field=text" entry into the input of that field.
void type_into(QWidget *page, const QStringList &assignments);

// Edits a cell the way a user does: opens its editor (as F2 or a double
// click would), selects the text and types `text` over it, and presses
// `key` (Return or Tab to keep the edit, Escape to cancel), then lets the
// page take the edit up. The table must be shown. False when the cell opens
// no editor.
bool edit_cell(QTableView *table, int row, int column, const QString &text, Qt::Key key = Qt::Key_Return);

// The line edit of the cell editor that is open; null when none is.
QLineEdit *open_cell_editor(QTableView *table);

// Selects the whole rows, and only those, as a user does with the mouse.
void select_rows(QTableView *table, const QList<int> &rows);

// The action of the table's context menu with that text; null when none.
QAction *menu_entry(QTableView *table, const QString &text);

// The sidebar's "Proje:" chooser, and its entries' texts in order.
QComboBox *project_chooser(const Main &window);
QStringList project_choices(const Main &window);
// Chooses the entry `text` of the chooser with the keyboard, as a user
// does; false when it has no such entry.
bool choose_project(const Main &window, const QString &text);

// What the next "Projeye Ata" dialog offered; it is answered with `entry`
// ("Ata"), or called off when `entry` is empty.
struct SeenPicker {
    bool seen = false;
    QString title;
    QStringList entries;
    QString preselected;
};
std::shared_ptr<SeenPicker> answer_next_picker(const QString &entry);

// The shape of the application's override cursor; none when none is set.
std::optional<Qt::CursorShape> override_cursor();

// Notes the override cursor each time a message box is shown, while it lives.
class CursorAtBoxes : public QObject {
public:
    CursorAtBoxes();
    ~CursorAtBoxes() override;
    // One entry per box shown, in order.
    const QList<std::optional<Qt::CursorShape>> &seen() const { return seen_; }

protected:
    bool eventFilter(QObject *watched, QEvent *event) override;

private:
    QList<std::optional<Qt::CursorShape>> seen_;
};

// Records and closes every message box that opens while it lives, so that a
// box that should not appear is seen instead of blocking the test. File
// dialogs are left to answer_next_file_dialog(), unless the recorder is told
// to cancel and count them too (for steps that must not ask for a file).
class BoxRecorder {
public:
    struct Box {
        QString title;
        QString text;
        QMessageBox::Icon icon = QMessageBox::NoIcon;
        QWidget *parent = nullptr;
        QStringList buttons; // captions, in the order the box shows them
        QString escape;      // caption of the Escape button
    };
    enum class FileDialogs { Ignore, Cancel };
    explicit BoxRecorder(FileDialogs file_dialogs = FileDialogs::Ignore);
    const QList<Box> &boxes() const { return boxes_; }
    // From now on, a box titled `title` is answered with its button
    // `button` instead of Escape (each time, until answered otherwise).
    void answer(const QString &title, const QString &button) { answers_[title] = button; }
    int cancelled_file_dialogs() const { return cancelled_file_dialogs_; }
    // The boxes seen, for a failure message.
    QString summary() const;

private:
    QTimer timer_;
    QList<Box> boxes_;
    QMap<QString, QString> answers_;
    int cancelled_file_dialogs_ = 0;
};
