/*
 * Drives the CSV, HTML and PDF exports through their real dialogs and checks both what reaches the
 * disk and what the user sees. Each test first arms a scripted answer for the next file dialog and
 * a recorder for message boxes, then runs an export, then compares the written file, the folder
 * listing and the boxes. That order matters, because the export opens its dialogs before it
 * returns. Small fixtures give known content, and a large made-up model brings up the progress
 * dialog, which a timer watches and can cancel. The folder, parent widget and table are rebuilt
 * around every data row, so no file or edit carries over.
 */
#include "core/line_end.h"
#include "reports/export.h"
#include "reports/html_report.h"
#include "tests/reports/pdf_probe.h"
#include "tests/support/file_size_limit.h"
#include "tests/support/page_probe.h"
#include "tests/support/test_support.h"
#include "window/table_roles.h"

#include <QDate>
#include <QDir>
#include <QApplication>
#include <QFileInfo>
#include <QGuiApplication>
#include <QHeaderView>
#include <QAbstractTableModel>
#include <QLineEdit>
#include <QProgressBar>
#include <QProgressDialog>
#include <QPushButton>
#include <QStandardItemModel>
#include <QTableWidget>
#include <QTemporaryDir>
#include <QtTest>

#include <memory>
#include <optional>

namespace {

// Html stands for export_simple_pdf, which writes an HTML file despite its name. It takes a title
// and lines and doesn't read the table, so tests about table content cover just Csv and Pdf.
enum class Kind { Csv, Html, Pdf };

// These three texts are compared whole with the text of the closing message box, so a change of
// wording in an export has to be made here too.
const QString csv_done = QStringLiteral("Excel uyumlu CSV çıktı oluşturuldu.");
const QString pdf_done = QStringLiteral("PDF dosyası oluşturuldu.");
const QString html_done = QStringLiteral("HTML rapor oluşturuldu. Dosyayı açıp Yazdır > PDF Kaydet yapabilirsiniz.");
const QString report_title = QStringLiteral("Teklif Raporu");
const QList<Json> report_lines = {Json("Toplam teklif sayısı: 2"), Json("a < b")};

// The cells are picked for the CSV quoting rules: a semicolon in "Ay; Yapı", quotes in "Öz
// "Kardeş"", and a number with spaces on both sides that must stay as they are.
std::unique_ptr<QTableWidget> offers_table()
{
    auto table = std::make_unique<QTableWidget>(2, 3);
    table->setHorizontalHeaderLabels({QStringLiteral("Teklif No"), QStringLiteral("Müşteri"), QStringLiteral("Tutar")});
    const QStringList cells = {QStringLiteral("T-1"), QStringLiteral("Ay; Yapı"),      QStringLiteral("1.250"),
                               QStringLiteral("T-2"), QStringLiteral("Öz \"Kardeş\""), QStringLiteral(" 90 ")};
    // Cells are listed row by row, so index i gives row i / 3 and column i % 3: i = 4 lands in row
    // 1, column 1. The table takes ownership of each item.
    for (int i = 0; i < cells.size(); ++i)
        table->setItem(i / 3, i % 3, new QTableWidgetItem(cells[i]));
    return table;
}

// The exact file for offers_table(): a UTF-8 byte order mark, semicolons between fields and \r\n
// after each line. A field with a semicolon or a quote is wrapped in quotes and its inner quotes
// are doubled, while " 90 " keeps its spaces unquoted.
const QByteArray offers_csv = "\xEF\xBB\xBF"
                              "Teklif No;M\xC3\xBC\xC5\x9F"
                              "teri;Tutar\r\n"
                              "T-1;\"Ay; Yap\xC4\xB1\";1.250\r\n"
                              "T-2;\"\xC3\x96z \"\"Karde\xC5\x9F\"\"\"; 90 \r\n";

// What the offers page gives a PDF of its table besides the table.
PdfReport offers_extras()
{
    PdfReport report;
    report.title = QStringLiteral("Teklifler");
    report.company = QStringLiteral("Ay Yapı Ltd.");
    // Column 2 is "Tutar", counted from 0.
    report.number_columns = {2};
    // A fixed text that matches 1.250 + 90. It is passed in ready-made, so it stays the same when
    // a row is hidden.
    report.total_line = QStringLiteral("Toplam: 1.340");
    return report;
}

// The PDF of offers_table() with offers_extras(), line by line, written today.
QStringList offers_pdf_lines()
{
    // The order matters to callers: index 4 is the T-1 row, which the hidden-row test removes by
    // position. The cell " 90 " is expected as "90,00", while "1.250" is expected unchanged.
    return {QStringLiteral("Ay Yapı Ltd."),
            QStringLiteral("Teklifler"),
            QStringLiteral("Rapor tarihi: ") + QDate::currentDate().toString(QStringLiteral("dd.MM.yyyy")),
            QStringLiteral("Teklif No Müşteri Tutar"),
            QStringLiteral("T-1 Ay; Yapı 1.250"),
            QStringLiteral("T-2 Öz \"Kardeş\" 90,00"),
            QStringLiteral("Toplam: 1.340"),
            QStringLiteral("Sayfa 1 / 1")};
}

// The lines of every page of a written PDF, as a reader extracts them.
QStringList pdf_lines(const QString &path)
{
    // Pages are joined in order without a mark between them, so a comparison with this list
    // doesn't show where a page ended.
    QStringList lines;
    for (const PdfPage &page : pdf_pages(path))
        for (const PdfLine &line : page.lines)
            lines.append(line.text);
    return lines;
}

// Runs one of the exports, with the proposed name left to its default when
// `name` is empty.
void run(Kind kind, QWidget *parent, QTableWidget *table, const QString &name = QString())
{
    // An empty name can't simply be passed on: it would take the place of the export's default
    // argument, and the default proposal would go untested.
    if (kind == Kind::Csv) {
        if (name.isEmpty())
            export_table_csv(parent, table);
        else
            export_table_csv(parent, table, name);
    } else if (kind == Kind::Pdf) {
        if (name.isEmpty())
            export_table_pdf(parent, table, offers_extras());
        else
            export_table_pdf(parent, table, offers_extras(), name);
    } else {
        if (name.isEmpty())
            export_simple_pdf(parent, report_title, report_lines);
        else
            export_simple_pdf(parent, report_title, report_lines, name);
    }
}

// The file an export to `name` writes: a PDF's name without an extension
// gets ".pdf", the others are used as typed.
QString written_name(Kind kind, const QString &name)
{
    // For Pdf, "rapor" becomes "rapor.pdf" and "rapor.pdf" stays as it is. For Csv and Html,
    // "rapor" stays without an extension.
    return kind == Kind::Pdf && !name.contains(QLatin1Char('.')) ? name + QStringLiteral(".pdf") : name;
}

// Meant for Csv and Html. Kind::Pdf would get the HTML bytes here, so callers compare a PDF
// through pdf_lines() instead. The HTML side calls html_report_bytes itself, so it checks that
// those bytes reach the file, not what they say.
QByteArray expected_bytes(Kind kind)
{
    return kind == Kind::Csv ? offers_csv : html_report_bytes(report_title, report_lines);
}

// Gives the data rows their tags, so the returned pointer has to stay valid; string literals do.
const char *name_of(Kind kind)
{
    switch (kind) {
    case Kind::Csv:
        return "csv";
    case Kind::Html:
        return "html";
    case Kind::Pdf:
        return "pdf";
    }
    // Reached just for a value outside the enum, since the switch handles all three kinds and has
    // no default.
    return "?";
}

void add_kind_rows()
{
    // The column name has to match the variable in QFETCH(Kind, kind), because Qt Test looks
    // columns up by that string at run time.
    QTest::addColumn<Kind>("kind");
    for (const Kind kind : {Kind::Csv, Kind::Html, Kind::Pdf})
        QTest::newRow(name_of(kind)) << kind;
}

// A cell that notes the override cursor each time its text is read.
class CursorNotingItem : public QTableWidgetItem {
public:
    CursorNotingItem(const QString &text, QList<std::optional<Qt::CursorShape>> *seen)
        : QTableWidgetItem(text), seen_(seen)
    {
    }
    QVariant data(int role) const override
    {
        // Only the display text counts as a read. Noting other roles, such as font or alignment,
        // would spoil the count of one read per cell.
        if (role == Qt::DisplayRole)
            seen_->append(override_cursor());
        return QTableWidgetItem::data(role);
    }

private:
    // Not owned. The list belongs to the test and has to be there whenever the cell's text is
    // read.
    QList<std::optional<Qt::CursorShape>> *seen_;
};

// A model as the record pages and the DXF page hand it to the exports: the
// shown texts, and the stored numbers through StoredValueRole.
std::unique_ptr<QStandardItemModel> layer_model()
{
    auto model = std::make_unique<QStandardItemModel>(3, 3);
    model->setHorizontalHeaderLabels(
        {QStringLiteral("Layer"), QStringLiteral("Toplam Uzunluk"), QStringLiteral("Blok Adedi")});
    // The mix of types decides what each cell carries: strings have a text alone, while doubles
    // and 64-bit integers also have a stored value. Zero, a negative number and a number above a
    // thousand cover sign and digit grouping.
    const QList<QList<QVariant>> cells = {
        {QStringLiteral("Duvar"), 19.2, qint64{1250}},
        {QStringLiteral("Kolon"), 1.8, qint64{0}},
        {QStringLiteral("Döşeme"), 456925.0, qint64{-3}},
    };
    for (int row = 0; row < 3; ++row) {
        for (int column = 0; column < 3; ++column) {
            const QVariant &value = cells[row][column];
            auto *item = new QStandardItem;
            if (value.metaType().id() == QMetaType::QString) {
                item->setText(value.toString());
            } else {
                // The shown text has a decimal point and one digit, so 19.2 shows as "19.2". The
                // exports are expected to write "19,2" in the CSV and "19,20" in the PDF, which
                // tells whether they took the stored number or the text.
                item->setText(value.metaType().id() == QMetaType::Double ? QString::number(value.toDouble(), 'f', 1)
                                                                         : value.toString());
                item->setData(value, StoredValueRole);
            }
            model->setItem(row, column, item);
        }
    }
    return model;
}

// A bill of `rows` items, made up as they are asked for.
class BigBill : public QAbstractTableModel {
public:
    explicit BigBill(int rows) : rows_(rows) {}
    int rowCount(const QModelIndex & = QModelIndex()) const override { return rows_; }
    int columnCount(const QModelIndex & = QModelIndex()) const override { return 3; }
    QVariant data(const QModelIndex &index, int role) const override
    {
        const double total = index.row() + 0.5;
        // Comes before the display check, which turns away every other role. Columns 0 and 1 have
        // no stored value and so count as text.
        if (role == StoredValueRole && index.column() == 2)
            return total;
        if (role != Qt::DisplayRole)
            return {};
        if (index.column() == 0)
            return QStringLiteral("Y.%1").arg(index.row());
        if (index.column() == 1)
            return QStringLiteral("Beton dökümü");
        return QString::number(total, 'f', 1);
    }
    QVariant headerData(int section, Qt::Orientation orientation, int role) const override
    {
        if (orientation != Qt::Horizontal || role != Qt::DisplayRole)
            return {};
        // value() gives an empty string for a section outside the three headings, where operator[]
        // would be out of range.
        return QStringList{QStringLiteral("Poz"), QStringLiteral("Tanım"), QStringLiteral("Toplam")}.value(section);
    }

private:
    int rows_;
};

// The model overloads of the exports take an explicit list of rows, so exporting everything means
// passing 0 to count - 1.
QList<int> all_rows(int count)
{
    QList<int> rows;
    for (int row = 0; row < count; ++row)
        rows.append(row);
    return rows;
}

// What a call queued before an export saw when the event loop ran it: the
// progress dialog that was up, with its label, bar and button.
struct SeenProgress {
    // Set on the first timer turn whether or not a dialog is up. It tells "no dialog was shown"
    // apart from "nobody looked".
    bool ran = false;
    bool dialog = false;
    QString label;
    bool bar = false;
    QStringList buttons;
};

QProgressDialog *progress_dialog_up()
{
    // A dialog that was closed can stay among the top-level widgets until it is deleted, so
    // visibility decides. Returns null when none is up, which the tests also use after an export
    // to check that the dialog is gone.
    for (QWidget *widget : QApplication::topLevelWidgets())
        if (auto *dialog = qobject_cast<QProgressDialog *>(widget); dialog && dialog->isVisible())
            return dialog;
    return nullptr;
}

// Watches each turn of the event loop, from the file dialog on, for the
// progress dialog; notes it the first time it is up and presses its "İptal"
// when `cancel`.
class ProgressWatch {
public:
    explicit ProgressWatch(bool cancel)
    {
        // The lambda keeps `this`, so the watch has to stay where it was built. Its timer is a
        // member and dies with it, which ends the connection.
        QObject::connect(&timer_, &QTimer::timeout, [this, cancel] {
            seen.ran = true;
            QProgressDialog *dialog = progress_dialog_up();
            // After the first sighting later turns do nothing, so the buttons are listed once and
            // "İptal" is pressed once.
            if (!dialog || seen.dialog)
                return;
            seen.dialog = true;
            seen.label = dialog->labelText();
            seen.bar = dialog->findChild<QProgressBar *>() != nullptr;
            for (QPushButton *button : dialog->findChildren<QPushButton *>())
                seen.buttons.append(button->text());
            // Comes after the label, bar and buttons are noted, because a click can close the
            // dialog or change it.
            if (cancel)
                for (QPushButton *button : dialog->findChildren<QPushButton *>())
                    if (button->text() == QStringLiteral("İptal"))
                        button->click();
        });
        // An interval of 0 fires on each turn of the event loop, so the export has to let events
        // run for the dialog to be noticed.
        timer_.start(0);
    }

