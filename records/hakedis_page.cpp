// The Hakediş register page: the register page of the progress payments
// with the calculation around it. The "Hesap" card under the table shows the
// selected record (or the inputs while they are typed), the chart beside
// the table follows the rows shown, rows whose typed net differs carry a
// warning mark, "Net Ödemeyi Hesapla" fills the Net Ödeme input, the line
// under the table sums the rows shown and "Hakediş Raporu" on the card
// writes the selected record's summary page.
#include "core/projects.h"
#include "core/record_document.h"
#include "core/text_convert.h"
#include "records/hakedis_calc.h"
#include "records/hakedis_card.h"
#include "records/hakedis_chart.h"
#include "records/record_model.h"
#include "records/record_page.h"
#include "reports/export.h"
#include "reports/hakedis_report.h"
#include "window/main_window.h"

#include <QApplication>
#include <QGridLayout>
#include <QHBoxLayout>
#include <QHash>
#include <QItemSelectionModel>
#include <QLineEdit>
#include <QMessageBox>
#include <QPushButton>
#include <QStyle>
#include <QTableView>

#include <memory>

namespace {

constexpr std::string_view KEY = "hakedis";

QString text_of(std::string_view utf8) { return QString::fromUtf8(utf8.data(), static_cast<qsizetype>(utf8.size())); }

// The rate picked for the record being typed, shared by the page and the
// add of the builder.
struct TypedRate {
    Withholding rate;
};

// The positions of the records the footer line tells of.
std::vector<std::size_t> totalled_positions(const FooterRows &rows)
{
    if (rows.shown)
        return *rows.shown;
    if (rows.listed)
        return *rows.listed;
    return record_positions(rows.collection);
}

// The totals need each record's own calculation only, so the rows of one
// project cost no more than their number.
QString totals_line(const FooterRows &rows)
{
    if (!rows.collection || !rows.collection->is_array())
        return hakedis_totals_text({});
    HakedisSum sum;
    for (std::size_t position : totalled_positions(rows))
        if (position < rows.collection->items().size() && rows.collection->items()[position].is_object())
            add_to_sum(sum, calculate_hakedis(hakedis_texts(rows.collection->items()[position])));
    return hakedis_totals_text(sum);
}

// The page's footer line from the calculations its register holds, once the
// page is built: a switch to every record sums what is calculated already.
struct RegisterTotals {
    const HakedisRegister *held = nullptr;

    QString operator()(const FooterRows &rows) const
    {
        if (!held || !rows.collection || !rows.collection->is_array())
            return totals_line(rows);
        return hakedis_totals_text(held->sum_of_positions(totalled_positions(rows)));
    }
};

class HakedisPage : public QObject {
public:
    HakedisPage(Main &main, RecordPageParts parts, std::shared_ptr<TypedRate> typed_rate,
                std::shared_ptr<const bool> switching, std::shared_ptr<RegisterTotals> totals)
        : QObject(parts.page), main_(main), parts_(std::move(parts)), typed_rate_(std::move(typed_rate)),
          switching_(std::move(switching)), totals_(std::move(totals))
    {
        for (QLineEdit *input : parts_.page->findChildren<QLineEdit *>())
            inputs_.insert(input->placeholderText(), input);
        build_widgets();
        connect_signals();
        rebuild();
        totals_->held = &register_;
    }

    ~HakedisPage() override { totals_->held = nullptr; }

private:
    const Json *collection() const { return main_.d.find(KEY); }

    void build_widgets()
    {
        // The chart beside the table, sharing its height.
        chart_ = new HakedisChart;
        const int at = parts_.layout->indexOf(parts_.table);
        auto *beside = new QWidget;
        auto *row = new QHBoxLayout(beside);
        row->setContentsMargins(0, 0, 0, 0);
        parts_.layout->removeWidget(parts_.table);
        row->addWidget(parts_.table, 3);
        row->addWidget(chart_, 2);
        parts_.layout->insertWidget(at, beside, 1);

        card_ = new HakedisCard;
        add_below_table(parts_, card_);

        // Beside "Kaydet", in the free cell of the input grid.
        fill_ = new QPushButton(QStringLiteral("Net Ödemeyi Hesapla"));
        fill_->setObjectName(QStringLiteral("secondary"));
        int row_of_save = 0, column = 0, rows = 0, columns = 0;
        parts_.input_grid->getItemPosition(parts_.input_grid->indexOf(parts_.button), &row_of_save, &column, &rows,
                                           &columns);
        parts_.input_grid->addWidget(fill_, row_of_save, column - 1);
    }

