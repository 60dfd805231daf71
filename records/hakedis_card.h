#pragma once

#include "records/hakedis_calc.h"

#include <QFrame>
#include <QList>

#include <optional>

class QComboBox;
class QGridLayout;
class QLabel;
class QPushButton;

// The "Hesap" card under the Hakediş table: the calculation lines of one
// record (or of the inputs being typed) with their amounts in Turkish form,
// the withholding chooser beside the KDV Tevkifatı line, the check of the
// typed net, and the cumulative figures (previous periods, this one, to
// date) of İmalat and Net Ödeme.
class HakedisCard : public QFrame {
    Q_OBJECT

public:
    explicit HakedisCard(QWidget *parent = nullptr);

    // Shows a calculation; the cumulative figures only when given (a record
    // of the register, not the inputs).
    void show_calculation(const HakedisTexts &texts, const HakedisCalculation &calculation,
                          const std::optional<CumulativeFigures> &cumulative = std::nullopt);

    QComboBox *withholding_chooser() const { return chooser_; }
    // "Hakediş Raporu", beside the heading; the page connects it.
    QPushButton *report_button() const { return report_; }
    // The texts shown, for reading back: label and amount of each line, the
    // check line, and the cumulative rows.
    QStringList line_texts() const;
    QString check_line() const;
    QStringList cumulative_texts() const;

Q_SIGNALS:
    // The user picked a rate in the chooser (not when a record is shown).
    void withholding_chosen(Withholding rate);

private:
    QLabel *heading_ = nullptr;
    QPushButton *report_ = nullptr;
    QList<QLabel *> line_labels_;
    QList<QLabel *> line_amounts_;
    QComboBox *chooser_ = nullptr;
    QLabel *check_ = nullptr;
    QFrame *cumulative_box_ = nullptr;
    // [row][column]: rows İmalat and Net Ödeme; columns previous, this, to date.
    QLabel *cumulative_[2][3] = {};
    QLabel *left_out_ = nullptr;
};
