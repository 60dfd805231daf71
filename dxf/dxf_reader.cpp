#include "dxf/dxf_reader.h"

#include "core/file_error.h"
#include "dxf/block_source.h"
#include "dxf/drawing/preview_sink.h"
#include "dxf/parallel_take_off.h"
#include "dxf/take_off_sink.h"

#include <algorithm>
#include <new>
#include <stdexcept>
#include <string_view>

namespace {

using namespace dxf;

FileError out_of_memory(const QString &path)
{
    return FileError(path, QStringLiteral("Dosyayı okumaya yetecek bellek yok."));
}

// The sentinel a binary DXF file starts with.
constexpr std::string_view BINARY_DXF_SENTINEL{"AutoCAD Binary DXF\r\n\x1a\0", 22};

// Whether the reader's bytes are a binary DXF: read as text they would give
// no entity, so an empty take-off that isn't one.
bool is_binary_dxf(ByteReader &reader)
{
    if (reader.size() < BINARY_DXF_SENTINEL.size())
        return false;
    char start[BINARY_DXF_SENTINEL.size()];
    reader.read(0, 0, start, sizeof start);
    return std::string_view(start, sizeof start) == BINARY_DXF_SENTINEL;
}

template <class Sink>
Sink read_file(const QString &path, const TakeOffOptions &options)
{
    try {
        const std::unique_ptr<ByteReader> reader = file_reader(path, options.after_read);
        if (is_binary_dxf(*reader))
            throw FileError(path, QStringLiteral("İkili (binary) DXF okunamıyor; çizimi ASCII DXF olarak kaydedin."));
        return take_off<Sink>(*reader, options);
    } catch (const std::bad_alloc &) {
        throw out_of_memory(path);
    } catch (const std::length_error &) {
        throw out_of_memory(path); // a vector past its largest size
    }
}

template <class Sink>
Sink read_bytes(std::string_view bytes, const TakeOffOptions &options)
{
    const std::unique_ptr<ByteReader> reader = memory_reader(bytes);
    return take_off<Sink>(*reader, options);
}

} // namespace

LayerTotals dxf_read(const QString &path, const TakeOffOptions &options)
{
    return read_file<TakeOffSink>(path, options).take_totals();
}

LayerTotals dxf_measure(std::string_view bytes)
{
    return take_off_in_place<TakeOffSink>(bytes).take_totals();
}

LayerTotals dxf_measure_buffered(std::string_view bytes, const TakeOffOptions &options)
{
    return read_bytes<TakeOffSink>(bytes, options).take_totals();
}

DrawingTakeOff dxf_read_drawing(const QString &path, const TakeOffOptions &options)
{
    return read_file<PreviewSink>(path, options).take_result();
}

DrawingTakeOff dxf_measure_drawing(std::string_view bytes)
{
    return take_off_in_place<PreviewSink>(bytes).take_result();
}

DrawingTakeOff dxf_measure_drawing_buffered(std::string_view bytes, const TakeOffOptions &options)
{
    return read_bytes<PreviewSink>(bytes, options).take_result();
}
