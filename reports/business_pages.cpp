/*
 * Builds the pages for offers, personnel, subcontractors and the company's own details. The first
 * three are registers: business_register fills a RecordPageSetup and build_record_page makes the
 * page from it, so they differ only in their texts, key and fields, and in the report button that
 * offers adds. The company page is a single form over the "company" member of the document d. It
 * refills its inputs when the document is replaced or that member changes, and saves through
 * change_document.
 */
#include "core/display_text.h"
#include "core/text_convert.h"
#include "records/record_model.h"
#include "records/record_page.h"
#include "reports/export.h"
#include "window/input_grid.h"
#include "window/main_window.h"

#include <QDate>
#include <QFrame>
#include <QGridLayout>
#include <QHBoxLayout>
#include <QLineEdit>
#include <QMessageBox>
#include <QPushButton>
#include <QVBoxLayout>

#include <string>
#include <utility>

namespace {

// Day and month have two digits, so 5 March begins "05.03.". The offers page takes the prefilled
// date once, while it is built; its report calls this again at each click.
QString today() { return QDate::currentDate().toString(QStringLiteral("dd.MM.yyyy")); }

// Three inputs to a row, the save button under the third column; the first
// field is the required one.
RecordPageSetup business_register(QString title, QString sub, QStringList fields,
                                  QList<std::pair<QString, QString>> prefilled, QString warning, QString button,
                                  std::string key, QString csv_name, QStringList amount_fields = {})
{
    RecordPageSetup setup;
    setup.title = std::move(title);
    setup.sub = std::move(sub);
    setup.key = std::move(key);
    setup.fields = std::move(fields);
    // The registers here have six fields each, which makes two rows of inputs.
    setup.grid_columns = 3;
    setup.button = std::move(button);
    setup.prefilled = std::move(prefilled);
    setup.required_warning = std::move(warning);
    setup.csv_name = std::move(csv_name);
    // Names the fields that hold amounts, by the same text as in fields; it stays empty for a
    // register without any, such as personnel.
    setup.number_fields = std::move(amount_fields);
    return setup;
}

} // namespace

QWidget *Main::page_offers()
{
    // The parts are kept because the report button needs the model and the exports row as well as
    // the page; the other registers take only the page.
    const RecordPageParts built = build_record_page(
        *this,
        business_register(QStringLiteral("Teklifler"),
                          QStringLiteral("Müşteri teklifleri, iş tanımı, tutar ve durum takibi."),
                          {QStringLiteral("Teklif No"), QStringLiteral("Müşteri"), QStringLiteral("İş Tanımı"),
                           QStringLiteral("Tutar"), QStringLiteral("Durum"), QStringLiteral("Tarih")},
                          {{QStringLiteral("Durum"), QStringLiteral("Hazırlandı")}, {QStringLiteral("Tarih"), today()}},
                          QStringLiteral("Teklif No giriniz."), QStringLiteral("Teklif Kaydet"), "offers",
                          QStringLiteral("teklifler.csv"), {QStringLiteral("Tutar")}));

    auto *report = new QPushButton(QStringLiteral("PDF Rapor Taslağı"));
    const RecordTableModel *shown = built.model;
    connect(report, &QPushButton::clicked, this, [this, shown] {
        // The lines are made at the click, so the count is the model's row count at that moment
        // and not the one from when the page was built.
        const QList<Json> lines = {
            to_json(QStringLiteral("Toplam teklif sayısı: ") + QString::number(shown->rowCount())),
            to_json(QStringLiteral("Rapor tarihi: ") + today()),
        };
        // What is written is an HTML file, which the user opens and prints to PDF; hence the .html
        // name behind a button that says PDF.
        export_simple_pdf(this, QStringLiteral("Teklif Raporu"), lines, QStringLiteral("teklif_raporu.html"));
    });
    built.exports->addWidget(report);
    return built.page;
}

QWidget *Main::page_personnel()
{
    return build_record_page(
               *this,
               business_register(
                   QStringLiteral("Personel"), QStringLiteral("Personel, görev, telefon ve şantiye takibi."),
                   {QStringLiteral("Ad Soyad"), QStringLiteral("Görev"), QStringLiteral("Telefon"),
                    QStringLiteral("Şantiye"), QStringLiteral("Giriş Tarihi"), QStringLiteral("Durum")},
                   {{QStringLiteral("Durum"), QStringLiteral("Aktif")}}, QStringLiteral("Ad Soyad giriniz."),
                   QStringLiteral("Personel Kaydet"), "personnel", QStringLiteral("personel.csv")))
        .page;
}

