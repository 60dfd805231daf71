#pragma once

#include "dxf/layer_totals.h"
#include "dxf/take_off_options.h"

#include <QString>

#include <string_view>

// The DXF take-off: the layer totals of the LINE, LWPOLYLINE and INSERT
// entities of a drawing. The reader is laid out in dxf/ by concept: the
// block source (block_source.h: the file, the buffer, the change check), the
// line scanner (line_scanner.h), the pair interpreter (pair_interpreter.h)
// following the take-off's rules (take_off_rules.h: which codes, which
// entities, what counts) and measures (entity_measures.h), with its code
// cache (code_cache.h) and its sinks (take_off_sink.h, name_cache.h), and
// the parallel driver with its merge (parallel_take_off.h). How the bytes go
// through it is set by TakeOffOptions (take_off_options.h).

// Reads the DXF file at `path` and totals its LINE, LWPOLYLINE and INSERT
// entities per layer, noting its curves and unit beside the totals
// (LayerTotals::notes()). Throws FileError when the file can't be opened or
// read, or changes while it is read, and for a binary DXF, which has no
// text to read; nothing else in the content is an error.
LayerTotals dxf_read(const QString &path, const TakeOffOptions &options = {});

// The same take-off over the bytes of a drawing held in memory, read in
// place. A large drawing is measured in pieces on several threads, with the
// same result as of one pass.
LayerTotals dxf_measure(std::string_view bytes);

// The take-off of bytes held in memory copied through the read buffer as a
// file would be; for tests of the buffering and the pieces.
LayerTotals dxf_measure_buffered(std::string_view bytes, const TakeOffOptions &options);
