#include "core/identity.h"
#include "window/main_window.h"

#include <QFrame>
#include <QGridLayout>
#include <QLabel>
#include <QUrl>
#include <QVBoxLayout>

#include <string_view>

namespace {

// The number of entries of a collection, 0 when it is missing or no list.
QString entry_count(const Json &document, std::string_view key)
{
    const Json *collection = document.find(key);
    const std::size_t count = collection && collection->is_array() ? collection->items().size() : 0;
    return QString::number(count);
}

QFrame *feature_card()
{
    auto *frame = new QFrame;
    frame->setObjectName(QStringLiteral("card"));
    auto *layout = new QVBoxLayout(frame);
    layout->setContentsMargins(20, 18, 20, 18);
    layout->addWidget(new QLabel(QStringLiteral("V3 Özellikleri")));
    auto *lines = new QLabel(QStringLiteral("• %1 güncelleme kontrolü\n• Proje / metraj / hakediş / DXF modülleri")
                                 .arg(QUrl(UPDATE_URL).host()));
    lines->setWordWrap(false);
    lines->setStyleSheet(QStringLiteral("color:#cbd5e1;font-size:14px"));
    layout->addWidget(lines);
    return frame;
}

} // namespace

QWidget *Main::page_home()
{
    auto [page, layout] = base(QStringLiteral("Ana Sayfa"),
                               QStringLiteral("Brelvok profesyonel şantiye yönetim platformu."));

    // The counts are those of the document as loaded; they are not refreshed.
    auto *cards = new QGridLayout;
    cards->setSpacing(14);
    cards->addWidget(card(QStringLiteral("Aktif Projeler"), entry_count(d, "projects"), QStringLiteral("Kayıtlı proje")), 0, 0);
    cards->addWidget(card(QStringLiteral("Metraj Kalemi"), entry_count(d, "metraj"), QStringLiteral("Keşif satırı")), 0, 1);
    cards->addWidget(card(QStringLiteral("Günlük Rapor"), entry_count(d, "daily"), QStringLiteral("Şantiye kayıtları")), 0, 2);
    cards->addWidget(card(QStringLiteral("DXF Kayıt"), entry_count(d, "dxf"), QStringLiteral("Layer sonucu")), 0, 3);
    layout->addLayout(cards);

    layout->addWidget(feature_card());
    layout->addStretch();
    return page;
}
