#pragma once

#include "core/json.h"

#include <QByteArray>
#include <QDateTime>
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

// Widgets of a page, found the way a user sees them.
QWidget *page_titled(const Main &window, const QString &title);
QLineEdit *input_with_placeholder(QWidget *page, const QString &placeholder);
QPushButton *button_labelled(QWidget *page, const QString &text);
QTableWidget *only_table_of(QWidget *page);
QList<QStringList> table_rows(const QTableWidget *table);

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
    };
    enum class FileDialogs { Ignore, Cancel };
    explicit BoxRecorder(FileDialogs file_dialogs = FileDialogs::Ignore);
    const QList<Box> &boxes() const { return boxes_; }
    int cancelled_file_dialogs() const { return cancelled_file_dialogs_; }
    QString summary() const;

private:
    QTimer timer_;
    QList<Box> boxes_;
    int cancelled_file_dialogs_ = 0;
};

// File helpers for fixtures.
void write_bytes(const QString &path, const QByteArray &bytes);
QByteArray bytes_of(const QString &path);
void set_modification_time(const QString &path, const QDateTime &when);
QDateTime modification_time(const QString &path);
std::optional<Json> json_of(const QByteArray &bytes);
QStringList keys_of(const Json &object);
