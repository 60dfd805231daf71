#include "core/file_error.h"
#include "dxf/dxf_reader.h"
#include "dxf/layer_records.h"
#include "reports/export_row.h"
#include "window/main_window.h"
#include "window/messages.h"
#include "window/record_table.h"

#include <QApplication>
#include <QDialog>
#include <QEvent>
#include <QFileDialog>
#include <QMessageBox>
#include <QPushButton>
#include <QTableWidget>
#include <QVBoxLayout>

#include <optional>

namespace {

// The wait cursor for as long as the object lives, also when an exception
// leaves the scope. It gives way the moment any box or dialog opens, so that
// the user never answers one under a wait cursor.
class WaitCursor : public QObject {
public:
    WaitCursor()
    {
        QApplication::setOverrideCursor(Qt::WaitCursor);
        qApp->installEventFilter(this);
    }
    ~WaitCursor() override { end(); }
    WaitCursor(const WaitCursor &) = delete;
    WaitCursor &operator=(const WaitCursor &) = delete;

    void end()
    {
        if (!active_)
            return;
        active_ = false;
        qApp->removeEventFilter(this);
        QApplication::restoreOverrideCursor();
    }

protected:
    bool eventFilter(QObject *watched, QEvent *event) override
    {
        if (event->type() == QEvent::Show && qobject_cast<QDialog *>(watched))
            end();
        return false;
    }

private:
    bool active_ = true;
};

QStringList layer_headings()
{
    QStringList heads;
    for (std::string_view field : LAYER_RECORD_FIELDS)
        heads.append(QString::fromUtf8(field.data(), static_cast<qsizetype>(field.size())));
    return heads;
}

// What the PDF of the results carries besides the table: the three totals
// after the layer's name right-aligned. `picture` is the place for a picture
// of the drawing above the table; the page shows none yet.
PdfDescription results_pdf(const QString &title, const QStringList &heads)
{
    PdfDescription pdf;
    pdf.title = title;
    pdf.number_columns = heads.mid(1);
    return pdf;
}

std::optional<LayerTotals> read_drawing(QWidget *parent, const QString &path)
{
    try {
        return dxf_read(path);
    } catch (const FileError &error) {
        QMessageBox::warning(parent, QStringLiteral("DXF Okunamadı"),
                             QStringLiteral("DXF dosyası okunamadı.\n\n%1").arg(file_error_text(error)));
        return std::nullopt;
    }
}

} // namespace

QWidget *Main::page_dxf()
{
    const QString title = QStringLiteral("AutoCAD DXF Metraj");
    auto [page, layout] = base(title, QStringLiteral("DWG dosyasını DXF kaydedip buradan içe aktarın."));
    auto *button = new QPushButton(QStringLiteral("DXF Yükle ve Metraj Çıkar"));
    const QStringList heads = layer_headings();
    QTableWidget *records = table(heads);
    layout->addWidget(button);
    layout->addWidget(records);
    add_export_row(layout, *this, records, QStringLiteral("dxf_metraj.csv"), results_pdf(title, heads));

    // The file is read before anything changes, so a file that can't be
    // read leaves the table, the collection and the data file as they were.
    auto load = [this, records, heads] {
        const QString path = QFileDialog::getOpenFileName(this, QStringLiteral("DXF Seç"), QString(),
                                                          QStringLiteral("DXF Files (*.dxf)"));
        if (path.isEmpty())
            return;
        // Reading, the records, the table and the save: the whole import.
        const WaitCursor wait;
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
