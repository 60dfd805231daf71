// Timing of PDF reports of 25,000 rows (and the bill of 100,000) from the generated data document: the
// bill of quantities (six columns, three of them numbers, a total line:
// portrait) and the projects (seven text columns: landscape), each made and
// written to a file as the export does.
#include "bench/core/data_document_generator.h"

#include "core/display_text.h"
#include "core/files.h"
#include "reports/pdf_report.h"

#include <QDir>
#include <QGuiApplication>
#include <QTemporaryDir>

#include <benchmark/benchmark.h>

namespace {

// Fonts and the PDF writer need a QGuiApplication: made on first use,
// offscreen unless QT_QPA_PLATFORM names a platform.
void ensure_gui_application()
{
    if (QGuiApplication::instance())
        return;
    if (qEnvironmentVariableIsEmpty("QT_QPA_PLATFORM"))
        qputenv("QT_QPA_PLATFORM", "offscreen");
    static int argc = 1;
    static char name[] = "bench_pdf_report";
    static char *argv[] = {name, nullptr};
    static QGuiApplication application(argc, argv);
}

const Json &document(std::size_t records)
{
    static const Json generated = generate_data_document();
    if (records == default_records_per_register)
        return generated;
    static const Json large = generate_data_document(default_generator_seed, records);
    return large;
}

PdfReport report_of(const char *key, const QString &title, const QStringList &fields,
                    std::size_t records = default_records_per_register)
{
    PdfReport report;
    report.title = title;
    report.company = QStringLiteral("Ay Yapı İnşaat Taahhüt Ltd. Şti.");
    report.date = QDate(2026, 12, 20);
    report.headings = fields;
    for (const Json &record : document(records).find(key)->items()) {
        QStringList cells;
        for (const QString &field : fields) {
            const Json *value = record.find(field.toStdString());
            cells.append(value ? display_text(*value) : QString());
        }
        report.rows.append(cells);
    }
    return report;
}

void write_report(benchmark::State &state, const PdfReport &report, const QString &name)
{
    ensure_gui_application();
    QTemporaryDir scratch;
    // TARVELO_BENCH_PDF_DIR keeps the files there, to compare the pages of two builds.
    const QString kept = qEnvironmentVariable("TARVELO_BENCH_PDF_DIR");
    const QString folder = kept.isEmpty() ? scratch.path() : kept;
    const QString path = QDir(folder).filePath(name);
    qsizetype size = 0;
    for (auto _ : state) {
        const QByteArray bytes = pdf_report_bytes(report);
        write_file_atomically(path, bytes);
        size = bytes.size();
    }
    state.counters["rows"] = static_cast<double>(report.rows.size());
    state.counters["MB"] = static_cast<double>(size) / 1e6;
}

void BM_bill_of_quantities_pdf(benchmark::State &state)
{
    PdfReport report = report_of("metraj", QStringLiteral("Keşif & Metraj"),
                                 {QStringLiteral("Poz"), QStringLiteral("Tanım"), QStringLiteral("Birim"),
                                  QStringLiteral("Miktar"), QStringLiteral("Birim Fiyat"), QStringLiteral("Toplam")});
    report.number_columns = {3, 4, 5};
    report.total_line = QStringLiteral("Genel Toplam: 1.234.567.890,12");
    write_report(state, report, QStringLiteral("metraj.pdf"));
}

// The export's goal: 100,000 bill items within 5 s.
void BM_bill_of_quantities_pdf_100k(benchmark::State &state)
{
    PdfReport report = report_of("metraj", QStringLiteral("Keşif & Metraj"),
                                 {QStringLiteral("Poz"), QStringLiteral("Tanım"), QStringLiteral("Birim"),
                                  QStringLiteral("Miktar"), QStringLiteral("Birim Fiyat"), QStringLiteral("Toplam")},
                                 100000);
    report.number_columns = {3, 4, 5};
    report.total_line = QStringLiteral("Genel Toplam: 1.234.567.890,12");
    write_report(state, report, QStringLiteral("metraj_100k.pdf"));
}

void BM_projects_pdf(benchmark::State &state)
{
    const PdfReport report = report_of(
        "projects", QStringLiteral("Projeler"),
        {QStringLiteral("Proje Adı"), QStringLiteral("İşveren"), QStringLiteral("Şantiye Şefi"),
         QStringLiteral("Konum"), QStringLiteral("Başlangıç"), QStringLiteral("Bitiş"), QStringLiteral("İlerleme %")});
    write_report(state, report, QStringLiteral("projeler.pdf"));
}

} // namespace

// CPU is the whole process's, worker threads included.
BENCHMARK(BM_bill_of_quantities_pdf)->Unit(benchmark::kMillisecond)->Iterations(3)->MeasureProcessCPUTime();
BENCHMARK(BM_projects_pdf)->Unit(benchmark::kMillisecond)->Iterations(3)->MeasureProcessCPUTime();
BENCHMARK(BM_bill_of_quantities_pdf_100k)->Unit(benchmark::kMillisecond)->Iterations(1)->MeasureProcessCPUTime();

BENCHMARK_MAIN();
