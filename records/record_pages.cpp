/*
 * Describes register pages as setup data and hands them to the shared page builder, which makes
 * the widgets and handles editing. A plain page needs just its texts, its field list and a
 * collection key. The projects page also installs a deletion hook, because other records may be
 * filed under a project. The hook asks the user and returns the changes for the builder to apply,
 * changing nothing itself.
 */
#include "records/record_page.h"
#include "window/main_window.h"

#include "core/projects.h"
#include "core/text_convert.h"
#include "window/messages.h"

namespace {

// Members not set here keep their defaults: no computed field, footer, row mark or deletion hook.
// A caller adds what it needs before building the page.
RecordPageSetup form_setup(const QString &title, const QString &sub, const QStringList &fields, const QString &key,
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
    return setup;
}

// Projects that records are filed under go only after the user has said
// what becomes of those records: deleted with them, or kept as records of
// no project.
DeletionAnswer ask_about_project_records(const Json &document, const std::vector<std::size_t> &positions,
                                         QWidget *parent)
{
    // The same ids serve the count and the later changes, so the question and its outcome concern
    // the same projects.
    const std::vector<std::string> ids = ids_left_by_deleting(document, positions);
    const std::size_t count = records_filed_under(document, ids);
    // The default answer is Usual, so the page still asks its ordinary question.
    if (count == 0)
        return {};
    Question question;
    question.title = QStringLiteral("Proje Sil");
    question.text = QStringLiteral("Bu projeye bağlı %1 kayıt var.").arg(count);
    question.icon = QMessageBox::Warning;
    question.buttons = {{QStringLiteral("Kayıtlarıyla Sil"), QMessageBox::DestructiveRole},
                        {QStringLiteral("Yalnızca Projeyi Sil"), QMessageBox::AcceptRole},
                        {QStringLiteral("Vazgeç"), QMessageBox::RejectRole}};
    // Index into the button list above: 2 is "Vazgeç", so Enter or Escape deletes nothing.
    // Reordering the buttons means changing these indexes and the comparisons below.
    question.default_button = 2;
    question.escape_button = 2;
    const std::optional<std::size_t> answer = ask(parent, question);
    // An empty optional equals neither index, so a question closed without an answer also cancels.
    if (answer != std::size_t{0} && answer != std::size_t{1})
        return {DeletionAnswer::Kind::Cancelled, {}};
    // The last argument is true for button 0, which deletes the records too, and false for button
    // 1, which keeps them.
    return {DeletionAnswer::Kind::Confirmed, record_changes_of_deleting(document, ids, answer == std::size_t{0})};
}

} // namespace

QWidget *Main::page_projects()
{
    // Seven fields at four to a row leave three inputs in the second row, with the button at its
    // right end.
    RecordPageSetup setup = form_setup(
        QStringLiteral("Projeler"), QStringLiteral("Proje, işveren ve şantiye bilgileri."),
        {QStringLiteral("Proje Adı"), QStringLiteral("İşveren"), QStringLiteral("Şantiye Şefi"), QStringLiteral("Konum"),
         QStringLiteral("Başlangıç"), QStringLiteral("Bitiş"), QStringLiteral("İlerleme %")},
        QStringLiteral("projects"), QStringLiteral("projeler.csv"), {});
    setup.deletion = ask_about_project_records;
    return build_record_page(*this, setup).page;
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
    return build_record_page(*this, form_setup(title, sub, fields, key, csv_name, amount_fields)).page;
}
