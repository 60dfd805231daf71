#pragma once

#include <string>
#include <string_view>

// The platform's line end: CR LF on Windows, LF elsewhere. The data file and
// the HTML report write their line breaks with it. Tests set it to check the
// other platform's output.
std::string_view line_end();
void set_line_end(std::string_view value);
