#include "reports/backup.h"

#include "core/daily_copies.h"
#include "core/file_error.h"
#include "core/files.h"
#include "core/identity.h"
#include "core/json.h"
#include "core/store.h"
#include "reports/export.h"
#include "window/messages.h"
#include "window/wait_cursor.h"

#ifdef TARVELO_POSTGRESQL
#include "core/pg/shared_store.h"
#include "window/shared_backup.h"
#endif

#include <QFile>
#include <QFileDialog>
#include <QFileInfo>
#include <QMessageBox>

#include <exception>
#include <optional>
#include <string_view>

namespace {

const QString backup_filter = QStringLiteral("JSON Yedek (*.json)");

bool is_data_file(const QString &path)
{
    const QFileInfo chosen(path);
    const QFileInfo data_file(DATA_FILE);
    return chosen.exists() && data_file.exists() && chosen.canonicalFilePath() == data_file.canonicalFilePath();
}

// The data file as it was before the restore, under a name of its own beside
// it, or empty when there was no data file.
QString keep_current_data_file()
{
    if (!QFileInfo::exists(DATA_FILE))
        return {};
    const QString kept = unused_sibling_name(DATA_FILE, QStringLiteral("before-restore"));
    copy_file_with_metadata(DATA_FILE, kept);
    return kept;
}

// A backup that was read-only (from a write-protected medium, say) must not
// make the data file read-only: every save after the restart would fail.
void keep_writable(const QString &path)
{
    const QFileDevice::Permissions permissions = QFile::permissions(path);
    const QFileDevice::Permissions writable = QFileDevice::WriteOwner | QFileDevice::WriteUser;
    if ((permissions & writable) != writable)
        QFile::setPermissions(path, permissions | writable);
}

// Whether the file holds a data document: a JSON object with at least one
// of the collections the pages keep, as a list. A file that can't be read
// counts as one: the copy that follows reports why it can't be read.
bool looks_like_a_data_document(const QString &path)
{
    QByteArray bytes;
    try {
        bytes = read_file(path);
    } catch (const FileError &) {
        return true;
    }
    if (bytes.startsWith("\xEF\xBB\xBF"))
        bytes.remove(0, 3);
    const std::optional<Json> document =
        parse_json(std::string_view(bytes.constData(), static_cast<std::size_t>(bytes.size())));
    if (!document || !document->is_object())
        return false;
    for (const char *key : {"projects", "daily", "metraj", "hakedis", "dxf", "offers", "personnel", "subcontractors"})
        if (const Json *collection = document->find(key); collection && collection->is_array())
            return true;
    return false;
}

// A file that is no data document is restored only when the user says so.
bool restore_anyway(QWidget *parent)
{
    return confirm(parent, QStringLiteral("Geçersiz Yedek"),
                   QStringLiteral("Seçilen dosya bir Tarvelo veri dosyasına benzemiyor. Yine de geri yüklensin mi?"),
                   QStringLiteral("Geri Yükle"), QStringLiteral("Vazgeç"));
}

// The automatic daily copies are what a restore most often needs.
QString restore_start_folder()
{
    const QString folder = daily_copy_folder(DATA_DIR);
    return QFileInfo(folder).isDir() ? folder : QString();
}

} // namespace

void backup_data(QWidget *parent)
{
    if (!QFileInfo::exists(DATA_FILE)) {
        QMessageBox::warning(parent, QStringLiteral("Yedekleme"),
                             QStringLiteral("Henüz yedeklenecek veri yok. Veri dosyası ilk "
                                            "kayıtla birlikte oluşturulur."));
        return;
    }
    const QString target =
        ask_for_target(parent, QStringLiteral("Yedek Dosyası Kaydet"), QStringLiteral("tarvelo_yedek.json"),
                       backup_filter, QStringLiteral("backup"));
    if (target.isEmpty())
        return;
    if (is_data_file(target)) {
        QMessageBox::warning(parent, QStringLiteral("Yedekleme"),
                             QStringLiteral("Yedek, programın kendi veri dosyasının üzerine "
                                            "kaydedilemez. Lütfen başka bir dosya seçiniz."));
        return;
    }
    if (!run_reporting_file_errors(parent, target, [&] { copy_file_with_metadata(DATA_FILE, target); }))
        return;
    QMessageBox::information(parent, QStringLiteral("Tamamlandı"), QStringLiteral("Yedek oluşturuldu."));
}

