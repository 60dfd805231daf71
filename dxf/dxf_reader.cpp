#include "dxf/dxf_reader.h"

#include "core/file_error.h"
#include "dxf/block_source.h"
#include "dxf/parallel_take_off.h"
#include "dxf/take_off_sink.h"

#include <algorithm>
#include <new>

namespace {

using namespace dxf;

LayerTotals take_off(ByteReader &reader, const TakeOffOptions &options)
{
    return dxf::take_off<TakeOffSink>(reader, options).take_totals();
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
    return take_off_in_place<TakeOffSink>(bytes).take_totals();
}

LayerTotals dxf_measure(std::string_view bytes, const TakeOffOptions &options)
{
    const std::unique_ptr<ByteReader> reader = memory_reader(bytes);
    return take_off(*reader, options);
}