    SeenProgress seen;

private:
    // Declared after `seen` and so destroyed before it: the timer can't fire into a record that is
    // already gone.
    QTimer timer_;
};

QStringList files_in(const QString &folder)
{
    // Hidden entries are listed too, so a temporary file with a leading dot left beside the target
    // makes a comparison fail.
    return QDir(folder).entryList(QDir::AllEntries | QDir::NoDotAndDotDot | QDir::Hidden);
}

} // namespace

// Has to stand at global scope, outside the unnamed namespace that holds Kind.
Q_DECLARE_METATYPE(Kind)

class TestExport : public QObject {
    Q_OBJECT

private Q_SLOTS:
    // Qt Test calls this once before all tests, and init() and cleanup() around each data row. A
    // slot ending in _data fills the table for the slot of the same name without the ending.
    void initTestCase();
    void init();
    void cleanup();

    void asks_for_a_target_and_confirms_data();
    void asks_for_a_target_and_confirms();
    void cancelled_dialog_writes_and_shows_nothing_data();
    void cancelled_dialog_writes_and_shows_nothing();
    void unwritable_target_is_reported_data();
    void unwritable_target_is_reported();
    void failed_write_leaves_the_earlier_file_whole_data();
    void failed_write_leaves_the_earlier_file_whole();
    void exporting_again_replaces_the_file_data();
    void exporting_again_replaces_the_file();
    void csv_holds_the_table_as_shown_on_screen();
    void rows_hidden_by_a_search_are_left_out_data();
    void rows_hidden_by_a_search_are_left_out();
    void pdf_right_aligns_the_number_columns_it_is_given();
    void pdf_is_made_and_written_under_the_wait_cursor_data();
    void pdf_is_made_and_written_under_the_wait_cursor();
    void model_rows_are_written_in_the_order_given_data();
    void model_rows_are_written_in_the_order_given();
    void pdf_prints_stored_numbers_in_turkish_form_right_aligned();
    void large_exports_run_under_a_progress_dialog_data();
    void large_exports_run_under_a_progress_dialog();
    void cancelled_large_export_leaves_no_file_data();
    void cancelled_large_export_leaves_no_file();
    void save_dialogs_start_where_that_kind_was_last_written();

private:
    std::unique_ptr<QTemporaryDir> folder;
    std::unique_ptr<QWidget> parent;
    std::unique_ptr<QTableWidget> table;
};

