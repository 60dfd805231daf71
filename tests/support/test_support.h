#pragma once

#include "tests/support/test_files.h"
#include "tests/support/waits.h"

#include <QMessageBox>
#include <QString>

#include <functional>
#include <memory>


// Calls `step` from the event loop every `interval_ms` until it returns
// true. The watch belongs to the test (function and data row) that started
// it and ends when it finds another one running: a watch left waiting for a
// box a test meant never to see must not answer a later test's box.
void watch_during_test(int interval_ms, std::function<bool()> step);

// Runs `action` on the next modal widget that opens (a message box or a file
// dialog), waiting for it from the event loop for up to `timeout_ms`; the
// wait ends with the test in any case.
void on_next_modal(std::function<void(QWidget *)> action, int timeout_ms = program_wait_ms);

// What a message box showed.
struct SeenBox {
    bool seen = false;
    QString title;
    QString text;
    QString informative; // the detail line under the text
    Qt::TextFormat format = Qt::AutoText;
    QMessageBox::Icon icon = QMessageBox::NoIcon;
    QWidget *parent = nullptr;
    QStringList buttons;
    QList<QMessageBox::ButtonRole> roles;
    QString escape;         // caption of the escape button
    QString default_button; // caption of the default button (Enter)
};

// Closes the next message box with its default (or escape) button and keeps
// what it showed.
std::shared_ptr<SeenBox> close_next_message_box();

// Answers the next message box with `action`: the caption of a button,
// "escape" for the Escape key, "enter" for the Enter key or "close" for the
// window's close button, and keeps what the box showed.
std::shared_ptr<SeenBox> answer_next_message_box(const QString &action);

// Answers the next file dialog with `path`, or cancels it when `path` is
// empty. Returns a flag that turns true once a dialog was answered, and the
// dialog's caption and name filters are kept for checking.
struct SeenDialog {
    bool seen = false;
    QString caption;
    QStringList filters;
    QString proposed_name;
    QString folder; // the folder it opened in
};
std::shared_ptr<SeenDialog> answer_next_file_dialog(const QString &path);

// Closes the message box that follows the file dialog behind `dialog`, once
// that one is answered. The box seen is in the inner pointer then.
std::shared_ptr<std::shared_ptr<SeenBox>> close_box_after(std::shared_ptr<SeenDialog> dialog);
