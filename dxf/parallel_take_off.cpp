#include "dxf/parallel_take_off.h"

#include <QThread>

#include <algorithm>

namespace dxf {

std::size_t processors()
{
    return std::clamp<std::size_t>(static_cast<std::size_t>(std::max(1, QThread::idealThreadCount())), 1, MOST_PIECES);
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
