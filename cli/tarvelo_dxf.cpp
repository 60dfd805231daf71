// tarvelo-dxf: prints the layer records that the DXF import page would store
// for a drawing, as a JSON list on standard output, and on request writes
// the drawing's picture as the page shows it.

#include "core/file_error.h"
#include "core/line_end.h"
#include "dxf/drawing/drawing_picture.h"
#include "dxf/drawing/preview_sink.h"
#include "dxf/dxf_reader.h"
#include "dxf/layer_records.h"
#include "dxf/long_names.h"

#include <QFile>
#include <QGuiApplication>
#include <QRegularExpression>
#include <QSize>
#include <QString>
#include <QStringList>

#include <cstdio>
#include <new>
#include <optional>
#include <string>
#include <string_view>

#ifdef _WIN32
#include <fcntl.h>
#include <io.h>
#include <windows.h>
#include <shellapi.h>
#endif

namespace {

enum ExitStatus { Success = 0, Unreadable = 1, UsageError = 2 };

constexpr std::string_view USAGE =
    "Kullanım: tarvelo-dxf [--raw] [--png RESİM.png [--size GENİŞLİKxYÜKSEKLİK]] DOSYA.dxf";

// The largest side of a picture: beyond it a picture takes gigabytes.
constexpr int LARGEST_SIDE = 16384;

constexpr std::string_view HELP = "\n\n"
                                  "DXF çiziminin katman metrajını JSON listesi olarak standart çıktıya yazar:\n"
                                  "her katman için toplam uzunluk, kapalı alan ve blok adedi. Liste, Tarvelo'nun\n"
                                  "DXF sayfasının aynı dosyadan kaydedeceği kayıtların aynısıdır, aynı sırada\n"
                                  "(katman adına göre artan).\n"
                                  "\n"
                                  "Seçenekler:\n"
                                  "  --raw               toplamları iki ondalığa yuvarlamadan yazar; ölçülmeyen\n"
                                  "                      ya da kiriş olarak ölçülen eğrileri olan katmanların\n"
                                  "                      kayıtlarına \"Ölçülmeyen Eğri\" alanını ekler\n"
                                  "  --png RESİM.png     ayrıca çizimin resmini PNG olarak yazar: DXF sayfasının\n"
                                  "                      gösterdiği çizim, bütünü sığdırılmış, sağında\n"
                                  "                      katman adları ve renkleriyle\n"
                                  "  --size GxY          çizimin piksel boyutu (varsayılan 1600x1000, en çok\n"
                                  "                      16384x16384; resim, sağındaki katman listesi kadar\n"
                                  "                      geniştir); yalnızca --png ile\n"
                                  "  --help              bu yardımı gösterir\n"
                                  "  --                  ardından gelenleri seçenek saymaz (adı - ile başlayan\n"
                                  "                      dosyalar için)\n"
                                  "\n"
                                  "Çıkış durumu: 0 başarılı, 1 dosya okunamadı ya da resim yazılamadı, 2 kullanım\n"
                                  "hatası.\n";

struct Options {
    bool raw = false;
    bool help = false;
    std::optional<QString> png;
    QSize size = DEFAULT_PICTURE_SIZE;
    bool size_given = false;
    QStringList files;
    QString problem; // the first usage error
};

QStringList program_arguments(int argc, char **argv)
{
    QStringList arguments;
#ifdef _WIN32
    // The narrow arguments lose every character outside the code page.
    (void)argc;
    (void)argv;
    int count = 0;
    if (wchar_t **wide = CommandLineToArgvW(GetCommandLineW(), &count)) {
        for (int i = 1; i < count; ++i)
            arguments.append(QString::fromWCharArray(wide[i]));
        LocalFree(wide);
    }
#else
    for (int i = 1; i < argc; ++i)
        arguments.append(QFile::decodeName(argv[i]));
#endif
    return arguments;
}

// WIDTHxHEIGHT in pixels, each side from 1 to LARGEST_SIDE.
std::optional<QSize> picture_size(const QString &text)
{
    static const QRegularExpression form(QStringLiteral("^([0-9]{1,5})x([0-9]{1,5})$"));
    const QRegularExpressionMatch match = form.match(text);
    if (!match.hasMatch())
        return std::nullopt;
    const int width = match.captured(1).toInt();
    const int height = match.captured(2).toInt();
    if (width < 1 || height < 1 || width > LARGEST_SIDE || height > LARGEST_SIDE)
        return std::nullopt;
    return QSize(width, height);
}

Options parse_options(const QStringList &arguments)
{
    Options options;
    const auto fail = [&options](const QString &problem) {
        if (options.problem.isEmpty())
            options.problem = problem;
    };
    bool options_ended = false;
    for (qsizetype i = 0; i < arguments.size(); ++i) {
        const QString &argument = arguments[i];
        // The value of an option: after "=" or the next argument.
        const auto value_of = [&](QLatin1String name) -> std::optional<QString> {
            if (argument.size() > name.size())
                return argument.mid(name.size() + 1);
            if (i + 1 < arguments.size())
                return arguments[++i];
            fail(QStringLiteral("%1 bir değer ister").arg(name));
            return std::nullopt;
        };
        const auto is_option = [&](QLatin1String name) {
            return argument == name || argument.startsWith(name + QLatin1Char('='));
        };
        if (options_ended || argument == QLatin1String("-") || !argument.startsWith(QLatin1Char('-'))) {
            options.files.append(argument);
        } else if (argument == QLatin1String("--")) {
            options_ended = true;
        } else if (argument == QLatin1String("--raw")) {
            options.raw = true;
        } else if (argument == QLatin1String("--help") || argument == QLatin1String("-h")) {
            options.help = true;
        } else if (is_option(QLatin1String("--png"))) {
            options.png = value_of(QLatin1String("--png"));
            if (options.png && options.png->isEmpty())
                fail(QStringLiteral("--png bir dosya adı ister"));
        } else if (is_option(QLatin1String("--size"))) {
            options.size_given = true;
            if (const std::optional<QString> text = value_of(QLatin1String("--size"))) {
                if (const std::optional<QSize> size = picture_size(*text))
                    options.size = *size;
                else
                    fail(QStringLiteral("geçersiz resim boyutu: %1 (GENİŞLİKxYÜKSEKLİK, 1 ile %2 arası)")
                             .arg(*text)
                             .arg(LARGEST_SIDE));
            }
        } else {
            fail(QStringLiteral("bilinmeyen seçenek: %1").arg(argument));
        }
    }
    if (options.size_given && !options.png)
        fail(QStringLiteral("--size yalnızca --png ile kullanılır"));
    return options;
}

bool write_all(std::FILE *stream, std::string_view text)
{
    return std::fwrite(text.data(), 1, text.size(), stream) == text.size() && std::fflush(stream) == 0;
}

void write_line(std::FILE *stream, const QString &line)
{
    QByteArray bytes = line.toUtf8();
    bytes.replace('\n', ' ');
    bytes.append('\n');
    write_all(stream, std::string_view(bytes.constData(), static_cast<std::size_t>(bytes.size())));
}

int usage_error(const QString &problem)
{
    write_line(stderr, QStringLiteral("tarvelo-dxf: %1").arg(problem));
    write_line(stderr, QString::fromUtf8(USAGE.data(), static_cast<qsizetype>(USAGE.size())));
    return UsageError;
}

void report_file_error(const FileError &error)
{
    write_line(stderr, QStringLiteral("tarvelo-dxf: %1: %2").arg(error.path(), error.reason()));
}

// Qt's warnings (about a missing runtime folder, say) tell nothing about
// the drawing: standard error keeps to the program's own lines and Qt's
// errors.
void qt_errors_only(QtMsgType type, const QMessageLogContext &, const QString &message)
{
    if (type == QtCriticalMsg || type == QtFatalMsg)
        write_line(stderr, QStringLiteral("tarvelo-dxf: %1").arg(message));
}

// The picture of --png; false, with the reason on standard error, when it
// can't be made or written.
bool write_picture(const Options &options, const DrawingGeometry &geometry)
{
    try {
        write_drawing_png(*options.png, geometry, options.size);
        return true;
    } catch (const FileError &error) {
        report_file_error(error);
    } catch (const std::bad_alloc &) {
        write_line(stderr, QStringLiteral("tarvelo-dxf: %1: resme yetecek bellek yok").arg(*options.png));
    }
    return false;
}

// The records as JSON, written as they are made, in pieces of some hundred
// kilobytes; false when standard output refuses them. The raw totals come
// with the curves the take-off left out or measured as chords.
bool write_records(const LayerTotals &totals, Rounding rounding)
{
    std::string pending;
    bool written = true;
    const auto flush = [&] {
        written = written && std::fwrite(pending.data(), 1, pending.size(), stdout) == pending.size();
        pending.clear();
    };
    constexpr std::size_t batch = std::size_t{256} << 10;
    const auto out = [&](std::string_view piece) {
        if (piece.size() >= batch) {
            // A large piece goes as it is, not copied into the batch.
            flush();
            written = written && std::fwrite(piece.data(), 1, piece.size(), stdout) == piece.size();
            return;
        }
        pending += piece;
        if (pending.size() >= batch)
            flush();
    };
    if (rounding == Rounding::None)
        write_layer_records_with_curves(totals, rounding, line_end(), out);
    else
        write_layer_records(totals, rounding, line_end(), out);
    pending += line_end();
    flush();
    return written && std::fflush(stdout) == 0;
}

// The records as JSON; with a picture asked for, the drawing is read once
// for both and the picture written first.
int take_off(const Options &options)
{
    const QString &path = options.files.front();
    const Rounding rounding = options.raw ? Rounding::None : Rounding::TwoDecimals;
    LayerTotals totals;
    try {
        if (options.png) {
            DrawingTakeOff drawing = dxf_read_drawing(path);
            if (!write_picture(options, drawing.geometry))
                return Unreadable;
            totals = std::move(drawing.totals);
        } else {
            // A layer name of many megabytes is read again from the file
            // as its record is written, rather than held.
            TakeOffOptions reading;
            reading.longest_held_name = dxf::LONGEST_HELD_NAME;
            totals = dxf_read(path, reading);
        }
    } catch (const FileError &error) {
        report_file_error(error);
        return Unreadable;
    }
    try {
        if (!write_records(totals, rounding)) {
            write_line(stderr, QStringLiteral("tarvelo-dxf: standart çıktıya yazılamadı"));
            return Unreadable;
        }
        // The names read again are those the totals were taken with.
        if (totals.long_names())
            totals.long_names()->check_unchanged();
    } catch (const FileError &error) {
        report_file_error(error);
        return Unreadable;
    }
    return Success;
}

} // namespace

