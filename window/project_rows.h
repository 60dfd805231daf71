#pragma once

#include "core/json.h"

#include <QAbstractTableModel>
#include <QFontMetrics>
#include <QString>
#include <QStyledItemDelegate>
#include <QTableView>

#include <cstddef>
#include <functional>
#include <optional>
#include <utility>
#include <vector>

// The home page's rows of projects: each project's name and its
// "İlerleme %" as a bar, painted by the view for the rows on screen, so that
// a register of thousands of projects costs no widget per project.

// A project's progress as the home page shows it: the bar's value out of
// PROGRESS_MAXIMUM and its text ("%62,5", the number as typed), or no value
// when the typed text is no number from 0 to 100 (the page shows "—").
struct ProjectProgress {
    static constexpr int PROGRESS_MAXIMUM = 1000;

    std::optional<int> value;
    QString text;
};
ProjectProgress progress_of(const Json &project);
// The same from the project's "İlerleme %" value (null when missing).
ProjectProgress progress_of_value(const Json *typed);

// One row per project record of the register, in its order: the name the
// chooser shows (column NAME_COLUMN) and the progress (PROGRESS_COLUMN,
// whose display text is the bar's text or "—", and whose VALUE_ROLE is the
// bar's value, invalid without a bar). The model keeps the rows' positions
// and labels only, and reads a project's progress from the register when a
// cell is asked for, so that a register of thousands is shown anew without
// reading its records.
class ProjectRowsModel : public QAbstractTableModel {
public:
    static constexpr int NAME_COLUMN = 0;
    static constexpr int PROGRESS_COLUMN = 1;
    static constexpr int VALUE_ROLE = Qt::UserRole;

    // `projects` gives the register as the document holds it now; it may
    // give null or no list, which counts as empty.
    explicit ProjectRowsModel(std::function<const Json *()> projects, QObject *parent = nullptr);

    // The rows anew, one per label of the register as it is now (as
    // core/projects' project_labels gives them); a label whose position
    // holds no record is left out.
    using Labels = std::vector<std::pair<std::size_t, QString>>;
    void show_register(const Labels &labels);
    void clear();

    // The width of the widest name, measuring the `measured` longest ones.
    int widest_name(const QFontMetrics &metrics, std::size_t measured) const;

    int rowCount(const QModelIndex &parent = {}) const override;
    int columnCount(const QModelIndex &parent = {}) const override;
    QVariant data(const QModelIndex &index, int role = Qt::DisplayRole) const override;

private:
    const Json *project(std::size_t position) const;

    std::function<const Json *()> projects_;
    Labels rows_;
};

// Paints a row as the page's labels and bars look: the name in the caption
// colour, the progress as a rounded bar with its text, or "—".
class ProjectRowDelegate : public QStyledItemDelegate {
public:
    using QStyledItemDelegate::QStyledItemDelegate;

    void paint(QPainter *painter, const QStyleOptionViewItem &option, const QModelIndex &index) const override;
    QSize sizeHint(const QStyleOptionViewItem &option, const QModelIndex &index) const override;
};

// The rows on a borderless, unselectable table without headers, as tall as
// its rows while the page has room for them and scrolling beyond that.
class ProjectRowsView : public QTableView {
public:
    explicit ProjectRowsView(ProjectRowsModel *model, QWidget *parent = nullptr);

    QSize sizeHint() const override;
    QSize minimumSizeHint() const override;

protected:
    void changeEvent(QEvent *event) override;

private:
    int height_for_rows(int rows) const;
    void fit_name_column();
};