QWidget *Main::page_subcontractors()
{
    return build_record_page(
               *this,
               business_register(
                   QStringLiteral("Taşeronlar"), QStringLiteral("Taşeron firma, iş kapsamı, sözleşme ve ödeme takibi."),
                   {QStringLiteral("Firma"), QStringLiteral("Yetkili"), QStringLiteral("İş Kapsamı"),
                    QStringLiteral("Telefon"), QStringLiteral("Sözleşme Tutarı"), QStringLiteral("Durum")},
                   {{QStringLiteral("Durum"), QStringLiteral("Aktif")}}, QStringLiteral("Firma adı giriniz."),
                   QStringLiteral("Taşeron Kaydet"), "subcontractors", QStringLiteral("taseronlar.csv"),
                   {QStringLiteral("Sözleşme Tutarı")}))
        .page;
}

// Adds an empty "company" object when the document has none, so that a find after it does not give
// null. A member that is already there is left as it is, whatever its type.
void Main::keep_company_member()
{
    if (!d.find("company"))
        d.set("company", Json::object());
}

QWidget *Main::page_company()
{
    const QStringList fields = {QStringLiteral("Firma Adı"), QStringLiteral("Yetkili"), QStringLiteral("Telefon"),
                                QStringLiteral("E-posta"),   QStringLiteral("Web"),     QStringLiteral("Adres")};
    auto [page, layout] =
        base(QStringLiteral("Firma Bilgileri"), QStringLiteral("Rapor ve tekliflerde kullanılacak firma bilgileri."));

    const InputGrid input = make_input_grid();
    // Must come before the next line, which dereferences the result of find without a check.
    keep_company_member();
    // Used only while the inputs are filled below. The lambdas look the member up again, since a
    // reference kept across a change of the document could dangle.
    const Json &company = *d.find("company");
    QList<QLineEdit *> inputs;
    for (int i = 0; i < fields.size(); ++i) {
        // The label shown to the user is also the key in the document: "Firma Adı" is both.
        // Changing a label would leave the value stored under the old one unread.
        const Json *value = company.find(to_utf8(fields[i]));
        QLineEdit *edit = make_input(fields[i]);
        edit->setText(value ? display_text(*value) : QString());
        input.grid->addWidget(edit, i, 0);
        inputs.append(edit);
    }
    auto *save = new QPushButton(QStringLiteral("Firma Bilgilerini Kaydet"));
    // The six inputs take rows 0 to 5, so the button goes in row 6; a seventh field would need it
    // moved down.
    input.grid->addWidget(save, 6, 0);
    submit_on_enter(inputs, save);
    layout->addWidget(input.frame);
    layout->addStretch();

    // `typing_kept`: an input the user has changed since the last save keeps
    // what they typed.
    const auto show_company = [this, fields, inputs](bool typing_kept) {
        // A document that has just been loaded may lack the member.
        keep_company_member();
        const Json *reloaded = d.find("company");
        for (int i = 0; i < fields.size(); ++i) {
            // Qt sets this mark when the user edits the text, and setText clears it, so a value
            // filled in by the program does not count as typing.
            if (typing_kept && inputs[i]->isModified())
                continue;
            // A missing value, or a member that is no object, empties the input, so no text of the
            // earlier document stays behind.
            const Json *value = reloaded && reloaded->is_object() ? reloaded->find(to_utf8(fields[i])) : nullptr;
            inputs[i]->setText(value ? display_text(*value) : QString());
        }
    };
    // A replaced document is a different one, so text typed for the old one is discarded too.
    connect(this, &Main::document_replaced, page, [show_company] { show_company(false); });
    connect(this, &Main::document_changed, page, [show_company](const QStringList &members) {
        if (members.contains(QStringLiteral("company")))
            show_company(true);
    });

    auto save_company = [this, fields, inputs] {
        // The new value is built from these inputs alone. When the change is not kept, the inputs
        // stay marked as modified, and a later document_changed leaves the typed text in place.
        if (!change_document(DocumentChange::replace_value("company", Json(record_from_inputs(fields, inputs)))).kept())
            return;
        // What is typed is now what is stored; without this, later changes to the member would be
        // skipped for these inputs.
        for (QLineEdit *input : inputs)
            input->setModified(false);
        QMessageBox::information(this, QStringLiteral("Tamamlandı"), QStringLiteral("Firma bilgileri kaydedildi."));
    };
    connect(save, &QPushButton::clicked, this, save_company);
    return page;
}
