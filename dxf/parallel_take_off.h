#pragma once

#include "dxf/block_source.h"
#include "dxf/dxf_reader.h"
#include "dxf/line_scanner.h"
#include "dxf/pair_interpreter.h"
#include "dxf/thread_team.h"

#include <algorithm>
#include <condition_variable>
#include <cstring>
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

// Merges the pieces' results, in file order, into the sink of the text's
// start, whose interpreter reads what lies across the pieces' ends.
template <class Sink>
class PieceMerger {
public:
    PieceMerger() : head(sink) {}
    PieceMerger(const PieceMerger &) = delete;
    PieceMerger &operator=(const PieceMerger &) = delete;

    void merge(PieceResult<Sink> &piece, bool starts_with_value)
    {
        // The pair whose code ends the text before and whose value opens this piece.
        if (starts_with_value && head.pending_code && piece.first_value)
            head.read_pair(*head.pending_code, *piece.first_value);
        head.pending_code.reset();
        for (const KeptPair &pair : piece.kept)
            head.read_pair(pair.code, pair.value);
        if (piece.prefix_ended)
            head.finish_entity();
        sink.merge(std::move(piece.sink));
        if (piece.prefix_ended)
            head.state = std::move(piece.open);
        head.pending_code = piece.dangling;
    }

    // The pieces of a text of whole lines, measured at once on the team.
    void read_in_pieces(std::string_view text, std::string_view readable, const std::vector<std::size_t> &starts,
                        ThreadTeam &team)
    {
        const std::size_t count = starts.size();
        std::vector<std::string_view> parts(count);
        for (std::size_t i = 0; i < count; ++i)
            parts[i] = text.substr(starts[i], (i + 1 < count ? starts[i + 1] : text.size()) - starts[i]);
        std::vector<std::uint64_t> lines(count);
        team.run(count, [&](std::size_t i) { lines[i] = count_lines(parts[i]); });
        std::vector<bool> starts_with_value(count);
        std::uint64_t before = head.pending_code ? 1 : 0;
        for (std::size_t i = 0; i < count; ++i) {
            starts_with_value[i] = before % 2 == 1;
            before += lines[i];
        }
        std::vector<PieceResult<Sink>> results(count);
        team.run(count, [&](std::size_t i) { measure_piece(parts[i], readable, starts_with_value[i], results[i]); });
        for (std::size_t i = 0; i < count; ++i)
            merge(results[i], starts_with_value[i]);
    }

    // Every window of a source (BlockSource or WholeBytes), each text cut
    // into at most `pieces` pieces of at least `piece_bytes`.
    template <class Source>
    void read_windows(Source &source, ThreadTeam &team, std::size_t pieces, std::size_t piece_bytes)
    {
        Window window = source.first();
        for (;;) {
            const std::size_t end = window.last ? window.text.size() : last_cut(window.text);
            const std::string_view text = window.text.substr(0, end);
            const std::vector<std::size_t> starts =
                piece_starts(text, std::min(pieces, text.size() / std::max<std::size_t>(piece_bytes, 1)));
            if (starts.size() < 2)
                head.read_text(text, window.readable);
            else
                read_in_pieces(text, window.readable, starts, team);
            // The bytes go with the next window or with the source.
            head.keep_layer_name();
            if (window.last)
                break;
            window = source.next(end);
        }
    }

    Sink finish()
    {
        head.finish_entity();
        return std::move(sink);
    }

    Sink sink;
    PairInterpreter<Sink> head;
};

