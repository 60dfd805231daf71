// tarvelo-dxf: prints the layer records that the DXF import page would store
// for a drawing, as a JSON list on standard output.

#include "core/file_error.h"
#include "core/line_end.h"
#include "dxf/dxf_reader.h"
#include "dxf/layer_records.h"

#include <QFile>
#include <QString>
#include <QStringList>

#include <cstdio>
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

constexpr std::string_view USAGE = "Kullanım: tarvelo-dxf [--raw] DOSYA.dxf";

constexpr std::string_view HELP =
    "\n\n"
    "DXF çiziminin katman metrajını JSON listesi olarak standart çıktıya yazar:\n"
    "her katman için toplam uzunluk, kapalı alan ve blok adedi. Liste, Tarvelo'nun\n"
    "DXF sayfasının aynı dosyadan kaydedeceği kayıtların aynısıdır, aynı sırada\n"
    "(katman adına göre artan).\n"
    "\n"
    "Seçenekler:\n"
    "  --raw     toplamları iki ondalığa yuvarlamadan yazar\n"
    "  --help    bu yardımı gösterir\n"
    "  --        ardından gelenleri seçenek saymaz (adı - ile başlayan dosyalar için)\n"
    "\n"
    "Çıkış durumu: 0 başarılı, 1 dosya okunamadı, 2 kullanım hatası.\n";

struct Options {
    bool raw = false;
    bool help = false;
    QStringList files;
    QString unknown_option;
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

Options parse_options(const QStringList &arguments)
{
    Options options;
    bool options_ended = false;
    for (const QString &argument : arguments) {
        if (options_ended || argument == QLatin1String("-") || !argument.startsWith(QLatin1Char('-'))) {
            options.files.append(argument);
        } else if (argument == QLatin1String("--")) {
            options_ended = true;
        } else if (argument == QLatin1String("--raw")) {
            options.raw = true;
        } else if (argument == QLatin1String("--help") || argument == QLatin1String("-h")) {
            options.help = true;
        } else if (options.unknown_option.isEmpty()) {
            options.unknown_option = argument;
        }
    }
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

int take_off(const QString &path, Rounding rounding)
{
    LayerTotals totals;
    try {
        totals = dxf_read(path);
    } catch (const FileError &error) {
        write_line(stderr, QStringLiteral("tarvelo-dxf: %1: %2").arg(error.path(), error.reason()));
        return Unreadable;
    }
    // The records go out as they are written, in pieces of some hundred
    // kilobytes.
    std::string pending;
    bool written = true;
    const auto flush = [&] {
        written = written && std::fwrite(pending.data(), 1, pending.size(), stdout) == pending.size();
        pending.clear();
    };
    write_layer_records(totals, rounding, line_end(), [&](std::string_view piece) {
        pending += piece;
        if (pending.size() >= (std::size_t{256} << 10))
            flush();
    });
    pending += line_end();
    flush();
    if (!written || std::fflush(stdout) != 0) {
        write_line(stderr, QStringLiteral("tarvelo-dxf: standart çıktıya yazılamadı"));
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
    if (!options.unknown_option.isEmpty())
        return usage_error(QStringLiteral("bilinmeyen seçenek: %1").arg(options.unknown_option));
    if (options.help) {
        std::string help(USAGE);
        help += HELP;
        return write_all(stdout, help) ? Success : Unreadable;
    }
    if (options.files.isEmpty())
        return usage_error(QStringLiteral("DXF dosyası belirtilmedi"));
    if (options.files.size() > 1)
        return usage_error(QStringLiteral("yalnızca bir DXF dosyası verilebilir"));
    return take_off(options.files.front(), options.raw ? Rounding::None : Rounding::TwoDecimals);
}
