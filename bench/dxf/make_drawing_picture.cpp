// make_drawing_picture SIZE OUTPUT.png [WIDTHxHEIGHT]: the picture of the
// geometry generate_geometry() makes for a drawing of SIZE bytes (such as
// 20M), with its legend, to look at.

#include "drawing_generator.h"
#include "geometry_generator.h"
#include "core/file_error.h"
#include "dxf/drawing/drawing_picture.h"

#include <QGuiApplication>
#include <QRegularExpression>

#include <cstdio>
#include <cstdlib>
#include <string>

int main(int argc, char **argv)
{
    if (argc < 3) {
        std::fprintf(stderr, "usage: make_drawing_picture SIZE OUTPUT.png [WIDTHxHEIGHT]\n");
        return 2;
    }
    qputenv("QT_QPA_PLATFORM", "offscreen");
    QGuiApplication application(argc, argv);
    std::size_t bytes = 0;
    if (!parse_size(argv[1], bytes))
        return 2;
    QSize size = DEFAULT_PICTURE_SIZE;
    if (argc > 3) {
        const QRegularExpressionMatch match =
            QRegularExpression(QStringLiteral("^(\\d+)x(\\d+)$")).match(QString::fromLocal8Bit(argv[3]));
        if (!match.hasMatch())
            return 2;
        size = QSize(match.captured(1).toInt(), match.captured(2).toInt());
    }
    try {
        write_drawing_png(QString::fromLocal8Bit(argv[2]), generate_geometry(bytes, DRAWING_SEED), size);
    } catch (const FileError &error) {
        std::fprintf(stderr, "%s: %s\n", qPrintable(error.path()), qPrintable(error.reason()));
        return 1;
    }
    return 0;
}
