/*
 * Builds the page with the backup and restore buttons and the line about the daily copies, and
 * keeps its texts in step with where the document is held. Two lambdas do the refreshing:
 * show_copies reads the copy folder again, and follow_store rewrites the note and hides the copies
 * line while a server is in use. Each runs once during building and then on a signal. The buttons
 * ask shared_store() at the click, so they act on the server's database or on the data file,
 * whichever holds the document then.
 */
#include "core/daily_copies.h"
#include "core/identity.h"
#include "reports/backup.h"
#include "window/main_window.h"

#ifdef TARVELO_POSTGRESQL
#include "core/pg/shared_document_store.h"
#endif

#include <QFrame>
#include <QLabel>
#include <QPushButton>
#include <QStackedWidget>
#include <QVBoxLayout>

QWidget *Main::page_backup()
{
    auto [page, layout] = base(QStringLiteral("Yedekleme"),
                               QStringLiteral("Program verilerini yedekleyin veya daha önce alınmış "
                                              "yedeği geri yükleyin."));

    auto *box = new QFrame;
    box->setObjectName(QStringLiteral("card"));
    auto *box_layout = new QVBoxLayout(box);
    box_layout->setContentsMargins(18, 18, 18, 18);

    auto *note = new QLabel(QStringLiteral("Tüm veriler yerel JSON dosyasında saklanır. Düzenli "
                                           "yedek almanız önerilir."));
    note->setObjectName(QStringLiteral("backupNote"));
    note->setWordWrap(true);
    note->setStyleSheet(QStringLiteral("color:#cbd5e1;"));
    auto *backup = new QPushButton(QStringLiteral("Yedek Al"));
    auto *restore = new QPushButton(QStringLiteral("Yedekten Geri Yükle"));
    auto *copies = new QLabel;
    copies->setObjectName(QStringLiteral("dailyCopies"));
    copies->setStyleSheet(QStringLiteral("color:#94a3b8;"));
    box_layout->addWidget(note);
    box_layout->addWidget(backup);
    box_layout->addWidget(restore);
    box_layout->addWidget(copies);

    // Read again whenever the page is shown: a save on another page may
    // have made the day's copy.
    auto show_copies = [copies] { copies->setText(daily_copies_line(daily_copies_in(daily_copy_folder(DATA_DIR)))); };
    // currentChanged reports only later switches, so the first text is set here.
    show_copies();
#ifdef TARVELO_POSTGRESQL
    // While a server holds the document, both buttons act on the server's
    // document; the daily copies are the data file's and stay out of view.
    const QString local_note = note->text();
    // local_note is copied from the label before the first call; afterwards the label may hold the
    // server text, and the local wording could not be read back from it.
    auto follow_store = [this, note, copies, local_note] {
        const bool shared = shared_store() != nullptr;
        note->setText(shared ? QStringLiteral("%1\n\"Yedek Al\" sunucudaki verileri her zamanki biçimde bir "
                                              "veri dosyasına yazar; \"Yedekten Geri Yükle\" bir yedeği "
                                              "yalnızca boş bir veritabanına yükler. Bu bilgisayardaki veri "
                                              "dosyasına dönmek için: Ayarlar, \"Yerel Dosyaya Dön\".")
                                   .arg(store_state())
                             : local_note);
        copies->setVisible(!shared);
    };
    follow_store();
    // The label is the connection's context: Qt drops the connection when the label is destroyed,
    // so the lambda does not run with a dead pointer to it.
    connect(this, &Main::store_state_changed, note, follow_store);
#endif
    // page is a structured binding, which a C++17 lambda can't capture; a plain pointer can be.
    QWidget *const backup_page = page;
    // The signal comes for every switch of the stack; the folder is read only when this page is
    // the one now in front.
    connect(stack, &QStackedWidget::currentChanged, copies, [this, backup_page, show_copies] {
        if (stack->currentWidget() == backup_page)
            show_copies();
    });

    connect(backup, &QPushButton::clicked, this, [this] {
#ifdef TARVELO_POSTGRESQL
        if (SharedDocumentStore *shared = shared_store()) {
            backup_shared_data(this, shared->store());
            return;
        }
#endif
        backup_data(this);
    });
    // The document in memory predates the restored file; a save would
    // overwrite what was just restored.
    connect(restore, &QPushButton::clicked, this, [this] {
#ifdef TARVELO_POSTGRESQL
        if (SharedDocumentStore *shared = shared_store()) {
            // The result needs no hold on saves: the document goes into the server's database and
            // the data file is not replaced.
            restore_shared_data(this, shared->store());
            return;
        }
#endif
        // False covers a closed file dialog, a refused file and a failed copy; the data file was
        // not replaced then, and saving goes on as before.
        if (restore_data(this))
            hold_saves_until_restart();
    });

    layout->addWidget(box);
    layout->addStretch();
    return page;
}
