/*
 * Cuts a text at line ends and guesses from a piece's first lines whether it opens mid-pair, so
 * pieces can be measured independently.
 */
#include "dxf/parallel_take_off.h"

#include "core/ascii.h"

#include <algorithm>

#if defined(__GLIBC__)
#include <malloc.h>
#endif

namespace dxf {

void give_back_free_memory()
{
#if defined(__GLIBC__)
    malloc_trim(0);
#endif
}

bool guess_starts_with_value(std::string_view piece)
{
    // The first lines, split at every break as the reader splits them; a
    // guess needs no more.
    constexpr int lines_looked_at = 32;
    const auto *p = reinterpret_cast<const Byte *>(piece.data());
    const Byte *const end = p + piece.size();
    std::string scratch;
    for (int line = 0; line < lines_looked_at && p < end; ++line) {
        const CursorStep step = read_line_slowly(p, end);
        if (!step.found)
            break;
        if (!whole_number(line_text(step.line, scratch)).has_value())
            return line % 2 == 0;
        p = step.begin;
    }
    // Numbers alone settle nothing; a wrong guess costs a second measuring at the merge.
    return false;
}

std::vector<std::size_t> piece_starts(std::string_view text, std::size_t pieces)
{
    std::vector<std::size_t> starts = {0};
    for (std::size_t i = 1; i < pieces; ++i) {
        // Keeps starts strictly rising after a long line: with 100 bytes, 4 pieces and a first cut
        // at 60, the next search begins at 61, not 50.
        const std::size_t cut = first_cut_from(text, std::max(text.size() / pieces * i, starts.back() + 1));
        if (cut >= text.size())
            break;
        starts.push_back(cut);
    }
    return starts;
}

} // namespace dxf