// A failure here keeps every test from running, so a machine without the PDF tools gives one clear
// message instead of many failed comparisons.
void TestExport::initTestCase() { QVERIFY2(missing_pdf_tools().isEmpty(), qPrintable(missing_pdf_tools())); }

void TestExport::init()
{
    // Set again before each row, so that no earlier setting decides the result. The expected CSV
    // bytes end their lines in \r\n all the same.
    set_line_end("\n");
    folder = std::make_unique<QTemporaryDir>();
    QVERIFY(folder->isValid());
    parent = std::make_unique<QWidget>();
    table = offers_table();
}

void TestExport::cleanup()
{
    // The table has no parent widget, so this pointer is its one owner. Resetting the folder last
    // deletes it from the disk with everything the test wrote.
    table.reset();
    parent.reset();
    folder.reset();
}

void TestExport::asks_for_a_target_and_confirms_data()
{
    QTest::addColumn<Kind>("kind");
    QTest::addColumn<QString>("name");
    QTest::addColumn<QString>("caption");
    QTest::addColumn<QString>("filter");
    QTest::addColumn<QString>("proposed");
    QTest::addColumn<QString>("done");

    const QString csv_caption = QStringLiteral("Excel CSV Olarak Kaydet");
    const QString csv_filter = QStringLiteral("CSV Dosyası (*.csv)");
    const QString html_caption = QStringLiteral("PDF Rapor İçin HTML Kaydet");
    const QString html_filter = QStringLiteral("HTML Dosyası (*.html)");
    QTest::newRow("csv, default name") << Kind::Csv << QString() << csv_caption << csv_filter
                                       << QStringLiteral("rapor.csv") << csv_done;
    QTest::newRow("csv, given name") << Kind::Csv << QStringLiteral("teklifler.csv") << csv_caption << csv_filter
                                     << QStringLiteral("teklifler.csv") << csv_done;
    QTest::newRow("html, default name") << Kind::Html << QString() << html_caption << html_filter
                                        << QStringLiteral("rapor.html") << html_done;
    QTest::newRow("html, given name") << Kind::Html << QStringLiteral("teklif_raporu.html") << html_caption
                                      << html_filter << QStringLiteral("teklif_raporu.html") << html_done;
    // The PDF proposes the name of the table's CSV with ".pdf".
    const QString pdf_caption = QStringLiteral("PDF Olarak Kaydet");
    const QString pdf_filter = QStringLiteral("PDF Dosyası (*.pdf)");
    // The PDF rows cover three cases: no name gives "rapor.pdf", "teklifler.csv" has its ending
    // replaced to give "teklifler.pdf", and "kesif" has ".pdf" added.
    QTest::newRow("pdf, default name") << Kind::Pdf << QString() << pdf_caption << pdf_filter
                                       << QStringLiteral("rapor.pdf") << pdf_done;
    QTest::newRow("pdf, the csv's name") << Kind::Pdf << QStringLiteral("teklifler.csv") << pdf_caption << pdf_filter
                                         << QStringLiteral("teklifler.pdf") << pdf_done;
    QTest::newRow("pdf, a name without .csv")
        << Kind::Pdf << QStringLiteral("kesif") << pdf_caption << pdf_filter << QStringLiteral("kesif.pdf") << pdf_done;
}