bool restore_data(QWidget *parent)
{
    const QString source = QFileDialog::getOpenFileName(parent, QStringLiteral("Yedek Dosyası Seç"),
                                                        restore_start_folder(), backup_filter);
    if (source.isEmpty())
        return false;
    if (is_data_file(source)) {
        QMessageBox::warning(parent, QStringLiteral("Geri Yükleme"),
                             QStringLiteral("Seçilen dosya programın kendi veri dosyası; geri "
                                            "yüklenecek bir şey yok."));
        return false;
    }

    if (!looks_like_a_data_document(source) && !restore_anyway(parent))
        return false;

    QString kept;
    const bool restored = run_reporting_file_errors(parent, DATA_FILE, [&] {
        ensure();
        kept = keep_current_data_file();
        copy_file_with_metadata(source, DATA_FILE);
    });
    if (!restored) {
        // The data file is still the old one; its spare copy is not needed.
        if (!kept.isEmpty())
            QFile::remove(kept);
        return false;
    }
    keep_writable(DATA_FILE);
    QMessageBox::information(parent, QStringLiteral("Tamamlandı"),
                             QStringLiteral("Yedek geri yüklendi. Programı kapatıp yeniden açınız."));
    return true;
}

#ifdef TARVELO_POSTGRESQL
void backup_shared_data(QWidget *parent, SharedStore &store)
{
    const QString target =
        ask_for_target(parent, QStringLiteral("Yedek Dosyası Kaydet"), QStringLiteral("tarvelo_yedek.json"),
                       backup_filter, QStringLiteral("backup"));
    if (target.isEmpty())
        return;
    if (!write_server_backup(parent, store, target, QStringLiteral("Yedekleme")))
        return;
    QMessageBox::information(parent, QStringLiteral("Tamamlandı"),
                             QStringLiteral("Sunucudaki verilerin yedeği oluşturuldu."));
}

bool restore_shared_data(QWidget *parent, SharedStore &store)
{
    const QString title = QStringLiteral("Geri Yükleme");
    // Restoring into a database that others fill would mix two documents:
    // told before a file is asked for, and checked again by the server.
    if (store.holds_data()) {
        QMessageBox::warning(parent, title,
                             QStringLiteral("Veriler sunucuda ve veritabanı boş değil. Bir yedek yalnızca boş "
                                            "bir veritabanına geri yüklenebilir; sunucudaki veriler "
                                            "değiştirilmedi."));
        return false;
    }
    const QString source = QFileDialog::getOpenFileName(parent, QStringLiteral("Yedek Dosyası Seç"),
                                                        restore_start_folder(), backup_filter);
    if (source.isEmpty())
        return false;
    const LoadedDocument loaded = load_document(source);
    if (loaded.state != LoadedDocument::State::Loaded || !looks_like_a_data_document(source)) {
        QString text = QStringLiteral("Seçilen dosya bir Tarvelo veri dosyası değil; sunucuya yalnızca bir "
                                      "veri dosyası geri yüklenebilir. Hiçbir şey değiştirilmedi.");
        if (!loaded.reason.isEmpty())
            text += QStringLiteral("\n\nNeden: %1").arg(loaded.reason);
        QMessageBox::warning(parent, title, text);
        return false;
    }
    ChangeResult result;
    {
        WaitCursor wait;
        result = store.move_in(loaded.document);
    }
    if (!result.done()) {
        QMessageBox::warning(parent, title, result.reason);
        return false;
    }
    QMessageBox::information(parent, QStringLiteral("Tamamlandı"),
                             QStringLiteral("Yedek sunucudaki boş veritabanına geri yüklendi; bütün sayfalar "
                                            "geri yüklenen verileri gösteriyor."));
    return true;
}
#endif
