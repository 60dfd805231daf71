// Saves a growing data document in a loop until it is killed, the way the
// window does on every change: load the data file once, change the document
// in memory, save it whole. Reports on standard output, unbuffered:
//   loaded N    the data file held growing document N (0: none yet)
//   saving N    the save of growing document N begins
//   saved N     that save returned
// Exits 2 when the data file holds something that is no growing document,
// 3 when a save fails.

#include "core/file_error.h"
#include "core/identity.h"
#include "core/store.h"
#include "tests/reliability/growing_document.h"

#include <cstdio>

int main()
{
    std::setvbuf(stdout, nullptr, _IONBF, 0);
    init_data_paths();

    Json d = data();
    const long loaded = d == default_document() ? 0 : growing_document_count(d);
    std::printf("loaded %ld\n", loaded);
    if (loaded < 0)
        return 2;

    std::size_t count = static_cast<std::size_t>(loaded);
    try {
        for (;;) {
            count = next_growing_count(count);
            d = growing_document(count);
            std::printf("saving %zu\n", count);
            save_data(d);
            std::printf("saved %zu\n", count);
        }
    } catch (const FileError &error) {
        std::fprintf(stderr, "%s\n", error.what());
        return 3;
    }
}
