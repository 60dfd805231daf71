#pragma once

#include "core/json.h"

#include <QList>
#include <QMessageBox>
#include <QString>
#include <QStringList>
#include <QTimer>

#include <optional>

class Main;
class QLineEdit;
class QPushButton;
class QTableWidget;
class QWidget;

// Finding a page's widgets the way a user sees them.

// The page in the stack whose header title is `title`; null when none is.
QWidget *page_titled(const Main &window, const QString &title);
// The page's input with the placeholder `field`; null when none has it.
QLineEdit *input_for(QWidget *page, const QString &field);
QPushButton *button_labelled(QWidget *page, const QString &text);
// The page's only record table; null when it has none or several.
QTableWidget *record_table_of(QWidget *page);

QStringList row_texts(const QTableWidget *table, int row);
QList<QStringList> all_rows(const QTableWidget *table);
QStringList headings(const QTableWidget *table);

// Types each "field=text" entry into the input of that field.
void type_into(QWidget *page, const QStringList &assignments);

// The parsed JSON of a text; a failed parse is a test failure at the caller.
std::optional<Json> json_of(const QByteArray &text);

// Closes every modal widget that opens while it lives, keeping what each
// message box showed: for steps that may or may not raise a box.
class ModalCatcher {
public:
    struct Box {
        QString title;
        QString text;
        QMessageBox::Icon icon = QMessageBox::NoIcon;
        QWidget *parent = nullptr;
    };
    ModalCatcher();
    QList<Box> boxes;
    int others = 0; // modal widgets that were no message box

private:
    QTimer timer_;
};
