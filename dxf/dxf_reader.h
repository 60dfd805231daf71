#pragma once

#include "dxf/layer_totals.h"

#include <QString>

#include <cstddef>
#include <functional>
#include <string_view>

// The DXF take-off: the layer totals of the LINE, LWPOLYLINE and INSERT
// entities of a drawing. The reader is laid out in dxf/ by concept: the
// block source (block_source.h: the file, the buffer, the change check), the
// line scanner (line_scanner.h), the pair interpreter (pair_interpreter.h:
// the entity rules) with its sinks (take_off_sink.h), and the parallel
// driver with its merge (parallel_take_off.h).

// How the bytes go through the reader; the defaults suit any drawing.
struct TakeOffOptions {
    // The size of the read buffer (all threads together); 0 for the default.
    std::size_t buffer_bytes = 0;
    // How many pieces a buffer's text is cut into, each measured on a thread
    // of its own; 0 for as many as the processors the process may use, and
    // fewer for a small text.
    std::size_t pieces = 0;
    // Runs after every read of the file; for tests that change it meanwhile.
    std::function<void()> after_read;
};

// Reads the DXF file at `path` and totals its LINE, LWPOLYLINE and INSERT
// entities per layer. Throws FileError when the file can't be opened or
// read, or changes while it is read; nothing in the content is an error.
LayerTotals dxf_read(const QString &path, const TakeOffOptions &options = {});

// The same take-off over the bytes of a drawing held in memory, read in
// place. A large drawing is measured in pieces on several threads, with the
// same result as of one pass.
LayerTotals dxf_measure(std::string_view bytes);

// The take-off of bytes held in memory copied through the read buffer as a
// file would be; for tests of the buffering and the pieces.
LayerTotals dxf_measure(std::string_view bytes, const TakeOffOptions &options);
