// gen_data_document OUT.json [RECORDS_PER_REGISTER [SEED]]
// Writes a generated data document in the data file's layout, with the
// platform's line end.
#include "bench/core/data_document_generator.h"

#include "core/file_error.h"
#include "core/files.h"
#include "core/line_end.h"

#include <QByteArray>
#include <QString>

#include <cstdio>
#include <cstdlib>
#include <string>

// The exit status is 2 for a wrong number of arguments, 1 when the file cannot be written and 0 on
// success.
int main(int argc, char **argv)
{
    if (argc < 2 || argc > 4) {
        std::fprintf(stderr, "usage: %s OUT.json [RECORDS_PER_REGISTER [SEED]]\n", argv[0]);
        return 2;
    }
    const std::size_t records = argc > 2 ? std::strtoull(argv[2], nullptr, 10) : default_records_per_register;
    const std::uint64_t seed = argc > 3 ? std::strtoull(argv[3], nullptr, 10) : default_generator_seed;

    // The whole text is built in memory before the output path is touched, and only the write that
    // follows can end in a reported FileError.
    const std::string text = write_json(generate_data_document(seed, records), line_end());
    try {
        write_file_atomically(QString::fromLocal8Bit(argv[1]),
                              QByteArray(text.data(), static_cast<qsizetype>(text.size())));
    } catch (const FileError &error) {
        std::fprintf(stderr, "%s: %s\n", qPrintable(error.path()), qPrintable(error.reason()));
        return 1;
    }
    // Four of the five collections are filled, so the default of 25000 records in each is reported
    // as 100000.
    std::printf("%s: %zu bytes, %zu records\n", argv[1], text.size(), 4 * records);
    return 0;
}
