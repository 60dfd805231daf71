#include "dxf/dxf_reader.h"

#include "core/file_error.h"
#include "dxf/block_source.h"
#include "dxf/parallel_take_off.h"
#include "dxf/take_off_sink.h"

#include <QThread>

#include <algorithm>
#include <new>

namespace {

using namespace dxf;

// A buffer's text is shared out among the threads in pieces of this size,
// which fill the buffer; smaller texts give fewer pieces.
constexpr std::size_t PIECE_BYTES = std::size_t{2} << 20;
// Held in memory, a text pays for its threads from a few megabytes on.
constexpr std::size_t MEMORY_PIECE_BYTES = std::size_t{8} << 20;
constexpr std::size_t MOST_PIECES = 16;

// The processors this process may run on, not all that the machine has.
std::size_t processors()
{
    return std::clamp<std::size_t>(static_cast<std::size_t>(std::max(1, QThread::idealThreadCount())), 1, MOST_PIECES);
}

LayerTotals take_off(ByteReader &reader, const TakeOffOptions &options)
{
    const std::size_t pieces = options.pieces > 0 ? options.pieces : processors();
    ThreadTeam team(std::min(pieces, processors()));
    const std::size_t capacity = options.buffer_bytes > 0 ? options.buffer_bytes : pieces * PIECE_BYTES;
    BlockSource source(reader, capacity, team);
    const std::size_t piece_bytes = options.pieces > 0 ? 1 : PIECE_BYTES / 2;
    ParallelTakeOff<TakeOffSink, BlockSource> take_off(team, pieces, piece_bytes);
    return take_off.run(source).take_totals();
}

} // namespace

LayerTotals dxf_read(const QString &path, const TakeOffOptions &options)
{
    try {
        const std::unique_ptr<ByteReader> reader = file_reader(path, options.after_read);
        return take_off(*reader, options);
    } catch (const std::bad_alloc &) {
        throw FileError(path, QStringLiteral("Dosyayı okumaya yetecek bellek yok."));
    }
}

LayerTotals dxf_measure(std::string_view bytes)
{
    const std::size_t pieces = std::min(processors(), bytes.size() / MEMORY_PIECE_BYTES);
    ThreadTeam team(pieces);
    WholeBytes source(bytes);
    ParallelTakeOff<TakeOffSink, WholeBytes> take_off(team, pieces, MEMORY_PIECE_BYTES);
    return take_off.run(source).take_totals();
}

LayerTotals dxf_measure(std::string_view bytes, const TakeOffOptions &options)
{
    const std::unique_ptr<ByteReader> reader = memory_reader(bytes);
    return take_off(*reader, options);
}