    void connect_signals()
    {
        RecordTableModel *model = parts_.model;
        connect(model, &QAbstractItemModel::modelReset, this, &HakedisPage::rebuild);
        connect(model, &QAbstractItemModel::layoutChanged, this, &HakedisPage::rebuild);
        connect(model, &QAbstractItemModel::rowsInserted, this, &HakedisPage::rebuild);
        connect(model, &QAbstractItemModel::rowsRemoved, this, &HakedisPage::rebuild);
        connect(model, &QAbstractItemModel::dataChanged, this, &HakedisPage::rebuild);
        connect(parts_.table->selectionModel(), &QItemSelectionModel::currentChanged, this,
                &HakedisPage::show_selected);
        for (QLineEdit *input : std::as_const(inputs_))
            connect(input, &QLineEdit::textEdited, this, &HakedisPage::show_inputs);
        connect(card_, &HakedisCard::withholding_chosen, this, &HakedisPage::choose_withholding);
        connect(fill_, &QPushButton::clicked, this, &HakedisPage::fill_net);
        // Every change saved, also of records the table doesn't show. The
        // projects count only through their ids (which records are summed
        // together): a change of the register that leaves them as they
        // were (a name, a progress, a project without an id) changes no
        // figure.
        connect(&main_, &Main::records_changed, this, [this](const QString &key) {
            const bool ids_changed = key == QLatin1String("projects") && main_.known_project_ids() != register_ids_;
            if (key == text_of(KEY) || ids_changed)
                rebuild();
        });
        connect(card_->report_button(), &QPushButton::clicked, this, &HakedisPage::write_report);
    }

    // The calculations anew, after any change of the register or of the
    // rows shown.
    void rebuild()
    {
        // Another project chosen lists other rows of the same register.
        if (!*switching_ || !register_built_) {
            register_ids_ = project_ids(main_.d);
            register_ = HakedisRegister(collection(), register_ids_);
        }
        register_built_ = true;
        show_chart();
        if (showing_inputs_)
            show_inputs();
        else
            show_selected();
    }

    void show_chart()
    {
        QList<ChartPeriod> periods;
        Kurus cumulative = 0;
        for (std::size_t position : parts_.model->shown_positions()) {
            const std::optional<std::size_t> record = register_.record_at(position);
            if (!record || !register_.calculation(*record).computed())
                continue;
            const HakedisAmounts &amounts = register_.calculation(*record).amounts;
            cumulative = add_kurus(cumulative, amounts.net).value_or(cumulative);
            const Json *period = collection()->items()[position].find(PERIOD_FIELD);
            periods.append({period && period->is_string() ? QString::fromStdString(period->as_string()) : QString(),
                            amounts.work, amounts.net, cumulative});
        }
        chart_->set_periods(std::move(periods));
    }

    void show_selected()
    {
        const std::optional<std::size_t> position = current_position(parts_);
        const std::optional<std::size_t> record = position ? register_.record_at(*position) : std::nullopt;
        if (!record) {
            show_inputs();
            return;
        }
        showing_inputs_ = false;
        const CumulativeFigures figures = register_.cumulative(*record);
        card_->show_calculation(hakedis_texts(collection()->items()[*position]), figures.current, figures);
    }

    HakedisTexts typed_texts() const
    {
        const auto typed = [this](std::string_view field) {
            const QLineEdit *input = inputs_.value(text_of(field));
            return input ? to_utf8(input->text()) : std::string();
        };
        HakedisTexts texts{typed(WORK_FIELD),      typed(VAT_FIELD), typed(RETENTION_FIELD),
                           typed(DEDUCTION_FIELD), typed(NET_FIELD), {}};
        if (typed_rate_->rate != Withholding{})
            texts.withholding = withholding_text(typed_rate_->rate);
        return texts;
    }

    void show_inputs()
    {
        showing_inputs_ = true;
        const HakedisTexts texts = typed_texts();
        card_->show_calculation(texts, calculate_hakedis(texts));
    }

    // On the record shown, a change of the record (undone like an edit);
    // on the inputs, the rate the next record is saved with.
    void choose_withholding(Withholding rate)
    {
        const std::optional<std::size_t> position = showing_inputs_ ? std::nullopt : current_position(parts_);
        if (!position) {
            typed_rate_->rate = rate;
            show_inputs();
            return;
        }
        if (!parts_.replace_record(*position, with_withholding(collection()->items()[*position], rate)))
            show_selected(); // the chooser back to the stored rate
    }