void TestExport::asks_for_a_target_and_confirms()
{
    QFETCH(Kind, kind);
    QFETCH(QString, name);
    QFETCH(QString, caption);
    QFETCH(QString, filter);
    QFETCH(QString, proposed);
    QFETCH(QString, done);

    // The path is used as chosen; only a PDF's name without an extension
    // gets ".pdf".
    const QString typed = folder->filePath(QStringLiteral("çıktı"));
    const QString target = written_name(kind, typed);
    const BoxRecorder boxes;
    const auto dialog = answer_next_file_dialog(typed);
    run(kind, parent.get(), table.get(), name);

    // Checked first, because the caption, filters and proposed name mean nothing if no dialog was
    // answered.
    QVERIFY(dialog->seen);
    QCOMPARE(dialog->caption, caption);
    QCOMPARE(dialog->filters, QStringList{filter});
    QCOMPARE(dialog->proposed_name, proposed);
    if (kind == Kind::Pdf)
        QCOMPARE(pdf_lines(target), offers_pdf_lines());
    else
        QCOMPARE(bytes_of(target), expected_bytes(kind));
    // Exactly one file is allowed, which rules out both a leftover temporary file and a second
    // file under the name as typed.
    QCOMPARE(files_in(folder->path()), QStringList{QFileInfo(target).fileName()});
    QCOMPARE(boxes.boxes().size(), 1);
    QCOMPARE(boxes.boxes()[0].icon, QMessageBox::Information);
    QCOMPARE(boxes.boxes()[0].title, QStringLiteral("Tamamlandı"));
    QCOMPARE(boxes.boxes()[0].text, done);
    QCOMPARE(boxes.boxes()[0].parent, parent.get());
}

void TestExport::cancelled_dialog_writes_and_shows_nothing_data() { add_kind_rows(); }

void TestExport::cancelled_dialog_writes_and_shows_nothing()
{
    QFETCH(Kind, kind);

    // The proposed names are relative, so an export that wrote in spite of the cancel would put
    // its file in the current folder. Making that the test folder lets the listing below catch it.
    QVERIFY(QDir::setCurrent(folder->path()));
    const BoxRecorder boxes;
    // An empty answer stands for the user closing the dialog without choosing.
    const auto dialog = answer_next_file_dialog(QString());
    run(kind, parent.get(), table.get());

    QVERIFY(dialog->seen);
    QVERIFY2(boxes.boxes().isEmpty(), qPrintable(boxes.summary()));
    QCOMPARE(files_in(folder->path()), QStringList{});
}

void TestExport::unwritable_target_is_reported_data()
{
    QTest::addColumn<Kind>("kind");
    QTest::addColumn<QString>("place");

    for (const Kind kind : {Kind::Csv, Kind::Html, Kind::Pdf}) {
        const char *name = name_of(kind);
        // Two ways to fail: "plain" exists but is a regular file, so it can't hold "out", and
        // "missing" doesn't exist and must not be created by the export.
        QTest::addRow("%s in a folder under a regular file", name) << kind << QStringLiteral("plain/out");
        QTest::addRow("%s in a missing folder", name) << kind << QStringLiteral("missing/out");
    }
}

