#include "records/record_page.h"
#include "window/main_window.h"

#include "core/projects.h"
#include "core/text_convert.h"

#include <QApplication>
#include <QIcon>
#include <QStyle>

namespace {

// The chosen project's row carries a mark on the Projeler page, which lists
// every project whatever is chosen.
std::optional<RowMark> chosen_mark(const Main &main, const Json &project)
{
    const ProjectFilter &filter = main.project_filter();
    if (filter.kind != ProjectFilter::Kind::Project || project_id_of(project) != filter.id)
        return std::nullopt;
    static const QIcon icon = QApplication::style()->standardIcon(QStyle::SP_DialogApplyButton);
    return RowMark{icon, QStringLiteral("Seçili proje")};
}

} // namespace

QWidget *Main::page_projects()
{
    return form_page(QStringLiteral("Projeler"), QStringLiteral("Proje, işveren ve şantiye bilgileri."),
                     {QStringLiteral("Proje Adı"), QStringLiteral("İşveren"), QStringLiteral("Şantiye Şefi"),
                      QStringLiteral("Konum"), QStringLiteral("Başlangıç"), QStringLiteral("Bitiş"),
                      QStringLiteral("İlerleme %")},
                     QStringLiteral("projects"), QStringLiteral("projeler.csv"));
}

QWidget *Main::page_daily()
{
    return form_page(QStringLiteral("Günlük Şantiye"), QStringLiteral("Günlük yapılan işler ve saha kayıtları."),
                     {QStringLiteral("Tarih"), QStringLiteral("Hava"), QStringLiteral("Personel"),
                      QStringLiteral("Makine"), QStringLiteral("Yapılan İş")},
                     QStringLiteral("daily"), QStringLiteral("gunluk_santiye.csv"));
}

// Four inputs to a row; the "Kaydet" button at the right end of the row
// after the last full one.
QWidget *Main::form_page(const QString &title, const QString &sub, const QStringList &fields, const QString &key,
                         const QString &csv_name, const QStringList &amount_fields)
{
    RecordPageSetup setup;
    setup.title = title;
    setup.sub = sub;
    setup.key = to_utf8(key);
    setup.fields = fields;
    setup.grid_columns = 4;
    setup.button = QStringLiteral("Kaydet");
    setup.csv_name = csv_name;
    setup.number_fields = amount_fields;
    if (key == QLatin1String("projects"))
        setup.row_mark = [this](const Json &project) { return chosen_mark(*this, project); };
    const RecordPageParts parts = build_record_page(*this, setup);
    if (setup.row_mark)
        connect(this, &Main::project_filter_changed, parts.model, &RecordTableModel::marks_changed);
    return parts.page;
}
