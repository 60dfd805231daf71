#include "dxf/parallel_take_off.h"

#include "core/ascii.h"

#include <QThread>

#include <algorithm>
#include <system_error>

namespace dxf {

ThreadTeam::ThreadTeam(std::size_t size)
{
    for (std::size_t i = 1; i < size; ++i) {
        try {
            threads_.emplace_back([this] { serve(); });
        } catch (const std::system_error &) {
            break; // no more threads to be had: the team works with fewer
        }
    }
}

ThreadTeam::~ThreadTeam()
{
    {
        const std::lock_guard lock(mutex_);
        stopping_ = true;
    }
    started_.notify_all();
    for (std::thread &thread : threads_)
        thread.join();
}

void ThreadTeam::run(std::size_t count, const std::function<void(std::size_t)> &work)
{
    if (count == 1 || threads_.empty()) {
        for (std::size_t i = 0; i < count; ++i)
            work(i);
        return;
    }
    {
        const std::lock_guard lock(mutex_);
        work_ = &work;
        count_ = count;
        next_ = 0;
        busy_ = threads_.size();
        failure_ = nullptr;
        ++round_;
    }
    started_.notify_all();
    take_work();
    std::unique_lock lock(mutex_);
    finished_.wait(lock, [this] { return busy_ == 0; });
    work_ = nullptr;
    if (failure_)
        std::rethrow_exception(std::exchange(failure_, nullptr));
}

void ThreadTeam::serve()
{
    std::uint64_t served = 0;
    for (;;) {
        {
            std::unique_lock lock(mutex_);
            started_.wait(lock, [&] { return stopping_ || round_ != served; });
            if (stopping_)
                return;
            served = round_;
        }
        take_work();
        {
            const std::lock_guard lock(mutex_);
            --busy_;
        }
        finished_.notify_one();
    }
}

void ThreadTeam::take_work()
{
    for (;;) {
        std::size_t index = 0;
        {
            const std::lock_guard lock(mutex_);
            if (next_ >= count_)
                return;
            index = next_++;
        }
        try {
            (*work_)(index);
        } catch (...) {
            const std::lock_guard lock(mutex_);
            if (!failure_)
                failure_ = std::current_exception();
        }
    }
}

std::size_t processors()
{
    return std::clamp<std::size_t>(static_cast<std::size_t>(std::max(1, QThread::idealThreadCount())), 1, MOST_PIECES);
}

namespace {

bool is_whole_number(std::string_view line)
{
    const std::string_view text = strip_blanks(line);
    const std::size_t digits = !text.empty() && (text.front() == '+' || text.front() == '-') ? 1 : 0;
    if (digits == text.size())
        return false;
    return std::all_of(text.begin() + static_cast<std::ptrdiff_t>(digits), text.end(), is_digit);
}

} // namespace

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
        if (!is_whole_number(text))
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
