#pragma once

#include "dxf/block_source.h"
#include "dxf/dxf_reader.h"
#include "dxf/line_scanner.h"
#include "dxf/pair_interpreter.h"

#include <condition_variable>
#include <cstddef>
#include <cstdint>
#include <exception>
#include <functional>
#include <memory>
#include <mutex>
#include <optional>
#include <string>
#include <string_view>
#include <thread>
#include <vector>

// The parallel driver: takes the windows of a block source, cuts each into
// as many pieces as there are threads and measures the pieces at once, then
// merges their sinks into one in file order, so that the result is that of
// one pass.
//
// Pieces are cut where a line ends (line_scanner.h), so each is a whole
// number of lines. A piece's lines are counted first: the count of the
// lines before it tells whether it starts with a code or with the value of
// a pair begun before. Then each piece is measured on its own with a sink
// for a piece; what lies across its ends is kept aside: the pairs before
// its first code-0 pair, which belong to the entity open from before, and
// the entity still open at its end. The merge reads those with the sink of
// the text's start, in order.

namespace dxf {

// A few threads that run work together with the caller's.
class ThreadTeam {
public:
    // Starts size - 1 threads, fewer when no more can be had.
    explicit ThreadTeam(std::size_t size);
    ~ThreadTeam();
    ThreadTeam(const ThreadTeam &) = delete;
    ThreadTeam &operator=(const ThreadTeam &) = delete;

    // The threads, the caller's counted.
    std::size_t size() const { return threads_.size() + 1; }

    // Runs work(0) to work(count - 1) on the team and returns when all are
    // done; the first exception is passed on.
    void run(std::size_t count, const std::function<void(std::size_t)> &work);

private:
    void serve();
    void take_work();

    std::vector<std::thread> threads_;
    std::mutex mutex_;
    std::condition_variable started_;
    std::condition_variable finished_;
    std::uint64_t round_ = 0;
    bool stopping_ = false;
    const std::function<void(std::size_t)> *work_ = nullptr;
    std::size_t count_ = 0;
    std::size_t next_ = 0;
    std::size_t busy_ = 0;
    std::exception_ptr failure_;
};

// The starts of about `pieces` pieces of the text, from 0 on.
std::vector<std::size_t> piece_starts(std::string_view text, std::size_t pieces);

// How a piece of the text went, for the merge.
template <class Sink>
struct PieceResult {
    std::optional<std::string> first_value; // its first line, the value of a pair begun before
    std::optional<Code> dangling;     // a code line at its end without its value
    std::vector<KeptPair> kept;       // the pairs before its first code-0 pair
    bool prefix_ended = false;        // it holds a code-0 pair
    Sink sink = Sink::for_piece();    // the entities it holds whole
    EntityState open;                 // the entity still open at its end
};

template <class Sink>
void measure_piece(std::string_view piece, std::string_view readable, bool starts_with_value,
                   PieceResult<Sink> &result)
{
    PairInterpreter<Sink> reader(result.sink);
    reader.state.entity = Entity::Prefix;
    LineCursor lines = reader.cursor_over(piece, readable);
    if (starts_with_value) {
        Line first;
        std::string scratch;
        if (lines.next(first))
            result.first_value = line_text(first, scratch);
    }
    reader.read_lines(lines);
    if (reader.state.entity == Entity::Prefix)
        reader.state.entity = Entity::None;
    result.dangling = reader.pending_code;
    result.kept = std::move(reader.kept);
    result.prefix_ended = reader.prefix_ended;
    result.open = std::move(reader.state);
}

// The take-off of every window of a source (BlockSource or WholeBytes) into
// one sink. `pieces`: how many pieces a window is cut into at most; a piece
// gets at least `piece_bytes`.
template <class Sink, class Source>
class ParallelTakeOff {
public:
    ParallelTakeOff(ThreadTeam &team, std::size_t pieces, std::size_t piece_bytes)
        : team_(team), pieces_(pieces), piece_bytes_(piece_bytes), head_(sink_)
    {
    }