int main(int argc, char **argv)
{
#ifdef _WIN32
    // The line ends are written as given; text mode would add a CR to each.
    _setmode(_fileno(stdout), _O_BINARY);
#endif
    const Options options = parse_options(program_arguments(argc, argv));
    if (!options.problem.isEmpty())
        return usage_error(options.problem);
    if (options.help) {
        std::string help(USAGE);
        help += HELP;
        return write_all(stdout, help) ? Success : Unreadable;
    }
    if (options.files.isEmpty())
        return usage_error(QStringLiteral("DXF dosyası belirtilmedi"));
    if (options.files.size() > 1)
        return usage_error(QStringLiteral("yalnızca bir DXF dosyası verilebilir"));
    if (!options.png)
        return take_off(options);
        // The picture's legend needs fonts, so Qt Gui, and no display: the
        // offscreen platform. Windows' own platform, the one deployed beside
        // the programs, opens no window either. Qt is given none of the
        // arguments.
#ifndef _WIN32
    qputenv("QT_QPA_PLATFORM", "offscreen");
#endif
    qInstallMessageHandler(qt_errors_only);
    int qt_argc = 1;
    char *qt_argv[] = {argv[0], nullptr};
    const QGuiApplication application(qt_argc, qt_argv);
    return take_off(options);
}