// The file read in pieces by several threads at once, each piece into a
// buffer of the thread's own, without waiting for the others but for the
// line counts of the pieces before it; the pieces are merged as they are
// measured, in file order, by whichever thread measured the next one to
// merge (one at a time), and a piece is begun only when it is among the next
// few to merge, so memory stays bounded by the threads, not the file.
//
// Piece k is the text from the first cut at or after k * piece_bytes to the
// first cut at or after (k + 1) * piece_bytes. Its thread reads a little past
// its end to find that cut; a line too long for that ends the parallel
// reading, and the rest of the file goes through one buffer.
template <class Sink>
class PipelinedTakeOff {
public:
    PipelinedTakeOff(ByteReader &reader, std::size_t threads, std::size_t piece_bytes)
        : reader_(reader), threads_(std::max<std::size_t>(threads, 1)),
          piece_bytes_(std::max<std::size_t>(piece_bytes, 1)),
          lookahead_(std::clamp<std::size_t>(piece_bytes_ / 4, 64, std::size_t{64} << 10)),
          pieces_((reader.size() + piece_bytes_ - 1) / piece_bytes_), slots_(pieces_)
    {
    }

    Sink run()
    {
        reader_.open_handles(threads_);
        {
            ThreadTeam team(threads_);
            team.run(team.size(), [&](std::size_t i) { work(i); });
        }
        if (failure_)
            std::rethrow_exception(failure_);
        merge_ready();
        // Short of the end only at a piece with a line too long.
        if (merged_ < pieces_)
            fallback_from_ = slots_[merged_].start;
        if (fallback_from_) {
            ThreadTeam alone(1);
            BlockSource source(reader_, 2 * piece_bytes_, alone, *fallback_from_);
            merger_.read_windows(source, alone, 1, 1);
        }
        reader_.check_unchanged();
        return merger_.finish();
    }

private:
    struct Slot {
        bool counted = false;
        bool measured = false;
        bool too_long = false; // no cut near its end: no result
        bool empty = false;    // no cut inside its range: no lines
        std::uint64_t lines = 0;
        std::uint64_t start = 0; // where its text begins in the file
        std::size_t held_bytes = 0; // of its result
        bool starts_with_value = false;
        std::unique_ptr<PieceResult<Sink>> result;
    };

    // A piece's text in a thread's buffer, with room to read around it.
    struct Buffer {
        static constexpr std::size_t PADDING = 64;
        std::vector<char> bytes;
        std::uint64_t base = 0; // file offset of bytes[PADDING]
        std::size_t filled = 0;

        // Reads [from, to) of the file, keeping what it holds of it.
        void load(ByteReader &reader, std::size_t handle, std::uint64_t from, std::uint64_t to)
        {
            const auto size = static_cast<std::size_t>(to - from);
            std::size_t have = 0;
            if (from == base && filled <= size)
                have = filled;
            if (bytes.size() < size + 2 * PADDING)
                bytes.resize(size + 2 * PADDING, '\0');
            reader.read(handle, from + have, bytes.data() + PADDING + have, size - have);
            std::memset(bytes.data() + PADDING + size, 0, PADDING);
            base = from;
            filled = size;
        }
        std::string_view text() const { return {bytes.data() + PADDING, filled}; }
        std::string_view readable() const { return {bytes.data(), filled + 2 * PADDING}; }
    };

    // The memory the results waiting for their merge may hold, beyond one
    // each for the threads.
    static constexpr std::size_t HELD_BYTES = std::size_t{8} << 20;

    // About the memory a piece's result holds, when its sink can tell.
    static std::size_t footprint(const PieceResult<Sink> &result)
    {
        if constexpr (requires { result.sink.footprint(); })
            return result.sink.footprint();
        return 0;
    }

    void work(std::size_t handle)
    {
        Buffer buffer;
        try {
            for (;;) {
                const std::optional<std::size_t> k = take_piece();
                if (!k)
                    return;
                measure(*k, handle, buffer);
                merge_ready();
            }
        } catch (...) {
            const std::lock_guard lock(mutex_);
            if (!failure_)
                failure_ = std::current_exception();
            stopping_ = true;
            changed_.notify_all();
        }
    }

