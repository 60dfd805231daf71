// Timing of the data file's two directions on a document of 100,000
// records (about 20 MB): writing the text, the whole save through the
// program's own path (and the window's, with its check for an outside
// change), parsing the text and the whole load from the file. Beside them,
// the limits: the atomic replacement of the file with the text already
// written (the disk's part of a save, flushed as every save is), `cp` of
// the file with and without `sync`, reading it, and a SIMD parser's parse
// of the same bytes.
#include "bench/core/data_document_generator.h"

#include "core/daily_copies.h"
#include "core/data_file.h"
#include "core/files.h"
#include "core/identity.h"
#include "core/json.h"
#include "core/line_end.h"
#include "core/store.h"

#include <QDir>
#include <QFile>
#include <QProcess>
#include <QTemporaryDir>

#include <benchmark/benchmark.h>

#ifdef TARVELO_BENCH_SIMDJSON
#include <simdjson.h>
#endif

#include <cstdio>
#include <optional>
#include <string>

namespace {

const Json &document()
{
    static const Json generated = generate_data_document();
    return generated;
}

const std::string &document_text()
{
    static const std::string text = write_json(document(), line_end());
    return text;
}

void set_document_bytes(benchmark::State &state)
{
    state.SetBytesProcessed(static_cast<std::int64_t>(state.iterations())
                            * static_cast<std::int64_t>(document_text().size()));
}

void BM_write_json(benchmark::State &state)
{
    for (auto _ : state) {
        std::string text = write_json(document(), line_end());
        benchmark::DoNotOptimize(text.data());
    }
    set_document_bytes(state);
}

// save_data: the folder check, the text and the atomic replacement of the
// data file, as every change in the program does it.
void BM_save_data(benchmark::State &state)
{
    for (auto _ : state)
        save_data(document());
    set_document_bytes(state);
}

// The window's whole save: the check that no other program changed the file
// (size, time and, as they agree, the content's hash), the text, the atomic
// replacement and the new file's stamp.
void BM_data_file_save(benchmark::State &state)
{
    DataFile file(DATA_FILE, daily_copy_folder(DATA_DIR));
    file.load();
    for (auto _ : state)
        if (!file.save(document()).saved())
            state.SkipWithError("the data file was not saved");
    set_document_bytes(state);
}

// The hash that tells a changed file from the one last written.
void BM_content_hash(benchmark::State &state)
{
    for (auto _ : state)
        benchmark::DoNotOptimize(content_hash(document_text()));
    set_document_bytes(state);
}

// The parsed tree is freed outside the timed part: at start-up it lives on.
void BM_parse_json(benchmark::State &state)
{
    for (auto _ : state) {
        std::optional<Json> parsed = parse_json(document_text());
        benchmark::DoNotOptimize(parsed);
        state.PauseTiming();
        if (!parsed)
            state.SkipWithError("the generated document did not parse");
        parsed.reset();
        state.ResumeTiming();
    }
    set_document_bytes(state);
}

// The parse in a given number of stretches, one per thread.
void BM_parse_json_in_parts(benchmark::State &state)
{
    const auto parts = static_cast<std::size_t>(state.range(0));
    for (auto _ : state) {
        std::optional<Json> parsed = parse_json_in_parts(document_text(), parts);
        benchmark::DoNotOptimize(parsed);
        state.PauseTiming();
        if (!parsed)
            state.SkipWithError("the generated document did not parse in parts");
        parsed.reset();
        state.ResumeTiming();
    }
    set_document_bytes(state);
}

void BM_load_json(benchmark::State &state)
{
    const Json fallback = default_document();
    for (auto _ : state) {
        std::optional<Json> loaded = load_json(DATA_FILE, fallback);
        benchmark::DoNotOptimize(loaded);
        state.PauseTiming();
        if (loaded->size() != document().size() || *loaded == fallback)
            state.SkipWithError("the data file did not load");
        loaded.reset();
        state.ResumeTiming();
    }
    set_document_bytes(state);
}

// Reads the data file the way the window does at start-up.
void BM_load_document(benchmark::State &state)
{
    for (auto _ : state) {
        std::optional<LoadedDocument> loaded = load_document(DATA_FILE);
        benchmark::DoNotOptimize(loaded);
        state.PauseTiming();
        if (loaded->state != LoadedDocument::State::Loaded)
            state.SkipWithError("the data file did not load");
        loaded.reset();
        state.ResumeTiming();
    }
    set_document_bytes(state);
}

// The disk's part of a save: the text, already written, replaces a file
// atomically and is flushed to the disk.
void BM_replace_file(benchmark::State &state)
{
    const QString target = DATA_DIR + QStringLiteral("/replaced.json");
    const QByteArray bytes = QByteArray::fromRawData(document_text().data(), qsizetype(document_text().size()));
    for (auto _ : state)
        write_file_atomically(target, bytes);
    QFile::remove(target);
    set_document_bytes(state);
}

// `cp` of the data file (the page cache's copy; nothing is flushed), with
// the start of the program.
void BM_cp_file(benchmark::State &state)
{
    const QString copy = DATA_DIR + QStringLiteral("/copied.json");
    for (auto _ : state)
        if (QProcess::execute(QStringLiteral("cp"), {DATA_FILE, copy}) != 0)
            state.SkipWithError("cp failed");
    QFile::remove(copy);
    set_document_bytes(state);
}

// `cp` of the data file and `sync` of the copy: the same bytes put on the
// disk by the system's own tools, beside the save's replacement.
void BM_cp_and_sync_file(benchmark::State &state)
{
    const QString copy = DATA_DIR + QStringLiteral("/copied.json");
    for (auto _ : state)
        if (QProcess::execute(QStringLiteral("cp"), {DATA_FILE, copy}) != 0
            || QProcess::execute(QStringLiteral("sync"), {copy}) != 0)
            state.SkipWithError("cp or sync failed");
    QFile::remove(copy);
    set_document_bytes(state);
}

void BM_read_file(benchmark::State &state)
{
    for (auto _ : state) {
        QByteArray bytes = read_file(DATA_FILE);
        benchmark::DoNotOptimize(bytes.data());
    }
    set_document_bytes(state);
}

#ifdef TARVELO_BENCH_SIMDJSON
// simdjson's DOM parse of the same bytes, in a buffer padded once as it
// needs, the parser's memory kept from one run to the next.
void BM_simdjson_parse(benchmark::State &state)
{
    const simdjson::padded_string padded(document_text());
    simdjson::dom::parser parser;
    for (auto _ : state) {
        simdjson::dom::element root;
        if (parser.parse(padded).get(root) != simdjson::SUCCESS)
            state.SkipWithError("simdjson did not parse the document");
        benchmark::DoNotOptimize(root);
    }
    set_document_bytes(state);
}
#endif

void timed(benchmark::internal::Benchmark *benchmark)
{
    benchmark->Unit(benchmark::kMillisecond)->UseRealTime()->Repetitions(10)->ReportAggregatesOnly(true);
}

BENCHMARK(BM_write_json)->Apply(timed);
BENCHMARK(BM_save_data)->Apply(timed);
BENCHMARK(BM_data_file_save)->Apply(timed);
BENCHMARK(BM_content_hash)->Apply(timed);
BENCHMARK(BM_parse_json)->Apply(timed);
BENCHMARK(BM_parse_json_in_parts)->Apply(timed)->Arg(2)->Arg(4)->Arg(8)->Arg(16);
BENCHMARK(BM_load_json)->Apply(timed);
BENCHMARK(BM_load_document)->Apply(timed);
BENCHMARK(BM_replace_file)->Apply(timed);
BENCHMARK(BM_cp_file)->Apply(timed);
BENCHMARK(BM_cp_and_sync_file)->Apply(timed);
BENCHMARK(BM_read_file)->Apply(timed);
#ifdef TARVELO_BENCH_SIMDJSON
BENCHMARK(BM_simdjson_parse)->Apply(timed);
#endif

} // namespace

int main(int argc, char **argv)
{
    // The data folder lives in a scratch folder for the run.
    QTemporaryDir scratch;
    if (!scratch.isValid())
        return 1;
    qputenv("APPDATA", QDir::toNativeSeparators(scratch.path()).toLocal8Bit());
    init_data_paths();

    save_data(document());
    std::printf("document: %zu bytes, file %s\n", document_text().size(), qPrintable(DATA_FILE));

    benchmark::Initialize(&argc, argv);
    if (benchmark::ReportUnrecognizedArguments(argc, argv))
        return 1;
    benchmark::RunSpecifiedBenchmarks();
    benchmark::Shutdown();
    return 0;
}
