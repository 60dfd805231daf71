#include "core/display_text.h"
#include "core/text_convert.h"
#include "reports/export.h"
#include "window/input_grid.h"
#include "window/main_window.h"
#include "window/record_table.h"

#include <QDate>
#include <QFrame>
#include <QGridLayout>
#include <QHBoxLayout>
#include <QLineEdit>
#include <QMessageBox>
#include <QPushButton>
#include <QTableWidget>
#include <QVBoxLayout>

#include <string>
#include <utility>

namespace {

// What sets one business register apart from the others. The first field is
// the required one.
struct Register {
    QString title;
    QString sub;
    QStringList fields;
    QList<std::pair<QString, QString>> prefilled;
    QString warning;
    QString button;
    std::string key;
    QString csv_name;
};

QString today()
{
    return QDate::currentDate().toString(QStringLiteral("dd.MM.yyyy"));
}

struct RegisterPage {
    QWidget *page;
    QVBoxLayout *layout;
    QTableWidget *table;
};

QString prefilled_text(const Register &reg, const QString &field)
{
    for (const auto &[name, text] : reg.prefilled)
        if (name == field)
            return text;
    return {};
}

// Appends `record` to the register's collection, creating the collection on
// the first record. False when the document holds something else under the
// key (a hand-edited file), which is left as it is.
bool append_record(Main *main, const std::string &key, Json record)
{
    Json *collection = collection_for_append(main->d, key);
    if (!collection) {
        QMessageBox::warning(main, QStringLiteral("Kaydedilmedi"),
                             QStringLiteral("Veri dosyasındaki \"%1\" bölümü bir liste değil; "
                                            "kayıt eklenemedi.")
                                 .arg(QString::fromStdString(key)));
        return false;
    }
    collection->push_back(std::move(record));
    return true;
}

// The page header, the input frame with its save button and the record
// table; the caller adds the export buttons below.
RegisterPage build_register(Main *main, const Register &reg)
{
    auto [page, layout] = main->base(reg.title, reg.sub);

    const InputGrid input = make_input_grid();
    QList<QLineEdit *> inputs;
    for (int i = 0; i < reg.fields.size(); ++i) {
        QLineEdit *edit = make_input(reg.fields[i]);
        edit->setText(prefilled_text(reg, reg.fields[i]));
        input.grid->addWidget(edit, i / 3, i % 3);
        inputs.append(edit);
    }
    auto *save = new QPushButton(reg.button);
    input.grid->addWidget(save, 2, 2);
    layout->addWidget(input.frame);

    QTableWidget *table = main->table(reg.fields);
    layout->addWidget(table);

    const QStringList fields = reg.fields;
    const std::string key = reg.key;
    auto refresh = [main, table, fields, key] { fill_table(table, main->d.find(key), fields); };
    auto add = [main, inputs, fields, key, warning = reg.warning, refresh] {
        if (inputs.front()->text().isEmpty()) {
            QMessageBox::warning(main, QStringLiteral("Eksik"), warning);
            return;
        }
        if (!append_record(main, key, Json(record_from_inputs(fields, inputs))))
            return;
        if (!main->save_document())
            return;
        refresh();
    };
    QObject::connect(save, &QPushButton::clicked, main, add);
    refresh();
    return {page, layout, table};
}

QPushButton *csv_button(Main *main, QTableWidget *table, const QString &default_name)
{
    auto *button = new QPushButton(QStringLiteral("Excel CSV Çıktı"));
    QObject::connect(button, &QPushButton::clicked, main,
                     [main, table, default_name] { export_table_csv(main, table, default_name); });
    return button;
}

} // namespace