void TestExport::unwritable_target_is_reported()
{
    QFETCH(Kind, kind);
    QFETCH(QString, place);

    write_bytes(folder->filePath(QStringLiteral("plain")), "a file, not a folder");
    const QString target = folder->filePath(place);
    const BoxRecorder boxes;
    const auto dialog = answer_next_file_dialog(target);
    run(kind, parent.get(), table.get());

    QVERIFY(dialog->seen);
    QCOMPARE(boxes.boxes().size(), 1);
    QCOMPARE(boxes.boxes()[0].icon, QMessageBox::Critical);
    QCOMPARE(boxes.boxes()[0].parent, parent.get());
    // A containment check also fits the PDF, where the message may name "out.pdf": that path still
    // contains the one typed here.
    QVERIFY2(boxes.boxes()[0].text.contains(QDir::toNativeSeparators(target)), qPrintable(boxes.summary()));
    QCOMPARE(files_in(folder->path()), QStringList{QStringLiteral("plain")});
    QCOMPARE(bytes_of(folder->filePath(QStringLiteral("plain"))), QByteArray("a file, not a folder"));
}

void TestExport::failed_write_leaves_the_earlier_file_whole_data() { add_kind_rows(); }

void TestExport::failed_write_leaves_the_earlier_file_whole()
{
#ifdef Q_OS_UNIX
    QFETCH(Kind, kind);

    // Long enough that the new content can't fit under the limit below.
    table->item(0, 1)->setText(QString(300, QLatin1Char('x')));
    const QString target = folder->filePath(written_name(kind, QStringLiteral("rapor")));
    const QByteArray earlier = "an earlier export that must survive a failed one";
    write_bytes(target, earlier);

    const BoxRecorder boxes;
    const auto dialog = answer_next_file_dialog(target);
    {
        const FileSizeLimit limit(64);
        QVERIFY(limit.active());
        run(kind, parent.get(), table.get());
    }

    QVERIFY(dialog->seen);
    QCOMPARE(boxes.boxes().size(), 1);
    QCOMPARE(boxes.boxes()[0].icon, QMessageBox::Critical);
    // Holds only if the export doesn't empty the old file before the new content is complete. The
    // listing below then checks that the failed attempt left no file of its own.
    QCOMPARE(bytes_of(target), earlier);
    QCOMPARE(files_in(folder->path()), QStringList{written_name(kind, QStringLiteral("rapor"))});
#else
    QSKIP("needs a per-process file size limit");
#endif
}

void TestExport::exporting_again_replaces_the_file_data() { add_kind_rows(); }

void TestExport::exporting_again_replaces_the_file()
{
    QFETCH(Kind, kind);

    const QString target = folder->filePath(written_name(kind, QStringLiteral("rapor")));
    // Far longer than the new CSV, so a write over the old bytes without cutting the file short
    // would leave a tail of z's and fail the comparison.
    write_bytes(target, QByteArray(5000, 'z'));
    const BoxRecorder boxes;
    const auto dialog = answer_next_file_dialog(target);
    run(kind, parent.get(), table.get());

    QVERIFY(dialog->seen);
    if (kind == Kind::Pdf)
        QCOMPARE(pdf_lines(target), offers_pdf_lines());
    else
        QCOMPARE(bytes_of(target), expected_bytes(kind));
    QCOMPARE(boxes.boxes().size(), 1);
}

void TestExport::csv_holds_the_table_as_shown_on_screen()
{
    // A column without a heading item, cells without items, and a cell the
    // user edited in place.
    QTableWidget shown(3, 2);
    shown.setHorizontalHeaderItem(0, new QTableWidgetItem(QStringLiteral("Başlık")));
    shown.setItem(0, 0, new QTableWidgetItem(QStringLiteral("eski")));
    shown.setItem(0, 1, new QTableWidgetItem(QStringLiteral("b")));
    shown.setItem(2, 1, new QTableWidgetItem(QStringLiteral("son")));
    shown.show();
    // The cell is edited through the real editor widget, so the table has to be on screen first.
    QVERIFY(QTest::qWaitForWindowExposed(&shown));

    shown.editItem(shown.item(0, 0));
    // The line edit is created inside the viewport when editing starts, so it can be looked up
    // only after editItem().
    auto *editor = shown.viewport()->findChild<QLineEdit *>();
    QVERIFY(editor);
    editor->setText(QStringLiteral("yeni; değer"));
    QTest::keyClick(editor, Qt::Key_Return);
    // The edit can reach the item after the key press has returned, so this keeps the event loop
    // turning until the text changes. Exporting earlier could still write "eski".
    QTRY_COMPARE(shown.item(0, 0)->text(), QStringLiteral("yeni; değer"));

    const QString target = folder->filePath(QStringLiteral("tablo.csv"));
    const BoxRecorder boxes;
    answer_next_file_dialog(target);
    export_table_csv(parent.get(), &shown);

    // The column without a heading item gets an empty heading, not the number the view shows for
    // it. Row 1 has no items and becomes a lone semicolon, and row 2 keeps its empty first field.
    // The literal is split before "er" because e is a hex digit and would be read into \x9F.
    QCOMPARE(bytes_of(target),
             QByteArray("\xEF\xBB\xBF"
                        "Ba\xC5\x9Fl\xC4\xB1k;\r\n"
                        "\"yeni; de\xC4\x9F"
                        "er\";b\r\n"
                        ";\r\n"
                        ";son\r\n"));
    QCOMPARE(boxes.boxes().size(), 1);
}

void TestExport::rows_hidden_by_a_search_are_left_out_data()
{
    QTest::addColumn<Kind>("kind");
    QTest::newRow("csv") << Kind::Csv;
    QTest::newRow("pdf") << Kind::Pdf;
}

