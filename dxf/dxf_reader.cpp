#include "dxf/dxf_reader.h"

#include "core/file_error.h"
#include "dxf/block_source.h"
#include "dxf/code_page.h"
#include "dxf/drawing/preview_sink.h"
#include "dxf/header_scan.h"
#include "dxf/long_names.h"
#include "dxf/parallel_take_off.h"
#include "dxf/take_off_sink.h"

#include <algorithm>
#include <cstdint>
#include <functional>
#include <memory>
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

// A take-off's sink, and the long names it kept in the file.
template <class Sink> struct TakenOff {
    Sink sink;
    std::shared_ptr<LongNames> long_names;
};

// The take-off of the reader's drawing, its names decoded as its header
// tells; long names kept in the file when the options ask for it, read
// again by a reader of their own that `open_again` makes.
template <class Sink>
TakenOff<Sink> take_off_of(ByteReader &reader, const TakeOffOptions &options, std::string_view head,
                           const std::function<std::unique_ptr<ByteReader>()> &open_again)
{
    const std::optional<NameDecoder> names = name_decoder_of(head, head.size() == reader.size());
    std::shared_ptr<LongNames> long_names;
    if (options.longest_held_name > 0 && (!names || names->decodes_byte_by_byte()))
        long_names = std::make_shared<LongNames>(open_again(), names, options.longest_held_name);
    Sink sink = take_off<Sink>(reader, options, names ? &*names : nullptr, long_names.get());
    return {std::move(sink), std::move(long_names)};
}

template <class Sink> TakenOff<Sink> read_file(const QString &path, const TakeOffOptions &options)
{
    try {
        const std::unique_ptr<ByteReader> reader = file_reader(path, options.after_read);
        // Read as text a binary DXF would give no entity: an empty take-off
        // that is none.
        const std::string head = head_of(*reader);
        if (std::string_view(head).starts_with(BINARY_DXF_SENTINEL))
            throw FileError(path, QStringLiteral("İkili (binary) DXF okunamıyor; çizimi ASCII DXF olarak kaydedin."));
        return take_off_of<Sink>(*reader, options, head, [&path] { return file_reader(path); });
    } catch (const std::bad_alloc &) {
        throw out_of_memory(path);
    } catch (const std::length_error &) {
        throw out_of_memory(path); // a vector past its largest size
    }
}

template <class Sink> TakenOff<Sink> read_bytes(std::string_view bytes, const TakeOffOptions &options)
{
    const std::unique_ptr<ByteReader> reader = memory_reader(bytes);
    return take_off_of<Sink>(*reader, options, bytes.substr(0, HEADER_SCAN_BYTES),
                             [bytes] { return memory_reader(bytes); });
}

LayerTotals totals_of(TakenOff<TakeOffSink> &&taken)
{
    LayerTotals totals = taken.sink.take_totals();
    totals.set_long_names(std::move(taken.long_names));
    return totals;
}

template <class Sink> Sink read_in_place(std::string_view bytes)
{
    const std::string_view head = bytes.substr(0, HEADER_SCAN_BYTES);
    const std::optional<NameDecoder> names = name_decoder_of(head, head.size() == bytes.size());
    return take_off_in_place<Sink>(bytes, names ? &*names : nullptr);
}

// The drawing's geometry and legend hold every name.
TakeOffOptions without_long_names(TakeOffOptions options)
{
    options.longest_held_name = 0;
    return options;
}

} // namespace

LayerTotals dxf_read(const QString &path, const TakeOffOptions &options)
{
    return totals_of(read_file<TakeOffSink>(path, options));
}

LayerTotals dxf_measure(std::string_view bytes) { return read_in_place<TakeOffSink>(bytes).take_totals(); }

LayerTotals dxf_measure_buffered(std::string_view bytes, const TakeOffOptions &options)
{
    return totals_of(read_bytes<TakeOffSink>(bytes, options));
}

DrawingTakeOff dxf_read_drawing(const QString &path, const TakeOffOptions &options)
{
    return read_file<PreviewSink>(path, without_long_names(options)).sink.take_result();
}

DrawingTakeOff dxf_measure_drawing(std::string_view bytes) { return read_in_place<PreviewSink>(bytes).take_result(); }

DrawingTakeOff dxf_measure_drawing_buffered(std::string_view bytes, const TakeOffOptions &options)
{
    return read_bytes<PreviewSink>(bytes, without_long_names(options)).sink.take_result();
}
