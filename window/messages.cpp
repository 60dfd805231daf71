/*
 * Shows the modal boxes that report failed file work and put questions to the user. An exception
 * out of a guarded action ends in one critical box, a plain std::exception being wrapped as a
 * FileError first so that both kinds read alike. Questions go as a description into ask, which
 * builds the box and answers with a button index; confirm is such a description with two buttons.
 */
#include "window/messages.h"

#include "core/file_error.h"

#include <QDir>
#include <QMessageBox>
#include <QPushButton>

#include <vector>

QString file_error_text(const FileError &error)
{
    return QStringLiteral("Dosya: %1\n\nNeden: %2").arg(QDir::toNativeSeparators(error.path()), error.reason());
}

void report_file_error(QWidget *parent, const FileError &error, const QString &note)
{
    QString text = file_error_text(error);
    if (!note.isEmpty())
        text += QStringLiteral("\n\n") + note;
    QMessageBox::critical(parent, QStringLiteral("Dosya Hatası"), text);
}

bool run_reporting_file_errors(QWidget *parent, const QString &path, const std::function<void()> &action,
                               const QString &note)
{
    try {
        action();
        return true;
    } catch (const FileError &error) {
        // The error's own path is shown here; `path` serves the exceptions below, which carry
        // none.
        report_file_error(parent, error, note);
    } catch (const std::exception &error) {
        report_file_error(parent, FileError(path, QString::fromLocal8Bit(error.what())), note);
    }
    return false;
}

std::optional<std::size_t> ask(QWidget *parent, const Question &question)
{
    QMessageBox box(question.icon, question.title, QString(), QMessageBox::NoButton, parent);
    box.setTextFormat(question.format);
    box.setText(question.text);
    // Kept in the question's order, so that an index means the same button in default_button, in
    // escape_button and in the answer, wherever the platform places it.
    std::vector<QPushButton *> buttons;
    for (const QuestionButton &button : question.buttons)
        buttons.push_back(box.addButton(button.text, button.role));
    if (question.default_button)
        box.setDefaultButton(buttons.at(*question.default_button));
    if (question.escape_button)
        box.setEscapeButton(buttons.at(*question.escape_button));
    box.exec();
    for (std::size_t i = 0; i < buttons.size(); ++i)
        if (box.clickedButton() == buttons[i])
            return i;
    return std::nullopt;
}

bool confirm(QWidget *parent, const QString &title, const QString &text, const QString &act, const QString &keep,
             QMessageBox::ButtonRole act_role)
{
    Question question;
    question.title = title;
    question.text = text;
    question.buttons = {{act, act_role}, {keep, QMessageBox::RejectRole}};
    question.default_button = 1;
    question.escape_button = 1;
    // An empty answer is unequal to 0, so a box closed without a button counts as a refusal.
    return ask(parent, question) == std::size_t{0};
}