QWidget *Main::page_offers()
{
    const Register offers{
        QStringLiteral("Teklifler"),
        QStringLiteral("Müşteri teklifleri, iş tanımı, tutar ve durum takibi."),
        {QStringLiteral("Teklif No"), QStringLiteral("Müşteri"), QStringLiteral("İş Tanımı"),
         QStringLiteral("Tutar"), QStringLiteral("Durum"), QStringLiteral("Tarih")},
        {{QStringLiteral("Durum"), QStringLiteral("Hazırlandı")}, {QStringLiteral("Tarih"), today()}},
        QStringLiteral("Teklif No giriniz."),
        QStringLiteral("Teklif Kaydet"),
        "offers",
        QStringLiteral("teklifler.csv"),
    };
    const RegisterPage built = build_register(this, offers);

    auto *report = new QPushButton(QStringLiteral("PDF Rapor Taslağı"));
    QTableWidget *table = built.table;
    connect(report, &QPushButton::clicked, this, [this, table] {
        const QList<Json> lines = {
            to_json(QStringLiteral("Toplam teklif sayısı: ") + QString::number(table->rowCount())),
            to_json(QStringLiteral("Rapor tarihi: ") + today()),
        };
        export_simple_pdf(this, QStringLiteral("Teklif Raporu"), lines,
                          QStringLiteral("teklif_raporu.html"));
    });

    auto *row = new QHBoxLayout;
    row->addStretch();
    row->addWidget(csv_button(this, table, offers.csv_name));
    row->addWidget(report);
    built.layout->addLayout(row);
    return built.page;
}

QWidget *Main::page_personnel()
{
    const Register personnel{
        QStringLiteral("Personel"),
        QStringLiteral("Personel, görev, telefon ve şantiye takibi."),
        {QStringLiteral("Ad Soyad"), QStringLiteral("Görev"), QStringLiteral("Telefon"),
         QStringLiteral("Şantiye"), QStringLiteral("Giriş Tarihi"), QStringLiteral("Durum")},
        {{QStringLiteral("Durum"), QStringLiteral("Aktif")}},
        QStringLiteral("Ad Soyad giriniz."),
        QStringLiteral("Personel Kaydet"),
        "personnel",
        QStringLiteral("personel.csv"),
    };
    const RegisterPage built = build_register(this, personnel);
    built.layout->addWidget(csv_button(this, built.table, personnel.csv_name));
    return built.page;
}

QWidget *Main::page_subcontractors()
{
    const Register subcontractors{
        QStringLiteral("Taşeronlar"),
        QStringLiteral("Taşeron firma, iş kapsamı, sözleşme ve ödeme takibi."),
        {QStringLiteral("Firma"), QStringLiteral("Yetkili"), QStringLiteral("İş Kapsamı"),
         QStringLiteral("Telefon"), QStringLiteral("Sözleşme Tutarı"), QStringLiteral("Durum")},
        {{QStringLiteral("Durum"), QStringLiteral("Aktif")}},
        QStringLiteral("Firma adı giriniz."),
        QStringLiteral("Taşeron Kaydet"),
        "subcontractors",
        QStringLiteral("taseronlar.csv"),
    };
    const RegisterPage built = build_register(this, subcontractors);
    built.layout->addWidget(csv_button(this, built.table, subcontractors.csv_name));
    return built.page;
}

QWidget *Main::page_company()
{
    const QStringList fields = {QStringLiteral("Firma Adı"), QStringLiteral("Yetkili"),
                                QStringLiteral("Telefon"),   QStringLiteral("E-posta"),
                                QStringLiteral("Web"),       QStringLiteral("Adres")};
    auto [page, layout] = base(QStringLiteral("Firma Bilgileri"),
                               QStringLiteral("Rapor ve tekliflerde kullanılacak firma bilgileri."));

    const InputGrid input = make_input_grid();
    if (!d.find("company"))
        d.set("company", Json::object());
    const Json &company = *d.find("company");
    QList<QLineEdit *> inputs;
    for (int i = 0; i < fields.size(); ++i) {
        const Json *value = company.find(to_utf8(fields[i]));
        QLineEdit *edit = make_input(fields[i]);
        edit->setText(value ? display_text(*value) : QString());
        input.grid->addWidget(edit, i, 0);
        inputs.append(edit);
    }
    auto *save = new QPushButton(QStringLiteral("Firma Bilgilerini Kaydet"));
    input.grid->addWidget(save, 6, 0);
    layout->addWidget(input.frame);
    layout->addStretch();

    auto save_company = [this, fields, inputs] {
        d.set("company", Json(record_from_inputs(fields, inputs)));
        if (!save_document())
            return;
        QMessageBox::information(this, QStringLiteral("Tamamlandı"),
                                 QStringLiteral("Firma bilgileri kaydedildi."));
    };
    connect(save, &QPushButton::clicked, this, save_company);
    return page;
}
