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
    // Lines split at line feeds, without a CR before them, as drawings have
    // them; a guess needs no more.
    constexpr int lines_looked_at = 32;
    for (int line = 0; line < lines_looked_at && !piece.empty(); ++line) {
        const std::size_t feed = piece.find('\n');
        std::string_view text = piece.substr(0, feed);
        if (!text.empty() && text.back() == '\r')
            text.remove_suffix(1);
        if (!whole_number(strip_blanks(text)).has_value())
            return line % 2 == 0;
        if (feed == std::string_view::npos)
            break;
        piece.remove_prefix(feed + 1);
    }
    return false;
}

std::vector<std::size_t> piece_starts(std::string_view text, std::size_t pieces)
{
    std::vector<std::size_t> starts = {0};
    for (std::size_t i = 1; i < pieces; ++i) {
        const std::size_t cut = first_cut_from(text, std::max(text.size() / pieces * i, starts.back() + 1));
        if (cut >= text.size())
            break;
        starts.push_back(cut);
    }
    return starts;
}

} // namespace dxf
