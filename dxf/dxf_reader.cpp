#include "dxf/dxf_reader.h"

#include "core/file_error.h"
#include "dxf/block_source.h"
#include "dxf/code_page.h"
#include "dxf/drawing/preview_sink.h"
#include "dxf/header_scan.h"
#include "dxf/parallel_take_off.h"
#include "dxf/take_off_sink.h"

#include <algorithm>
#include <cstdint>
#include <optional>
#include <string>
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

// The first bytes of the reader's drawing, for the header scan.
std::string head_of(ByteReader &reader)
{
    std::string head(static_cast<std::size_t>(std::min<std::uint64_t>(reader.size(), HEADER_SCAN_BYTES)), '\0');
    if (!head.empty())
        reader.read(0, 0, head.data(), head.size());
    return head;
}

// The take-off of the reader's drawing, its names decoded as its header
// tells.
template <class Sink> Sink take_off_of(ByteReader &reader, const TakeOffOptions &options, std::string_view head)
{
    const std::optional<NameDecoder> names = name_decoder_of(head, head.size() == reader.size());
    return take_off<Sink>(reader, options, names ? &*names : nullptr);
}

template <class Sink> Sink read_file(const QString &path, const TakeOffOptions &options)
{
    try {
        const std::unique_ptr<ByteReader> reader = file_reader(path, options.after_read);
        // Read as text a binary DXF would give no entity: an empty take-off
        // that is none.
        const std::string head = head_of(*reader);
        if (std::string_view(head).starts_with(BINARY_DXF_SENTINEL))
            throw FileError(path, QStringLiteral("İkili (binary) DXF okunamıyor; çizimi ASCII DXF olarak kaydedin."));
        return take_off_of<Sink>(*reader, options, head);
    } catch (const std::bad_alloc &) {
        throw out_of_memory(path);
    } catch (const std::length_error &) {
        throw out_of_memory(path); // a vector past its largest size
    }
}

template <class Sink> Sink read_bytes(std::string_view bytes, const TakeOffOptions &options)
{
    const std::unique_ptr<ByteReader> reader = memory_reader(bytes);
    return take_off_of<Sink>(*reader, options, bytes.substr(0, HEADER_SCAN_BYTES));
}

template <class Sink> Sink read_in_place(std::string_view bytes)
{
    const std::string_view head = bytes.substr(0, HEADER_SCAN_BYTES);
    const std::optional<NameDecoder> names = name_decoder_of(head, head.size() == bytes.size());
    return take_off_in_place<Sink>(bytes, names ? &*names : nullptr);
}

} // namespace

LayerTotals dxf_read(const QString &path, const TakeOffOptions &options)
{
    return read_file<TakeOffSink>(path, options).take_totals();
}

LayerTotals dxf_measure(std::string_view bytes) { return read_in_place<TakeOffSink>(bytes).take_totals(); }

LayerTotals dxf_measure_buffered(std::string_view bytes, const TakeOffOptions &options)
{
    return read_bytes<TakeOffSink>(bytes, options).take_totals();
}

DrawingTakeOff dxf_read_drawing(const QString &path, const TakeOffOptions &options)
{
    return read_file<PreviewSink>(path, options).take_result();
}

DrawingTakeOff dxf_measure_drawing(std::string_view bytes) { return read_in_place<PreviewSink>(bytes).take_result(); }

DrawingTakeOff dxf_measure_drawing_buffered(std::string_view bytes, const TakeOffOptions &options)
{
    return read_bytes<PreviewSink>(bytes, options).take_result();
}