void TestExport::rows_hidden_by_a_search_are_left_out()
{
    QFETCH(Kind, kind);

    table->setRowHidden(0, true);
    const QString typed = folder->filePath(QStringLiteral("rapor"));
    const QString target = written_name(kind, typed);
    const BoxRecorder boxes;
    const auto dialog = answer_next_file_dialog(typed);
    run(kind, parent.get(), table.get());

    QVERIFY(dialog->seen);
    QCOMPARE(boxes.boxes().size(), 1);
    if (kind == Kind::Csv) {
        QCOMPARE(bytes_of(target),
                 QByteArray("\xEF\xBB\xBF"
                            "Teklif No;M\xC3\xBC\xC5\x9F"
                            "teri;Tutar\r\n"
                            "T-2;\"\xC3\x96z \"\"Karde\xC5\x9F\"\"\"; 90 \r\n"));
    } else {
        QStringList expected = offers_pdf_lines();
        // The total line stays in the expected list, since it is given as text and isn't added up
        // again from the rows left in.
        expected.removeAt(4); // T-1
        QCOMPARE(pdf_lines(target), expected);
    }
    // Only what the export writes leaves the row out: the table keeps it.
    QCOMPARE(table->rowCount(), 2);
}

void TestExport::pdf_right_aligns_the_number_columns_it_is_given()
{
    // A dash isn't a number, so its place on the right can come only from the column being named
    // in number_columns, not from what the cell holds.
    table->item(1, 2)->setText(QStringLiteral("-"));
    const QString target = folder->filePath(QStringLiteral("teklifler.pdf"));
    const BoxRecorder boxes;
    answer_next_file_dialog(target);
    export_table_pdf(parent.get(), table.get(), offers_extras());

    const QList<PdfPage> pages = pdf_pages(target);
    QCOMPARE(pages.size(), 1);
    const PdfWord *heading = pages[0].word(QStringLiteral("Tutar"));
    const PdfWord *wide = pages[0].word(QStringLiteral("1.250"));
    const PdfWord *narrow = pages[0].word(QStringLiteral("-"));
    // word() gives null for a word that isn't on the page, so the pointers are checked before use.
    // They are used only while `pages` is alive.
    QVERIFY(heading && wide && narrow);
    QVERIFY(std::abs(heading->box.right() - wide->box.right()) < 0.5);
    QVERIFY(std::abs(wide->box.right() - narrow->box.right()) < 0.5);
    // Equal right edges alone would also fit two words of the same width. The narrow word starting
    // further right shows that the column isn't flush left.
    QVERIFY(narrow->box.left() > wide->box.left() + 1);
}

void TestExport::pdf_is_made_and_written_under_the_wait_cursor_data()
{
    QTest::addColumn<QString>("place");
    QTest::addColumn<QMessageBox::Icon>("icon");
    QTest::newRow("written") << QStringLiteral("rapor.pdf") << QMessageBox::Information;
    // The failing row matters for the cursor: it has to be restored on the error path too, before
    // the error box opens.
    QTest::newRow("failed") << QStringLiteral("plain/rapor.pdf") << QMessageBox::Critical;
}

void TestExport::pdf_is_made_and_written_under_the_wait_cursor()
{
    QFETCH(QString, place);
    QFETCH(QMessageBox::Icon, icon);

    write_bytes(folder->filePath(QStringLiteral("plain")), "a file, not a folder");
    QList<std::optional<Qt::CursorShape>> while_read;
    for (int row = 0; row < table->rowCount(); ++row)
        for (int column = 0; column < table->columnCount(); ++column)
            table->setItem(row, column, new CursorNotingItem(table->item(row, column)->text(), &while_read));
    // Drops anything noted while the table was being filled, so the count below covers the export
    // alone.
    while_read.clear();

    const CursorAtBoxes at_boxes;
    const BoxRecorder boxes;
    const auto dialog = answer_next_file_dialog(folder->filePath(place));
    export_table_pdf(parent.get(), table.get(), offers_extras());

    QVERIFY(dialog->seen);
    QCOMPARE(boxes.boxes().size(), 1);
    QCOMPARE(boxes.boxes()[0].icon, icon);
    // One read per cell, 2 x 3 = 6. A second pass over the cells, even under the wait cursor,
    // would fail here.
    QCOMPARE(while_read.size(), table->rowCount() * table->columnCount());
    for (const std::optional<Qt::CursorShape> &shape : while_read)
        QCOMPARE(shape, std::optional(Qt::WaitCursor));
    // The box shows the normal cursor, and nothing is left behind.
    QCOMPARE(at_boxes.seen(), (QList<std::optional<Qt::CursorShape>>{std::nullopt}));
    QCOMPARE(override_cursor(), std::nullopt);
}

void TestExport::model_rows_are_written_in_the_order_given_data()
{
    QTest::addColumn<QList<int>>("rows");
    QTest::addColumn<QByteArray>("csv");

    // No heading depends on the chosen rows, so each case starts with this line, and the empty
    // list gives a file with this line alone.
    const QByteArray headings = "\xEF\xBB\xBFLayer;Toplam Uzunluk;Blok Adedi\r\n";
    QTest::newRow("all") << QList<int>{0, 1, 2}
                         << headings
            + "Duvar;19,2;1250\r\nKolon;1,8;0\r\nD\xC3\xB6\xC5\x9F"
              "eme;456925,0;-3\r\n";
    // The list decides the order: {2, 0} writes Döşeme before Duvar. The literal breaks before
    // "eme" because e is a hex digit and would otherwise extend \x9F.
    QTest::newRow("some, reordered") << QList<int>{2, 0}
                                     << headings
            + "D\xC3\xB6\xC5\x9F"
              "eme;456925,0;-3\r\nDuvar;19,2;1250\r\n";
    QTest::newRow("none") << QList<int>{} << headings;
    // The model has rows 0 to 2, so 5 and -1 are skipped without an error and just row 1, Kolon,
    // is written.
    QTest::newRow("rows beyond the model left out") << QList<int>{5, 1, -1} << headings + "Kolon;1,8;0\r\n";
}