    void fill_net()
    {
        const HakedisCalculation calculation = calculate_hakedis(typed_texts());
        if (!calculation.computed()) {
            QMessageBox::warning(&main_, QStringLiteral("Hesaplanamadı"), check_text(calculation).mid(2));
            return;
        }
        QLineEdit *net = inputs_.value(text_of(NET_FIELD));
        net->setText(QString::fromStdString(format_kurus(calculation.amounts.net)));
        show_inputs();
    }

    void write_report()
    {
        const std::optional<std::size_t> position = current_position(parts_);
        const std::optional<PdfReport> report =
            position ? hakedis_report(main_.d, *position, QDate::currentDate()) : std::nullopt;
        if (!report) {
            QMessageBox::information(&main_, QStringLiteral("Hakediş Raporu"),
                                     QStringLiteral("Önce tablodan bir hakediş kaydı seçin."));
            return;
        }
        const Json *period = collection()->items()[*position].find(PERIOD_FIELD);
        const QString part =
            period && period->is_string() ? file_name_part(QString::fromStdString(period->as_string())) : QString();
        export_pdf_report(&main_, *report,
                          part.isEmpty() ? QStringLiteral("hakedis_raporu.pdf")
                                         : QStringLiteral("hakedis_raporu_%1.pdf").arg(part));
    }

    Main &main_;
    const RecordPageParts parts_;
    const std::shared_ptr<TypedRate> typed_rate_;
    QHash<QString, QLineEdit *> inputs_;
    HakedisChart *chart_ = nullptr;
    HakedisCard *card_ = nullptr;
    QPushButton *fill_ = nullptr;
    HakedisRegister register_;
    bool register_built_ = false;
    std::vector<std::string> register_ids_; // the project ids register_ was calculated with
    // While the pages follow another choice of the project.
    const std::shared_ptr<const bool> switching_;
    // The footer line, summed from register_.
    const std::shared_ptr<RegisterTotals> totals_;
    bool showing_inputs_ = true;
};

std::optional<RowMark> warning_mark(const Json &record)
{
    const HakedisCalculation calculation = calculate_hakedis(hakedis_texts(record));
    if (!needs_warning(calculation))
        return std::nullopt;
    static const QIcon icon = QApplication::style()->standardIcon(QStyle::SP_MessageBoxWarning);
    return RowMark{icon, check_text(calculation).mid(2)};
}

} // namespace

QWidget *Main::page_hakedis()
{
    RecordPageSetup setup;
    setup.title = QStringLiteral("Hakediş");
    setup.sub = QStringLiteral("Hakediş kayıtları.");
    setup.key = std::string(KEY);
    setup.fields = {QStringLiteral("Dönem"),     QStringLiteral("İmalat Tutarı"), QStringLiteral("KDV %"),
                    QStringLiteral("Teminat %"), QStringLiteral("Diğer Kesinti"), QStringLiteral("Net Ödeme")};
    setup.grid_columns = 4;
    setup.button = QStringLiteral("Kaydet");
    setup.csv_name = QStringLiteral("hakedis.csv");
    setup.number_fields = {QStringLiteral("İmalat Tutarı"), QStringLiteral("Diğer Kesinti"),
                           QStringLiteral("Net Ödeme")};
    setup.row_mark = warning_mark;
    // The register's calculations are up to date whenever the footer is
    // asked: the page rebuilds them on every change of the rows first.
    auto totals = std::make_shared<RegisterTotals>();
    setup.footer = TableFooter{QStringLiteral("hakedisTotals"),
                               [totals](const FooterRows &rows) { return (*totals)(rows); },
                               {}};
    auto typed_rate = std::make_shared<TypedRate>();
    setup.more_members = [typed_rate](Json::Object &record) {
        if (typed_rate->rate != Withholding{})
            record.emplace_back(std::string(WITHHOLDING_FIELD), Json(withholding_text(typed_rate->rate)));
    };
    // Set around the pages' following of a new choice: connected first, and
    // cleared by the last connection.
    auto switching = std::make_shared<bool>(false);
    connect(this, &Main::project_filter_changed, this, [switching] { *switching = true; });
    RecordPageParts parts = build_record_page(*this, setup);
    auto *page = new HakedisPage(*this, parts, std::move(typed_rate), switching, std::move(totals));
    connect(this, &Main::project_filter_changed, page, [switching] { *switching = false; });
    payment_totals = [](const Json &document, const std::vector<std::size_t> &positions) {
        FooterRows rows;
        rows.collection = document.find(KEY);
        rows.shown = positions;
        return totals_line(rows);
    };
    return parts.page;
}
