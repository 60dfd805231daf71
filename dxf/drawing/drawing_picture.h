#pragma once

#include <QImage>
#include <QSize>
#include <QString>

class DrawingGeometry;

// The picture size the command line uses when it is given none.
inline constexpr QSize DEFAULT_PICTURE_SIZE(1600, 1000);

// The whole drawing fitted into `size` pixels, with a legend of the
// layers' names and colours, in ascending order of name, to its right: the
// picture is wider than `size` by the legend (and higher, should the
// legend's first line not fit), so that the legend never covers the
// drawing. For saving and for the first page of a report. Needs a
// QGuiApplication for the legend's font. Throws std::bad_alloc when the
// picture doesn't fit in memory.
QImage drawing_picture(const DrawingGeometry &geometry, QSize size = DEFAULT_PICTURE_SIZE);

// Writes drawing_picture() to `path` as a PNG file, atomically. Throws
// FileError when it can't be written.
void write_drawing_png(const QString &path, const DrawingGeometry &geometry, QSize size = DEFAULT_PICTURE_SIZE);
