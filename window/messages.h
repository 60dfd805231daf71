#pragma once

#include <QMessageBox>
#include <QString>

#include <functional>
#include <optional>
#include <vector>

class FileError;
class QWidget;

// A file error as every box shows it: "Dosya: <path>\n\nNeden: <reason>",
// the path in the platform's separators and the reason in Turkish.
QString file_error_text(const FileError &error);

// The one way a file error is shown: a critical box naming the file and the
// system's reason, then `note` (what became of the user's action) when
// given. The program goes on afterwards.
void report_file_error(QWidget *parent, const FileError &error, const QString &note = QString());

// Runs a file action from an event handler: a FileError, or any other
// exception (reported against `path`), is shown with report_file_error and
// goes no further. Returns whether the action completed.
bool run_reporting_file_errors(QWidget *parent, const QString &path, const std::function<void()> &action,
                               const QString &note = QString());

// A question that the user answers with one of its buttons. The buttons
// stand in the order the platform gives their roles, in the listed order
// within one role.
struct QuestionButton {
    QString text;
    QMessageBox::ButtonRole role = QMessageBox::AcceptRole;
};
struct Question {
    QString title;
    QString text;
    std::vector<QuestionButton> buttons;
    std::optional<std::size_t> default_button; // otherwise the one Qt picks by role
    std::optional<std::size_t> escape_button;  // Escape and the close button answer with it
    QMessageBox::Icon icon = QMessageBox::Question;
    Qt::TextFormat format = Qt::AutoText; // text from outside is shown as Qt::PlainText
};

// Asks `question` modally over `parent`; returns the index of the button
// that answered, or nothing when the box was closed without one (it has no
// Escape button).
std::optional<std::size_t> ask(QWidget *parent, const Question &question);

// The usual question before an action: `act` does it; `keep`, the default
// and the Escape button, leaves everything as it is. True for `act`.
bool confirm(QWidget *parent, const QString &title, const QString &text, const QString &act, const QString &keep,
             QMessageBox::ButtonRole act_role = QMessageBox::AcceptRole);
