// The drawing's picture: memory of the geometry, the first picture of a
// drawing the size of the 200 MB generated one, and redrawing while zooming
// and panning a 20 MB one; over geometry made directly (shaped like the
// generated drawings') and over the geometry the import keeps of the
// generated drawings themselves. And what the picture costs the import: the
// generated drawing read from its file with the picture's geometry and
// without, through the same entry points the page and tarvelo-dxf use.

#include "drawing_generator.h"
#include "geometry_generator.h"
#include "dxf/drawing/drawing_index.h"
#include "dxf/drawing/drawing_renderer.h"
#include "dxf/drawing/preview_sink.h"
#include "dxf/dxf_reader.h"
#include "dxf/thread_team.h"

#include <QDir>
#include <QFile>
#include <QGuiApplication>
#include <QPainter>
#include <QTemporaryDir>

#include <benchmark/benchmark.h>

#include <cmath>
#include <cstdio>
#include <cstdlib>
#include <map>
#include <memory>
#include <vector>

namespace {

const DrawingGeometry &geometry_of(std::size_t megabytes)
{
    static std::map<std::size_t, DrawingGeometry> made;
    auto found = made.find(megabytes);
    if (found == made.end())
        found = made.emplace(megabytes, generate_geometry(megabytes << 20, DRAWING_SEED)).first;
    return found->second;
}

// The generated drawing of that many megabytes, written once a run into a
// folder of its own (TARVELO_BENCH_DIR, else the temporary folder).
const QString &drawing_file(std::size_t megabytes)
{
    static const std::unique_ptr<QTemporaryDir> folder = [] {
        const QByteArray root = qgetenv("TARVELO_BENCH_DIR");
        return std::make_unique<QTemporaryDir>(
            root.isEmpty() ? QDir::tempPath() + QStringLiteral("/tarvelo-bench-XXXXXX")
                           : QString::fromLocal8Bit(root) + QStringLiteral("/tarvelo-bench-XXXXXX"));
    }();
    static std::map<std::size_t, QString> written;
    auto found = written.find(megabytes);
    if (found == written.end()) {
        const QString path = folder->filePath(QStringLiteral("%1M.dxf").arg(megabytes));
        QFile file(path);
        if (!file.open(QIODevice::WriteOnly)) {
            std::fprintf(stderr, "cannot write %s\n", qPrintable(path));
            std::exit(1);
        }
        generate_drawing(megabytes << 20, DRAWING_SEED, [&file](std::string_view piece) {
            file.write(piece.data(), static_cast<qint64>(piece.size()));
        });
        found = written.emplace(megabytes, path).first;
    }
    return found->second;
}

// The geometry the import keeps of the generated drawing.
const DrawingGeometry &read_geometry(std::size_t megabytes)
{
    static std::map<std::size_t, DrawingGeometry> read;
    auto found = read.find(megabytes);
    if (found == read.end())
        found = read.emplace(megabytes, dxf_read_drawing(drawing_file(megabytes)).geometry).first;
    return found->second;
}

void report_geometry(benchmark::State &state, const DrawingGeometry &geometry)
{
    const auto items = static_cast<double>(geometry.segment_count() + geometry.marker_count());
    state.counters["segments"] = static_cast<double>(geometry.segment_count());
    state.counters["markers"] = static_cast<double>(geometry.marker_count());
    state.counters["fills"] = static_cast<double>(geometry.closed_polyline_count());
    state.counters["bytes_per_item"] = static_cast<double>(geometry.primitive_bytes()) / items;
}

// Filling the geometry as a reader would, primitive by primitive.
void BM_fill_geometry(benchmark::State &state)
{
    const auto megabytes = static_cast<std::size_t>(state.range(0));
    for (auto _ : state) {
        DrawingGeometry geometry = generate_geometry(megabytes << 20, DRAWING_SEED);
        benchmark::DoNotOptimize(geometry);
        state.PauseTiming();
        report_geometry(state, geometry);
        geometry = DrawingGeometry();
        state.ResumeTiming();
    }
}
BENCHMARK(BM_fill_geometry)->Arg(20)->Arg(200)->Unit(benchmark::kMillisecond)->Iterations(3);

// The first picture after a read: a new renderer, fitted, at the size the
// command line writes.
void first_picture(benchmark::State &state, const DrawingGeometry &geometry)
{
    const QSize size(1600, 1000);
    for (auto _ : state) {
        DrawingRenderer renderer;
        const QImage &picture = renderer.render(geometry, fitted_viewport(geometry.bounds(), size), size);
        benchmark::DoNotOptimize(picture.constBits());
    }
    report_geometry(state, geometry);
}

void BM_first_picture(benchmark::State &state)
{
    first_picture(state, geometry_of(static_cast<std::size_t>(state.range(0))));
}
BENCHMARK(BM_first_picture)->Arg(20)->Arg(200)->Unit(benchmark::kMillisecond)->MinTime(2.0);

// A walk through the drawing in a view of `size`: zooming in by steps of
// 1.2 down to 40 times, panning across, zooming out.
std::vector<DrawingViewport> zoom_and_pan_walk(const DrawingGeometry &geometry, QSize size)
{
    const DrawingViewport fitted = fitted_viewport(geometry.bounds(), size);
    std::vector<DrawingViewport> walk;
    DrawingViewport view = fitted;
    for (; view.scale < fitted.scale * 40; view.scale *= 1.2)
        walk.push_back(view);
    for (int step = 0; step < 40; ++step) {
        view.centre_x += 25 / view.scale;
        view.centre_y -= 10 / view.scale;
        walk.push_back(view);
    }
    for (; view.scale > fitted.scale; view.scale /= 1.2)
        walk.push_back(view);
    return walk;
}

// A frame of the view while it moves: the last exact picture, moved and
// scaled into a window-sized image, as DrawingView paints it.
void BM_moving_frame(benchmark::State &state)
{
    const DrawingGeometry &geometry = geometry_of(static_cast<std::size_t>(state.range(0)));
    const QSize size(1200, 800);
    const std::vector<DrawingViewport> walk = zoom_and_pan_walk(geometry, size);
    QImage window(size, QImage::Format_RGB32);
    DrawingRenderer renderer;
    {
        QPainter painter(&window);
        renderer.paint(painter, window.rect(), geometry, walk.front());
    }
    std::size_t frame = 0;
    for (auto _ : state) {
        QPainter painter(&window);
        renderer.paint_moved(painter, window.rect(), walk[frame++ % walk.size()]);
        painter.end();
        benchmark::DoNotOptimize(window.constBits());
    }
}
BENCHMARK(BM_moving_frame)->Arg(20)->Unit(benchmark::kMillisecond)->MinTime(1.0);

// An exact frame of zooming and panning: each iteration the next view of
// the walk.
void zoom_and_pan(benchmark::State &state, const DrawingGeometry &geometry)
{
    const QSize size(1200, 800);
    const std::vector<DrawingViewport> walk = zoom_and_pan_walk(geometry, size);
    DrawingRenderer renderer;
    std::size_t frame = 0;
    for (auto _ : state) {
        const QImage &picture = renderer.render(geometry, walk[frame++ % walk.size()], size);
        benchmark::DoNotOptimize(picture.constBits());
    }
    report_geometry(state, geometry);
}

// The geometry of a plan: the generated mix, each entity within 0.2% of
// the extent, as rooms, walls and doors are; with the index of where its
// primitives lie, as the import makes it, or without.
const DrawingGeometry &plan_geometry_of(std::size_t megabytes, bool indexed)
{
    static std::map<std::pair<std::size_t, bool>, DrawingGeometry> made;
    auto found = made.find({megabytes, indexed});
    if (found == made.end()) {
        found =
            made.emplace(std::pair(megabytes, indexed), generate_geometry(megabytes << 20, DRAWING_SEED, 0.002)).first;
        if (indexed) {
            dxf::ThreadTeam team(dxf::processors());
            found->second.make_index(team);
        }
    }
    return found->second;
}

// Range 1: 0 the generated geometry (every entity across the drawing), 1
// that of a plan with every primitive visited by every band, 2 the plan
// through the index.
const DrawingGeometry &geometry_for(const benchmark::State &state)
{
    const auto megabytes = static_cast<std::size_t>(state.range(0));
    return state.range(1) == 0 ? geometry_of(megabytes) : plan_geometry_of(megabytes, state.range(1) == 2);
}

// The three geometries of geometry_for() the size of the 200 MB drawing's.
void each_geometry(benchmark::internal::Benchmark *run)
{
    run->Args({200, 0})->Args({200, 1})->Args({200, 2});
    run->Unit(benchmark::kMillisecond)->MinTime(2.0)->UseRealTime();
}

void BM_zoom_and_pan(benchmark::State &state) { zoom_and_pan(state, geometry_for(state)); }
BENCHMARK(BM_zoom_and_pan)->Args({20, 0})->Apply(each_geometry);

// An exact frame deep inside the drawing: 100 times the fitted scale about
// points across it, the picture of a window showing a few rooms.
void BM_zoomed_in_frame(benchmark::State &state)
{
    const DrawingGeometry &geometry = geometry_for(state);
    const QSize size(1200, 800);
    const DrawingViewport fitted = fitted_viewport(geometry.bounds(), size);
    const DrawingBounds &bounds = geometry.bounds();
    DrawingRenderer renderer;
    std::size_t frame = 0;
    for (auto _ : state) {
        DrawingViewport view = fitted;
        view.scale *= 100;
        const double along = static_cast<double>(frame++ % 16) / 16;
        view.centre_x = bounds.min_x + bounds.width() * along;
        view.centre_y = bounds.min_y + bounds.height() * (1 - along);
        const QImage &picture = renderer.render(geometry, view, size);
        benchmark::DoNotOptimize(picture.constBits());
    }
    report_geometry(state, geometry);
}
BENCHMARK(BM_zoomed_in_frame)->Apply(each_geometry);

// Making the index of a plan's geometry the size of the 200 MB drawing's,
// on every thread (the import does it once, after the read).
void BM_make_index(benchmark::State &state)
{
    DrawingGeometry geometry = generate_geometry(static_cast<std::size_t>(state.range(0)) << 20, DRAWING_SEED, 0.002);
    dxf::ThreadTeam team(dxf::processors());
    for (auto _ : state) {
        geometry.make_index(team);
        benchmark::DoNotOptimize(geometry.index());
    }
    state.counters["index_bytes"] = static_cast<double>(geometry.index()->bytes());
    state.counters["primitive_bytes"] = static_cast<double>(geometry.primitive_bytes());
}
BENCHMARK(BM_make_index)->Arg(200)->Unit(benchmark::kMillisecond)->Iterations(3)->UseRealTime();

// The import of the generated drawing from its file (page cache warm):
// the take-off alone (range 1 = 0), as the page read before it showed the
// drawing, and with the picture's geometry (range 1 = 1). Compare the two
// with --benchmark_repetitions and --benchmark_enable_random_interleaving.
void BM_import(benchmark::State &state)
{
    const QString &path = drawing_file(static_cast<std::size_t>(state.range(0)));
    const bool with_view = state.range(1) != 0;
    for (auto _ : state) {
        if (with_view) {
            const DrawingTakeOff drawing = dxf_read_drawing(path);
            benchmark::DoNotOptimize(drawing.geometry.segment_count());
        } else {
            const LayerTotals totals = dxf_read(path);
            benchmark::DoNotOptimize(totals.size());
        }
    }
    state.SetBytesProcessed(static_cast<std::int64_t>(state.iterations())
                            * static_cast<std::int64_t>(QFile(path).size()));
}
BENCHMARK(BM_import)->Args({200, 0})->Args({200, 1})->Unit(benchmark::kMillisecond)->MinTime(3.0)->UseRealTime();

// The first picture of the import's geometry of the generated drawing, as
// the view or tarvelo-dxf draws it once the read is done.
void BM_first_picture_read(benchmark::State &state)
{
    first_picture(state, read_geometry(static_cast<std::size_t>(state.range(0))));
}
BENCHMARK(BM_first_picture_read)->Arg(20)->Arg(200)->Unit(benchmark::kMillisecond)->MinTime(2.0)->UseRealTime();

// Exact frames of zooming and panning the import's geometry of the
// generated drawing.
void BM_zoom_and_pan_read(benchmark::State &state)
{
    zoom_and_pan(state, read_geometry(static_cast<std::size_t>(state.range(0))));
}
BENCHMARK(BM_zoom_and_pan_read)->Arg(20)->Unit(benchmark::kMillisecond)->MinTime(2.0)->UseRealTime();

} // namespace

int main(int argc, char **argv)
{
    // QImage needs no display; the application object only sets Qt up.
    qputenv("QT_QPA_PLATFORM", "offscreen");
    QGuiApplication application(argc, argv);
    benchmark::Initialize(&argc, argv);
    benchmark::RunSpecifiedBenchmarks();
    benchmark::Shutdown();
    return 0;
}
