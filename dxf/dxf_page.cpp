#include "core/file_error.h"
#include "dxf/dxf_reader.h"
#include "dxf/layer_records.h"
#include "reports/export_row.h"
#include "window/main_window.h"
#include "window/record_table.h"

#include <QApplication>
#include <QDir>
#include <QFileDialog>
#include <QMessageBox>
#include <QPushButton>
#include <QTableWidget>
#include <QVBoxLayout>

#include <optional>

namespace {

// The wait cursor for as long as the object lives, also when an exception
// leaves the scope.
class WaitCursor {
public:
    WaitCursor() { QApplication::setOverrideCursor(Qt::WaitCursor); }
    ~WaitCursor() { QApplication::restoreOverrideCursor(); }
    WaitCursor(const WaitCursor &) = delete;
    WaitCursor &operator=(const WaitCursor &) = delete;
};

QStringList layer_headings()
{
    QStringList heads;
    for (std::string_view field : LAYER_RECORD_FIELDS)
        heads.append(QString::fromUtf8(field.data(), static_cast<qsizetype>(field.size())));
    return heads;
}

std::optional<LayerTotals> read_drawing(QWidget *parent, const QString &path)
{
    try {
        const WaitCursor wait;
        return dxf_read(path);
    } catch (const FileError &error) {
        QMessageBox::warning(parent, QStringLiteral("DXF Okunamadı"),
                             QStringLiteral("DXF dosyası okunamadı.\n\nDosya: %1\n\nNeden: %2")
                                 .arg(QDir::toNativeSeparators(error.path()), error.reason()));
        return std::nullopt;
    }
}

} // namespace

QWidget *Main::page_dxf()
{
    auto [page, layout] = base(QStringLiteral("AutoCAD DXF Metraj"),
                               QStringLiteral("DWG dosyasını DXF kaydedip buradan içe aktarın."));
    auto *button = new QPushButton(QStringLiteral("DXF Yükle ve Metraj Çıkar"));
    const QStringList heads = layer_headings();
    QTableWidget *records = table(heads);
    layout->addWidget(button);
    layout->addWidget(records);
    add_export_row(layout, this, records, QStringLiteral("dxf_metraj.csv"));

    // The file is read before anything changes, so a file that can't be
    // read leaves the table, the collection and the data file as they were.
    auto load = [this, records, heads] {
        const QString path = QFileDialog::getOpenFileName(this, QStringLiteral("DXF Seç"), QString(),
                                                          QStringLiteral("DXF Files (*.dxf)"));
        if (path.isEmpty())
            return;
        const std::optional<LayerTotals> totals = read_drawing(this, path);
        if (!totals)
            return;
        records->setRowCount(0);
        d.set("dxf", layer_records(*totals));
        fill_table(records, d.find("dxf"), heads);
        save_document();
    };
    connect(button, &QPushButton::clicked, this, load);
    return page;
}
