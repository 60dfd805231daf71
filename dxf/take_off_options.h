#pragma once

#include <cstddef>
#include <functional>

// How the bytes go through the reader; the defaults suit any drawing.
struct TakeOffOptions {
    // The size of the read buffer (all threads together); 0 for the default.
    std::size_t buffer_bytes = 0;
    // How many pieces a buffer's text is cut into, each measured on a thread
    // of its own; 0 for as many as the processors the process may use, and
    // fewer for a small text.
    std::size_t pieces = 0;
    // 0: every layer name is held in memory. Otherwise a name longer than
    // this many bytes of UTF-8 is kept as its place in the file and read
    // again when it is written (dxf/long_names.h; LayerTotals::long_names()
    // tells the names' texts), so that a name of any length costs no
    // memory. Not for a drawing in a code page of more than one byte a
    // character, whose names are held as ever.
    std::size_t longest_held_name = 0;
    // Runs after every read of the file; for tests that change it meanwhile.
    std::function<void()> after_read;
};
