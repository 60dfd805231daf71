/*
 * Keeps one process-wide line end; a view from line_end must not be used after set_line_end
 * replaces the string.
 */
#include "core/line_end.h"

namespace {

std::string &current_line_end()
{
#ifdef _WIN32
    static std::string value = "\r\n";
#else
    static std::string value = "\n";
#endif
    return value;
}

} // namespace

std::string_view line_end() { return current_line_end(); }

void set_line_end(std::string_view value) { current_line_end() = std::string(value); }