    Sink run(Source &source)
    {
        Window window = source.first();
        for (;;) {
            const std::size_t end = window.last ? window.text.size() : last_cut(window.text);
            if (end > 0)
                read(window.text.substr(0, end), window.readable);
            if (window.last)
                break;
            head_.keep_layer_name();
            window = source.next(end);
        }
        head_.finish_entity();
        source.finish();
        return std::move(sink_);
    }

private:
    void read(std::string_view text, std::string_view readable)
    {
        const std::size_t pieces = std::min(pieces_, text.size() / std::max<std::size_t>(piece_bytes_, 1));
        const std::vector<std::size_t> starts = piece_starts(text, pieces);
        if (starts.size() < 2) {
            head_.read_text(text, readable);
            return;
        }
        const std::size_t count = starts.size();
        std::vector<std::string_view> parts(count);
        for (std::size_t i = 0; i < count; ++i)
            parts[i] = text.substr(starts[i], (i + 1 < count ? starts[i + 1] : text.size()) - starts[i]);

        std::vector<std::uint64_t> lines(count);
        team_.run(count, [&](std::size_t i) { lines[i] = count_lines(parts[i]); });
        std::vector<bool> starts_with_value(count);
        std::uint64_t before = head_.pending_code ? 1 : 0;
        for (std::size_t i = 0; i < count; ++i) {
            starts_with_value[i] = before % 2 == 1;
            before += lines[i];
        }
        std::vector<PieceResult<Sink>> results(count);
        team_.run(count, [&](std::size_t i) { measure_piece(parts[i], readable, starts_with_value[i], results[i]); });
        for (std::size_t i = 0; i < count; ++i)
            merge(results[i], starts_with_value[i]);
    }

    void merge(PieceResult<Sink> &piece, bool starts_with_value)
    {
        // The pair whose code ends the text before and whose value opens this piece.
        if (starts_with_value && head_.pending_code && piece.first_value)
            head_.read_pair(*head_.pending_code, *piece.first_value);
        head_.pending_code.reset();
        for (const KeptPair &pair : piece.kept)
            head_.read_pair(pair.code, pair.value);
        if (piece.prefix_ended)
            head_.finish_entity();
        sink_.merge(std::move(piece.sink));
        if (piece.prefix_ended)
            head_.state = std::move(piece.open);
        head_.pending_code = piece.dangling;
    }

    ThreadTeam &team_;
    std::size_t pieces_;
    std::size_t piece_bytes_;
    Sink sink_;
    PairInterpreter<Sink> head_;
};

// The processors this process may run on (not all that the machine has),
// at most MOST_PIECES.
std::size_t processors();

inline constexpr std::size_t MOST_PIECES = 16;
// A buffer's text is shared out among the threads in pieces of this size,
// which fill the buffer; smaller texts give fewer pieces.
inline constexpr std::size_t PIECE_BYTES = std::size_t{2} << 20;
// Held in memory, a text pays for its threads from a few megabytes on.
inline constexpr std::size_t MEMORY_PIECE_BYTES = std::size_t{8} << 20;

// The take-off of the reader's bytes into a sink.
template <class Sink>
Sink take_off(ByteReader &reader, const TakeOffOptions &options)
{
    const std::size_t pieces = options.pieces > 0 ? options.pieces : processors();
    ThreadTeam team(std::min(pieces, processors()));
    const std::size_t capacity = options.buffer_bytes > 0 ? options.buffer_bytes : pieces * PIECE_BYTES;
    BlockSource source(reader, capacity, team);
    const std::size_t piece_bytes = options.pieces > 0 ? 1 : PIECE_BYTES / 2;
    return ParallelTakeOff<Sink, BlockSource>(team, pieces, piece_bytes).run(source);
}

// The take-off of bytes held in memory, read in place, into a sink.
template <class Sink>
Sink take_off_in_place(std::string_view bytes)
{
    const std::size_t pieces = std::min(processors(), bytes.size() / MEMORY_PIECE_BYTES);
    ThreadTeam team(pieces);
    WholeBytes source(bytes);
    return ParallelTakeOff<Sink, WholeBytes>(team, pieces, MEMORY_PIECE_BYTES).run(source);
}

} // namespace dxf
