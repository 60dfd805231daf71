#include "core/identity.h"
#include "window/main_window.h"

#ifdef TARVELO_POSTGRESQL
#include "update/shared_data_card.h"
#endif

#include <QFrame>
#include <QLabel>
#include <QPushButton>
#include <QVBoxLayout>

QWidget *Main::page_settings()
{
    auto [page, layout] = base(QStringLiteral("Ayarlar"), QStringLiteral("Güncelleme ve sistem bilgileri."));

    auto *settings = new QFrame;
    settings->setObjectName(QStringLiteral("card"));
    auto *lines = new QVBoxLayout(settings);
    const QString texts[] = {
        QStringLiteral("Firma: ") + COMPANY,         QStringLiteral("Ürün: ") + APP,
        QStringLiteral("Sürüm: ") + VERSION_LABEL,   QStringLiteral("Güncelleme URL: ") + UPDATE_URL,
        QStringLiteral("Veri Klasörü: ") + DATA_DIR,
    };
    for (const QString &text : texts) {
        auto *label = new QLabel(text);
        label->setTextFormat(Qt::PlainText); // a folder name may hold "<"
        lines->addWidget(label);
    }
    auto *check = new QPushButton(QStringLiteral("Güncellemeyi Şimdi Kontrol Et"));
    connect(check, &QPushButton::clicked, this, &Main::manual_update);
    // While a check the user asked for waits for the feed.
    QWidget *const shown = page; // clang before 16 cannot capture a structured binding
    const auto show_busy = [shown, check](bool busy) {
        check->setEnabled(!busy);
        if (busy)
            shown->setCursor(Qt::WaitCursor);
        else
            shown->unsetCursor();
    };
    connect(this, &Main::update_check_busy, shown, show_busy);
    // The page may be built while such a check runs.
    if (update_check_asked())
        show_busy(true);
    lines->addWidget(check);

    layout->addWidget(settings);
#ifdef TARVELO_POSTGRESQL
    layout->addWidget(shared_data_card(*this));
#endif
    layout->addStretch();
    return page;
}