void TestExport::model_rows_are_written_in_the_order_given()
{
    QFETCH(QList<int>, rows);
    QFETCH(QByteArray, csv);

    const auto model = layer_model();
    const QString target = folder->filePath(QStringLiteral("katmanlar.csv"));
    const BoxRecorder boxes;
    const auto dialog = answer_next_file_dialog(target);
    export_table_csv(parent.get(), model.get(), rows, QStringLiteral("katmanlar.csv"));

    QVERIFY(dialog->seen);
    QCOMPARE(dialog->proposed_name, QStringLiteral("katmanlar.csv"));
    QCOMPARE(bytes_of(target), csv);
    QCOMPARE(boxes.boxes().size(), 1);
}

void TestExport::pdf_prints_stored_numbers_in_turkish_form_right_aligned()
{
    const auto model = layer_model();
    const QString target = folder->filePath(QStringLiteral("katmanlar.pdf"));
    const BoxRecorder boxes;
    answer_next_file_dialog(target);
    PdfReport report;
    report.title = QStringLiteral("Katmanlar");
    // Rows 0 and 2 are asked for, so Kolon in row 1 must not appear anywhere on the page.
    export_table_pdf(parent.get(), model.get(), {0, 2}, report);

    const QList<PdfPage> pages = pdf_pages(target);
    QCOMPARE(pages.size(), 1);
    const QStringList lines = [&] {
        QStringList texts;
        for (const PdfLine &line : pages[0].lines)
            texts.append(line.text);
        return texts;
    }();
    // Stored doubles get two decimals and a comma, so 19.2 prints as "19,20". Stored integers get
    // grouping dots and no decimals, so 1250 prints as "1.250".
    QVERIFY2(lines.contains(QStringLiteral("Duvar 19,20 1.250")), qPrintable(lines.join('|')));
    QVERIFY2(lines.contains(QStringLiteral("Döşeme 456.925,00 -3")), qPrintable(lines.join('|')));
    QVERIFY(!lines.join(' ').contains(QStringLiteral("Kolon")));
    // No number column was named, yet the columns of stored numbers stand
    // flush right under their headings; the text column flush left.
    const PdfWord *length_heading = pages[0].word(QStringLiteral("Uzunluk"));
    const PdfWord *count_heading = pages[0].word(QStringLiteral("Adedi"));
    const PdfWord *wide = pages[0].word(QStringLiteral("456.925,00"));
    const PdfWord *narrow = pages[0].word(QStringLiteral("19,20"));
    const PdfWord *count = pages[0].word(QStringLiteral("1.250"));
    const PdfWord *layer_heading = pages[0].word(QStringLiteral("Layer"));
    const PdfWord *layer = pages[0].word(QStringLiteral("Duvar"));
    QVERIFY(length_heading && count_heading && wide && narrow && count && layer_heading && layer);
    QVERIFY(std::abs(length_heading->box.right() - wide->box.right()) < 0.5);
    QVERIFY(std::abs(narrow->box.right() - wide->box.right()) < 0.5);
    QVERIFY(std::abs(count_heading->box.right() - count->box.right()) < 0.5);
    QVERIFY(std::abs(layer_heading->box.left() - layer->box.left()) < 0.5);
}

void TestExport::large_exports_run_under_a_progress_dialog_data()
{
    QTest::addColumn<Kind>("kind");
    QTest::addColumn<int>("rows");
    QTest::addColumn<QString>("label"); // of the dialog, none for a small table

    QTest::newRow("csv, large") << Kind::Csv << 6000 << QStringLiteral("CSV oluşturuluyor…");
    QTest::newRow("pdf, large") << Kind::Pdf << 6000 << QStringLiteral("PDF oluşturuluyor…");
    // At 5000 rows the CSV runs without a dialog and at 6000 with one, so the switch lies between
    // them. An empty label stands for no dialog.
    QTest::newRow("csv, small") << Kind::Csv << 5000 << QString();
    QTest::newRow("pdf, small") << Kind::Pdf << 40 << QString();
}

void TestExport::large_exports_run_under_a_progress_dialog()
{
    QFETCH(Kind, kind);
    QFETCH(int, rows);
    QFETCH(QString, label);

    const BigBill bill(rows);
    const QString target = folder->filePath(kind == Kind::Pdf ? QStringLiteral("kesif.pdf") : QStringLiteral("kesif"));
    const BoxRecorder boxes;
    answer_next_file_dialog(target);
    // Started before the export, so its timer is already running when the file dialog turns the
    // event loop.
    const ProgressWatch watch(false);
    const SeenProgress *seen = &watch.seen;
    if (kind == Kind::Csv)
        export_table_csv(parent.get(), &bill, all_rows(rows));
    else
        export_table_pdf(parent.get(), &bill, all_rows(rows), PdfReport{});

    // A large export runs under the dialog, a small one under none.
    QVERIFY(seen->ran);
    QCOMPARE(seen->dialog, !label.isEmpty());
    if (!label.isEmpty()) {
        QCOMPARE(seen->label, label);
        QVERIFY(seen->bar);
        QCOMPARE(seen->buttons, QStringList{QStringLiteral("İptal")});
    }
    QVERIFY(!progress_dialog_up());
    QCOMPARE(boxes.boxes().size(), 1);
    QCOMPARE(boxes.boxes()[0].icon, QMessageBox::Information);
    if (kind == Kind::Csv) {
        const QList<QByteArray> lines = bytes_of(target).split('\n');
        // Splitting at \n leaves an empty piece after the last line end: 6000 rows give one
        // heading, 6000 lines and that piece, 6002 in all.
        QCOMPARE(lines.size(), rows + 2); // the headings, the rows and what follows the last line end
        // The heading takes index 0, so index `rows` is the last row. With 6000 rows, both %1
        // marks become 5999: "Y.5999;Beton dökümü;5999,5".
        QCOMPARE(lines[rows], QByteArray("Y.%1;Beton dökümü;%1,5\r").replace("%1", QByteArray::number(rows - 1)));
    } else {
        const QString text = pdf_text(target);
        QVERIFY(text.contains(QStringLiteral("Y.%1").arg(rows - 1)));
        // The last total is rows - 1 + 0.5, printed in Turkish form: 5999.5 as "5.999,50" for 6000
        // rows and 39.5 as "39,50" for 40.
        QVERIFY(text.contains(rows == 6000 ? QStringLiteral("5.999,50") : QStringLiteral("39,50")));
    }
}

