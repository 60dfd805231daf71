#include "core/identity.h"
#include "window/main_window.h"

#include <QFrame>
#include <QGridLayout>
#include <QLabel>
#include <QUrl>
#include <QVBoxLayout>

#include <iterator>
#include <string_view>

namespace {

// The number of entries of a collection, 0 when it is missing or no list.
QString entry_count(const Json &document, std::string_view key)
{
    const Json *collection = document.find(key);
    const std::size_t count = collection && collection->is_array() ? collection->items().size() : 0;
    return QString::number(count);
}

struct CountCard {
    const char *key;
    const char *title;
    const char *note;
};

const CountCard count_cards[] = {
    {"projects", "Aktif Projeler", "Kayıtlı proje"},
    {"metraj", "Metraj Kalemi", "Keşif satırı"},
    {"daily", "Günlük Rapor", "Şantiye kayıtları"},
    {"dxf", "DXF Kayıt", "Layer sonucu"},
};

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
    auto [page, layout] =
        base(QStringLiteral("Ana Sayfa"), QStringLiteral("Brelvok profesyonel şantiye yönetim platformu."));

    // The counts are those of the document as loaded, taken again when the
    // data file is read again or another user changes a shared collection.
    auto *cards = new QGridLayout;
    cards->setSpacing(14);
    for (int i = 0; i < int(std::size(count_cards)); ++i) {
        const CountCard &counted = count_cards[i];
        QFrame *frame =
            card(QString::fromUtf8(counted.title), entry_count(d, counted.key), QString::fromUtf8(counted.note));
        cards->addWidget(frame, 0, i);
        QLabel *value = frame->findChildren<QLabel *>().at(1);
        connect(this, &Main::document_replaced, value,
                [this, value, key = counted.key] { value->setText(entry_count(d, key)); });
        connect(this, &Main::document_changed, value, [this, value, key = counted.key](const QStringList &members) {
            if (members.contains(QString::fromUtf8(key)))
                value->setText(entry_count(d, key));
        });
    }
    layout->addLayout(cards);

    layout->addWidget(feature_card());
    layout->addStretch();
    return page;
}
