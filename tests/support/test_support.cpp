/*
 * Answers modal dialogs from timers while the code that opened them is still blocked in the
 * dialog's own event loop. A test therefore arms a helper first and triggers the dialog
 * afterwards; the helper returns at once with a shared record, which the timer fills in when the
 * dialog appears. The file dialog and message box helpers are built on on_next_modal(), which
 * polls through watch_during_test(). A record whose `seen` is still false means that no matching
 * dialog was met.
 */
#include "tests/support/test_support.h"

#include <QAbstractButton>
#include <QApplication>
#include <QDir>
#include <QElapsedTimer>
#include <QFile>
#include <QFileDialog>
#include <QLineEdit>
#include <QPushButton>
#include <QTimer>
#include <QtTest>

namespace {

// The running test function and data row.
QByteArray running_test()
{
    QByteArray name = QTest::currentTestFunction() ? QByteArray(QTest::currentTestFunction()) : QByteArray();
    // The zero byte keeps names apart: function "load" with row "x" differs from a function
    // "loadx" without rows.
    if (const char *tag = QTest::currentDataTag())
        name += QByteArray(1, '\0') + tag;
    return name;
}

} // namespace

void watch_during_test(int interval_ms, std::function<bool()> step)
{
    auto *timer = new QTimer(qApp);
    timer->setInterval(interval_ms);
    // The name is taken when the watch is armed and compared before `step` runs, so a leftover
    // watch stops without touching the later test's widgets.
    QObject::connect(timer, &QTimer::timeout, timer, [timer, step = std::move(step), test = running_test()] {
        if (running_test() != test || step()) {
            timer->stop();
            timer->deleteLater();
        }
    });
    timer->start();
}

void on_next_modal(std::function<void(QWidget *)> action, int timeout_ms)
{
    auto clock = std::make_shared<QElapsedTimer>();
    clock->start();
    watch_during_test(10, [clock, action = std::move(action), timeout_ms] {
        QWidget *modal = QApplication::activeModalWidget();
        // A modal widget that isn't visible yet is left for the next poll, 10 ms later.
        if (modal && modal->isVisible()) {
            action(modal);
            return true;
        }
        // The clock runs from the arming of the watch, not from the opening of a dialog. Past the
        // limit the watch ends without `action` having run.
        return clock->elapsed() > timeout_ms;
    });
}

namespace {

// Copies the values out because the box may be gone by the time the test looks at them. `buttons`
// and `roles` are filled in step, so the same index means the same button.
void keep_what_it_showed(const QMessageBox *box, SeenBox &seen)
{
    seen.seen = true;
    seen.title = box->windowTitle();
    seen.text = box->text();
    seen.informative = box->informativeText();
    seen.format = box->textFormat();
    seen.icon = box->icon();
    seen.parent = box->parentWidget();
    for (QAbstractButton *button : box->buttons()) {
        seen.buttons.append(button->text());
        seen.roles.append(box->buttonRole(button));
    }
    if (box->escapeButton())
        seen.escape = box->escapeButton()->text();
    if (box->defaultButton())
        seen.default_button = box->defaultButton()->text();
}

} // namespace

std::shared_ptr<SeenBox> close_next_message_box()
{
    auto seen = std::make_shared<SeenBox>();
    on_next_modal([seen](QWidget *widget) {
        auto *box = qobject_cast<QMessageBox *>(widget);
        // Any other modal widget uses up the watch: it stays open and `seen` stays false.
        if (!box)
            return;
        keep_what_it_showed(box, *seen);
        // Tries the escape button, then the default one, then the first in the list. A click gives
        // the box's caller a real button as its result; reject() is left for a box without
        // buttons.
        QAbstractButton *button = box->escapeButton();
        if (!button)
            button = box->defaultButton();
        if (!button && !box->buttons().isEmpty())
            button = box->buttons().first();
        if (button)
            button->click();
        else
            box->reject();
    });
    return seen;
}

std::shared_ptr<SeenBox> answer_next_message_box(const QString &action)
{
    auto seen = std::make_shared<SeenBox>();
    on_next_modal([seen, action](QWidget *widget) {
        auto *box = qobject_cast<QMessageBox *>(widget);
        if (!box)
            return;
        keep_what_it_showed(box, *seen);
        if (action == QLatin1String("escape")) {
            QTest::keyClick(box, Qt::Key_Escape);
        } else if (action == QLatin1String("enter")) {
            QTest::keyClick(box, Qt::Key_Return);
        } else if (action == QLatin1String("close")) {
            box->close();
        } else {
            // The caption has to match exactly, including any "&" that marks a shortcut. Without a
            // match the box stays open although `seen` is true.
            for (QAbstractButton *button : box->buttons())
                if (button->text() == action)
                    button->click();
        }
    });
    return seen;
}

std::shared_ptr<SeenDialog> answer_next_file_dialog(const QString &path)
{
    auto seen = std::make_shared<SeenDialog>();
    on_next_modal([seen, path](QWidget *widget) {
        auto *dialog = qobject_cast<QFileDialog *>(widget);
        if (!dialog)
            return;
        // Everything is read before selectFile() below, which can change both the name and the
        // folder.
        seen->seen = true;
        seen->caption = dialog->windowTitle();
        seen->filters = dialog->nameFilters();
        if (auto *edit = dialog->findChild<QLineEdit *>("fileNameEdit"))
            seen->proposed_name = edit->text();
        seen->folder = dialog->directory().absolutePath();
        if (path.isEmpty()) {
            dialog->reject();
            return;
        }
        dialog->selectFile(path);
        // selectFile() leaves the name field alone while it has the focus,
        // and can't reach a folder that doesn't exist: set the name itself.
        if (auto *edit = dialog->findChild<QLineEdit *>("fileNameEdit"))
            edit->setText(path);
        // done() rather than accept(): accept() would ask about replacing
        // an existing file in a box of its own.
        static_cast<QDialog *>(dialog)->done(QDialog::Accepted);
    });
    return seen;
}

std::shared_ptr<std::shared_ptr<SeenBox>> close_box_after(std::shared_ptr<SeenDialog> dialog)
{
    auto box = std::make_shared<std::shared_ptr<SeenBox>>(std::make_shared<SeenBox>());
    // Arming close_next_message_box() at once would spend its watch on the file dialog, itself a
    // modal widget. The inner pointer is replaced when the dialog has been seen, so a test must
    // read it through the outer one afterwards, not copy it early.
    watch_during_test(5, [dialog, box] {
        if (!dialog->seen)
            return false;
        *box = close_next_message_box();
        return true;
    });
    return box;
}