void TestExport::cancelled_large_export_leaves_no_file_data()
{
    QTest::addColumn<Kind>("kind");
    QTest::addColumn<bool>("earlier_file");
    QTest::newRow("csv") << Kind::Csv << false;
    QTest::newRow("pdf") << Kind::Pdf << false;
    QTest::newRow("pdf over an earlier file") << Kind::Pdf << true;
}

void TestExport::cancelled_large_export_leaves_no_file()
{
    QFETCH(Kind, kind);
    QFETCH(bool, earlier_file);

    // Well above the 6000 rows that already bring up the dialog, so there is work left to cancel
    // when the timer presses the button.
    const BigBill bill(20000);
    const QString target = folder->filePath(QStringLiteral("kesif.pdf"));
    if (earlier_file)
        write_bytes(target, "the earlier report");
    const BoxRecorder boxes;
    answer_next_file_dialog(target);
    const ProgressWatch watch(true);
    const SeenProgress *seen = &watch.seen;
    if (kind == Kind::Csv)
        export_table_csv(parent.get(), &bill, all_rows(20000));
    else
        export_table_pdf(parent.get(), &bill, all_rows(20000), PdfReport{});

    QVERIFY(seen->dialog);
    QVERIFY(!progress_dialog_up());
    // A cancel is neither a success nor an error, so no box of either kind may appear.
    QVERIFY(boxes.boxes().isEmpty());
    if (earlier_file)
        QCOMPARE(bytes_of(target), QByteArray("the earlier report"));
    else
        QVERIFY(!QFileInfo::exists(target));
    // Nothing half-written is left beside it either.
    QCOMPARE(files_in(folder->path()), earlier_file ? QStringList{QStringLiteral("kesif.pdf")} : QStringList{});
}

void TestExport::save_dialogs_start_where_that_kind_was_last_written()
{
    const QString tables = folder->filePath(QStringLiteral("tablolar"));
    const QString reports = folder->filePath(QStringLiteral("raporlar"));
    // The folders have to exist beforehand, since an export into a missing folder is reported as
    // an error.
    QVERIFY(QDir().mkpath(tables) && QDir().mkpath(reports));
    const BoxRecorder boxes;
    const auto export_to = [&](Kind kind, const QString &target) {
        const auto dialog = answer_next_file_dialog(target);
        // Html is run with its default name, because a given name is proposed as it stands and
        // "teklifler.csv" would be wrong for a report.
        run(kind, parent.get(), table.get(), kind == Kind::Html ? QString() : QStringLiteral("teklifler.csv"));
        return dialog;
    };

    // The first export of a kind only sets its folder. What it proposed isn't checked, since the
    // test hasn't yet given that kind a place to remember.
    export_to(Kind::Csv, tables + QStringLiteral("/ilk.csv"));
    export_to(Kind::Pdf, reports + QStringLiteral("/teklifler.pdf"));
    // Each kind starts in its own last folder, not in the one the last
    // dialog of any kind was left in, and proposes its name as before.
    const auto csv = export_to(Kind::Csv, tables + QStringLiteral("/ikinci.csv"));
    QCOMPARE(csv->folder, QDir(tables).absolutePath());
    QCOMPARE(csv->proposed_name, QStringLiteral("teklifler.csv"));
    const auto pdf = export_to(Kind::Pdf, reports + QStringLiteral("/yine.pdf"));
    QCOMPARE(pdf->folder, QDir(reports).absolutePath());
    QCOMPARE(pdf->proposed_name, QStringLiteral("teklifler.pdf"));
    export_to(Kind::Html, tables + QStringLiteral("/rapor.html"));
    const auto html = export_to(Kind::Html, tables + QStringLiteral("/rapor2.html"));
    QCOMPARE(html->folder, QDir(tables).absolutePath());
    QCOMPARE(html->proposed_name, QStringLiteral("rapor.html"));
    // The HTML exports just before this went to the tables folder, so a single folder shared by
    // all kinds would make this one start there.
    const auto pdf_again = export_to(Kind::Pdf, reports + QStringLiteral("/son.pdf"));
    QCOMPARE(pdf_again->folder, QDir(reports).absolutePath());
    // One box for each export: two CSV, three PDF and two HTML. An export that failed without a
    // box would lower the count.
    QCOMPARE(boxes.boxes().size(), 7);
}

// The class with Q_OBJECT is defined in a source file, so the moc output has to be included below,
// after the class is complete.
QTEST_MAIN(TestExport)
#include "test_export.moc"
