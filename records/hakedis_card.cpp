/*
 * Lays out the card's widgets once in the constructor and afterwards rewrites only their texts,
 * the chooser's selection, the check line's style and what is visible. Amounts arrive already
 * calculated, so show_calculation just formats them into the same labels each time. A rate picked
 * in the chooser leaves as withholding_chosen and changes no amount here; the lines follow when
 * show_calculation is called again. The reading functions return what the labels hold, so they
 * reflect the latest call.
 */
#include "records/hakedis_card.h"

#include <QComboBox>
#include <QGridLayout>
#include <QLabel>
#include <QPushButton>
#include <QSignalBlocker>
#include <QVBoxLayout>

namespace {

// calculation_lines must give at least this many entries, in the order of the grid's rows, because
// show_calculation indexes them without a check. The two positions below count from 0: the chooser
// sits on the third line and the bold net is the last.
constexpr int line_count = 6;
constexpr int withholding_line = 2;
constexpr int net_line = 5;

QLabel *amount_label(QWidget *parent)
{
    auto *label = new QLabel(parent);
    label->setAlignment(Qt::AlignRight | Qt::AlignVCenter);
    label->setTextInteractionFlags(Qt::TextSelectableByMouse);
    return label;
}

QString amount_text(Kurus amount) { return QString::fromStdString(format_kurus(amount)); }

} // namespace

HakedisCard::HakedisCard(QWidget *parent) : QFrame(parent)
{
    setObjectName(QStringLiteral("card"));
    auto *outer = new QVBoxLayout(this);
    outer->setContentsMargins(18, 14, 18, 14);

    auto *top = new QHBoxLayout;
    outer->addLayout(top);
    heading_ = new QLabel(QStringLiteral("Hesap"), this);
    heading_->setStyleSheet(QStringLiteral("font-size:16px; font-weight:700;"));
    top->addWidget(heading_);
    top->addStretch(1);
    report_ = new QPushButton(QStringLiteral("Hakediş Raporu"), this);
    report_->setObjectName(QStringLiteral("secondary"));
    top->addWidget(report_);

    auto *columns = new QHBoxLayout;
    outer->addLayout(columns);
    auto *lines = new QGridLayout;
    lines->setHorizontalSpacing(14);
    columns->addLayout(lines, 3);
    for (int line = 0; line < line_count; ++line) {
        auto *label = new QLabel(this);
        auto *amount = amount_label(this);
        lines->addWidget(label, line, 0);
        // Column 1 stays free on every row, so that the chooser can stand between the label and
        // the amount of its line.
        lines->addWidget(amount, line, 2);
        line_labels_ << label;
        line_amounts_ << amount;
    }
    const QString bold = QStringLiteral("font-weight:700;");
    line_labels_[net_line]->setStyleSheet(bold);
    line_amounts_[net_line]->setStyleSheet(bold);

    chooser_ = new QComboBox(this);
    chooser_->setObjectName(QStringLiteral("withholding"));
    chooser_->setToolTip(QStringLiteral("KDV Tevkifatı"));
    chooser_->setAccessibleName(QStringLiteral("KDV Tevkifatı"));
    // Each item carries its tenths as data. The signal handler and show_calculation both go by
    // that value, so neither depends on an item's position in the list.
    for (Withholding rate : WITHHOLDING_RATES)
        chooser_->addItem(QString::fromStdString(withholding_text(rate)), rate.tenths);
    lines->addWidget(chooser_, withholding_line, 1);
    lines->setColumnStretch(0, 1);
    // activated is emitted only for the user's own picks, not when the index is set from code, and
    // also when the item already chosen is picked again.
    connect(chooser_, &QComboBox::activated, this,
            [this](int index) { Q_EMIT withholding_chosen(Withholding{chooser_->itemData(index).toInt()}); });

    check_ = new QLabel(this);
    check_->setWordWrap(true);
    lines->addWidget(check_, line_count, 0, 1, 3);

    cumulative_box_ = new QFrame(this);
    auto *cumulative = new QGridLayout(cumulative_box_);
    cumulative->setContentsMargins(0, 0, 0, 0);
    cumulative->setHorizontalSpacing(14);
    const QStringList headings{QStringLiteral("Önceki hakedişler"), QStringLiteral("Bu hakediş"),
                               QStringLiteral("Toplam")};
    for (int column = 0; column < 3; ++column) {
        auto *heading = new QLabel(headings[column], cumulative_box_);
        heading->setAlignment(Qt::AlignRight | Qt::AlignVCenter);
        heading->setStyleSheet(QStringLiteral("color:#94a3b8;"));
        cumulative->addWidget(heading, 0, column + 1);
    }
    const QStringList rows{QStringLiteral("İmalat"), QStringLiteral("Net Ödeme")};
    for (int row = 0; row < 2; ++row) {
        cumulative->addWidget(new QLabel(rows[row], cumulative_box_), row + 1, 0);
        for (int column = 0; column < 3; ++column) {
            cumulative_[row][column] = amount_label(cumulative_box_);
            cumulative->addWidget(cumulative_[row][column], row + 1, column + 1);
        }
    }
    left_out_ = new QLabel(cumulative_box_);
    left_out_->setStyleSheet(QStringLiteral("color:#94a3b8;"));
    cumulative->addWidget(left_out_, 3, 0, 1, 4);
    columns->addSpacing(24);
    columns->addWidget(cumulative_box_, 2, Qt::AlignTop);
    cumulative_box_->hide();
}

