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
    // Runs after every read of the file; for tests that change it meanwhile.
    std::function<void()> after_read;
};