    std::optional<std::size_t> take_piece()
    {
        std::unique_lock lock(mutex_);
        // A piece more may wait for its merge while the results waiting hold
        // little memory; a thread late with its piece then holds up no other.
        changed_.wait(lock, [&] {
            return stopping_ || next_ >= pieces_ || next_ < merged_ + threads_ + 1
                || (held_bytes_ < HELD_BYTES && next_ < merged_ + 8 * threads_);
        });
        if (stopping_ || next_ >= pieces_)
            return std::nullopt;
        return next_++;
    }

    void measure(std::size_t k, std::size_t handle, Buffer &buffer)
    {
        const std::uint64_t size = reader_.size();
        const std::uint64_t nominal = k * std::uint64_t{piece_bytes_};
        const std::uint64_t nominal_end = std::min(size, nominal + piece_bytes_);
        // From the byte before the piece's range, which decides a cut at its start.
        const std::uint64_t from = k == 0 ? 0 : nominal - 1;
        std::uint64_t to = std::min(size, nominal_end + 64);
        buffer.load(reader_, handle, from, to);
        std::size_t start = 0;
        if (k > 0) {
            start = first_cut_from(buffer.text().substr(0, static_cast<std::size_t>(nominal_end - from)), 1);
            if (start >= nominal_end - from) {
                publish_empty(k);
                return;
            }
        }
        std::size_t end = buffer.filled;
        if (nominal_end < size) {
            for (;;) {
                end = first_cut_from(buffer.text(), static_cast<std::size_t>(nominal_end - from));
                if (end < buffer.filled || to == size)
                    break;
                if (to - nominal_end >= lookahead_) {
                    publish_too_long(k, from + start);
                    return;
                }
                to = std::min(size, nominal_end + std::min<std::uint64_t>(2 * (to - nominal_end), lookahead_));
                buffer.load(reader_, handle, from, to);
            }
        }
        const std::string_view piece = buffer.text().substr(start, end - start);
        const bool starts_with_value = publish_count(k, count_lines(piece), from + start);
        auto result = std::make_unique<PieceResult<Sink>>();
        measure_piece(piece, buffer.readable(), starts_with_value, *result);
        // Its open entity's layer name is copied before the buffer is reused.
        if (result->open.entity != Entity::None && !result->open.layer_owned) {
            result->open.layer_copy.assign(result->open.layer);
            result->open.layer_owned = true;
        }
        const std::size_t held = footprint(*result);
        const std::lock_guard lock(mutex_);
        slots_[k].result = std::move(result);
        slots_[k].held_bytes = held;
        held_bytes_ += held;
        slots_[k].measured = true;
        changed_.notify_all();
    }

    void publish_empty(std::size_t k)
    {
        const std::lock_guard lock(mutex_);
        slots_[k].empty = slots_[k].counted = slots_[k].measured = true;
        advance_parities();
        changed_.notify_all();
    }

    void publish_too_long(std::size_t k, std::uint64_t start)
    {
        const std::lock_guard lock(mutex_);
        slots_[k].too_long = slots_[k].counted = slots_[k].measured = true;
        slots_[k].start = start;
        advance_parities();
        stopping_ = true; // the pieces after it are not needed
        changed_.notify_all();
    }

    // Publishes the piece's line count and waits for the counts before it:
    // whether the piece starts with a value. Pieces are counted in order of
    // taking, so the wait is short.
    bool publish_count(std::size_t k, std::uint64_t lines, std::uint64_t start)
    {
        std::unique_lock lock(mutex_);
        slots_[k].lines = lines;
        slots_[k].start = start;
        slots_[k].counted = true;
        advance_parities();
        changed_.notify_all();
        // Not on stopping_ alone: after a line too long, the pieces before
        // it are still merged and need their parities.
        changed_.wait(lock, [&] { return parity_known_ > k || failure_; });
        return slots_[k].starts_with_value;
    }