void HakedisCard::show_calculation(const HakedisTexts &texts, const HakedisCalculation &calculation,
                                   const std::optional<CumulativeFigures> &cumulative)
{
    const std::vector<CalculationLine> lines = calculation_lines(texts, calculation);
    for (int line = 0; line < line_count; ++line) {
        line_labels_[line]->setText(lines[static_cast<std::size_t>(line)].label);
        // A calculation that failed still holds its amounts at 0, so a dash is shown in place of a
        // zero that would look like a result.
        line_amounts_[line]->setText(calculation.computed() ? amount_text(lines[static_cast<std::size_t>(line)].amount)
                                                            : QStringLiteral("—"));
    }
    {
        // Setting the index emits the combo box's change signals; they are held back for this
        // block, so that showing a record doesn't pass for a choice.
        const QSignalBlocker quiet(chooser_);
        // The index is looked up by the tenths: 5 is the fifth item, index 4. findData gives -1
        // for a rate that isn't offered, such as 6, and the maximum turns that into index 0,
        // "yok".
        chooser_->setCurrentIndex(std::max(0, chooser_->findData(calculation.withholding.tenths)));
    }
    check_->setText(check_text(calculation));
    check_->setStyleSheet(needs_warning(calculation) ? QStringLiteral("color:#f97316; font-weight:600;")
                                                     : QStringLiteral("color:#e5e7eb;"));

    cumulative_box_->setVisible(cumulative.has_value());
    // The labels of the hidden box keep the figures of an earlier call, which is why
    // cumulative_texts tests whether the box is hidden before it reads them.
    if (!cumulative)
        return;
    const HakedisAmounts &previous = cumulative->previous.amounts;
    const bool current = cumulative->current.computed();
    const HakedisAmounts &now = cumulative->current.amounts;
    const QString none = QStringLiteral("—");
    const Kurus figures[2][3] = {{previous.work, now.work, cumulative->to_date.work},
                                 {previous.net, now.net, cumulative->to_date.net}};
    for (int row = 0; row < 2; ++row)
        for (int column = 0; column < 3; ++column) {
            // The previous periods are always shown. "Bu hakediş" needs a computed record and
            // "Toplam" a sum within the range, so a record that can't be computed has a dash in
            // the middle column while the total can still show a figure.
            const bool shown = (column != 1 || current) && (column != 2 || cumulative->to_date_fits);
            cumulative_[row][column]->setText(shown ? amount_text(figures[row][column]) : none);
        }
    // Counts the earlier records only; a failure of the current record shows as dashes and in the
    // check line.
    const std::size_t left_out = cumulative->previous.left_out;
    left_out_->setVisible(left_out > 0);
    left_out_->setText(QStringLiteral("%1 önceki kayıt hesaba katılmadı.").arg(left_out));
}

QStringList HakedisCard::line_texts() const
{
    QStringList texts;
    // Each entry is label, equals sign and amount, such as "KDV (%20)=20.000,00", or a dash after
    // the sign when nothing was computed.
    for (int line = 0; line < line_count; ++line)
        texts << line_labels_[line]->text() + QLatin1Char('=') + line_amounts_[line]->text();
    return texts;
}

QString HakedisCard::check_line() const { return check_->text(); }

QStringList HakedisCard::cumulative_texts() const
{
    QStringList texts;
    // isHidden tells whether the box itself was hidden. isVisible would also be false while the
    // card's window is not on screen, and the rows could not be read then.
    if (cumulative_box_->isHidden())
        return texts;
    for (int row = 0; row < 2; ++row) {
        QStringList cells;
        for (int column = 0; column < 3; ++column)
            cells << cumulative_[row][column]->text();
        texts << cells.join(QLatin1Char('|'));
    }
    // The list has two entries, one for each row, and a third only when earlier records were left
    // out.
    if (!left_out_->isHidden())
        texts << left_out_->text();
    return texts;
}
