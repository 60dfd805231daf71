/*
 * Finds a page of the main window by its title, then the inputs, buttons and table on that page,
 * so a test can type into them and read rows back as strings. The finders return null when nothing
 * matches, while type_into stops the program with qFatal. ModalCatcher runs beside them: its timer
 * also fires in a modal dialog's own event loop, so a step that blocks on a box can go on.
 */
#include "tests/records/page_probe.h"

#include "window/main_window.h"

#include <QAbstractButton>
#include <QApplication>
#include <QLabel>
#include <QLineEdit>
#include <QPushButton>
#include <QStackedWidget>
#include <QTableWidget>

QWidget *page_titled(const Main &window, const QString &title)
{
    for (int i = 0; i < window.stack->count(); ++i) {
        QWidget *page = window.stack->widget(i);
        // The text alone could also match another label on the page, so the style sheet must name
        // the 25px size as well. If the title's style changes, the page is no longer found here.
        for (const QLabel *label : page->findChildren<QLabel *>())
            if (label->text() == title && label->styleSheet().contains(QLatin1String("font-size:25px")))
                return page;
    }
    return nullptr;
}

QLineEdit *input_for(QWidget *page, const QString &field)
{
    for (QLineEdit *edit : page->findChildren<QLineEdit *>())
        if (edit->placeholderText() == field)
            return edit;
    return nullptr;
}

QPushButton *button_labelled(QWidget *page, const QString &text)
{
    for (QPushButton *button : page->findChildren<QPushButton *>())
        if (button->text() == text)
            return button;
    return nullptr;
}

QTableWidget *record_table_of(QWidget *page)
{
    const QList<QTableWidget *> tables = page->findChildren<QTableWidget *>();
    return tables.size() == 1 ? tables.first() : nullptr;
}

QStringList row_texts(const QTableWidget *table, int row)
{
    QStringList texts;
    for (int column = 0; column < table->columnCount(); ++column) {
        const QTableWidgetItem *item = table->item(row, column);
        texts.append(item ? item->text() : QStringLiteral("<no item>"));
    }
    return texts;
}

QList<QStringList> all_rows(const QTableWidget *table)
{
    QList<QStringList> rows;
    for (int row = 0; row < table->rowCount(); ++row)
        rows.append(row_texts(table, row));
    return rows;
}

QStringList headings(const QTableWidget *table)
{
    QStringList texts;
    for (int column = 0; column < table->columnCount(); ++column) {
        const QTableWidgetItem *item = table->horizontalHeaderItem(column);
        texts.append(item ? item->text() : QString());
    }
    return texts;
}

void type_into(QWidget *page, const QStringList &assignments)
{
    for (const QString &assignment : assignments) {
        // The split is at the first '=', so the text may hold more of them: "Not=a=b" puts a=b
        // into the input Not.
        const qsizetype split = assignment.indexOf(QLatin1Char('='));
        QLineEdit *edit = input_for(page, assignment.left(split));
        if (!edit)
            qFatal("no input for %s", qPrintable(assignment.left(split)));
        edit->setText(assignment.mid(split + 1));
    }
}

std::optional<Json> json_of(const QByteArray &text)
{
    return parse_json(std::string_view(text.constData(), static_cast<std::size_t>(text.size())));
}

ModalCatcher::ModalCatcher()
{
    timer_.setInterval(10);
    QObject::connect(&timer_, &QTimer::timeout, &timer_, [this] {
        QWidget *modal = QApplication::activeModalWidget();
        if (!modal || !modal->isVisible())
            return;
        auto *box = qobject_cast<QMessageBox *>(modal);
        if (!box) {
            ++others;
            modal->close();
            return;
        }
        // The contents are noted before the click, because the click can end the dialog and its
        // owner may then destroy it.
        boxes.append({box->windowTitle(), box->text(), box->icon(), box->parentWidget()});
        // The escape button comes first, so a question is answered the way Esc would answer it.
        QAbstractButton *button = box->escapeButton() ? box->escapeButton() : box->defaultButton();
        if (button)
            button->click();
        else
            box->reject();
    });
    timer_.start();
}