    // The parities of the counted pieces in a row from the start; under the
    // lock.
    void advance_parities()
    {
        while (parity_known_ < pieces_ && slots_[parity_known_].counted) {
            Slot &slot = slots_[parity_known_];
            slot.starts_with_value = odd_before_;
            odd_before_ = (odd_before_ ? 1 : 0) + slot.lines % 2 == 1;
            ++parity_known_;
        }
    }

    // Merges the measured pieces next in file order, on whichever thread
    // measured one: one thread at a time, the others go on measuring.
    void merge_ready()
    {
        {
            const std::lock_guard lock(mutex_);
            if (merging_)
                return; // the merging thread looks at the slots again before it stops
            merging_ = true;
        }
        for (;;) {
            std::unique_ptr<PieceResult<Sink>> result;
            bool starts_with_value = false;
            {
                const std::lock_guard lock(mutex_);
                const bool ready = merged_ < pieces_ && slots_[merged_].measured && !slots_[merged_].too_long;
                if (!ready || failure_) {
                    merging_ = false;
                    return;
                }
                result = std::move(slots_[merged_].result);
                starts_with_value = slots_[merged_].starts_with_value;
                held_bytes_ -= slots_[merged_].held_bytes;
            }
            if (result)
                merger_.merge(*result, starts_with_value);
            result.reset();
            const std::lock_guard lock(mutex_);
            ++merged_;
            changed_.notify_all();
        }
    }

    ByteReader &reader_;
    std::size_t threads_;
    std::size_t piece_bytes_;
    std::size_t lookahead_;
    std::size_t pieces_;
    PieceMerger<Sink> merger_;
    std::optional<std::uint64_t> fallback_from_;

    std::mutex mutex_;
    std::condition_variable changed_;
    std::vector<Slot> slots_;
    std::size_t next_ = 0;
    std::size_t merged_ = 0;
    std::size_t parity_known_ = 0;
    bool odd_before_ = false;
    bool stopping_ = false;
    bool merging_ = false;
    std::size_t held_bytes_ = 0; // of the results waiting for their merge
    std::exception_ptr failure_;
};

// The processors this process may run on (not all that the machine has),
// at most MOST_PIECES.
std::size_t processors();

inline constexpr std::size_t MOST_PIECES = 16;
// A buffer's text is shared out among the threads in pieces of this size,
// which fill the buffer; smaller texts give fewer pieces.
inline constexpr std::size_t PIECE_BYTES = std::size_t{1} << 20;
// Held in memory, a text pays for its threads from a few megabytes on.
inline constexpr std::size_t MEMORY_PIECE_BYTES = std::size_t{8} << 20;

// The take-off of the reader's bytes into a sink: through one buffer on one
// thread, or in pieces on several.
template <class Sink>
Sink take_off(ByteReader &reader, const TakeOffOptions &options)
{
    const std::size_t pieces = options.pieces > 0 ? options.pieces : processors();
    const std::size_t capacity = options.buffer_bytes > 0 ? options.buffer_bytes : pieces * PIECE_BYTES;
    if (pieces > 1 && (options.pieces > 0 || reader.size() >= 2 * PIECE_BYTES))
        return PipelinedTakeOff<Sink>(reader, std::min(pieces, processors()), capacity / pieces).run();
    ThreadTeam alone(1);
    BlockSource source(reader, capacity, alone);
    PieceMerger<Sink> merger;
    merger.read_windows(source, alone, 1, 1);
    source.finish();
    return merger.finish();
}

// The take-off of bytes held in memory, read in place, into a sink.
template <class Sink>
Sink take_off_in_place(std::string_view bytes)
{
    const std::size_t pieces = std::min(processors(), bytes.size() / MEMORY_PIECE_BYTES);
    ThreadTeam team(pieces);
    WholeBytes source(bytes);
    PieceMerger<Sink> merger;
    merger.read_windows(source, team, pieces, MEMORY_PIECE_BYTES);
    return merger.finish();
}

} // namespace dxf
