#pragma once

#include <QString>

// The program's font, DejaVu Sans (regular and bold), built into the
// program. The style sheet asks for "Segoe UI" and then "Arial"; where the
// system has neither (Linux, a bare Windows installation under Wine), the
// built-in font stands in for both instead of whatever the system would
// pick, which under Wine is a serif face. The same face on every platform
// gives the same text widths, and so the same layout of the sidebar.
inline constexpr const char PROGRAM_FONT_FAMILY[] = "DejaVu Sans";

// Loads the built-in faces into the application's font database and names
// them as the stand-in for the style sheet's families and as the
// application's default family. Call once, after the QApplication exists.
// False when a face could not be loaded (the program then goes on with the
// system's fonts).
bool install_program_font();
