#pragma once

#include "dxf/block_source.h"
#include "dxf/line_scanner.h"
#include "dxf/pair_interpreter.h"
#include "dxf/take_off_options.h"
#include "dxf/thread_team.h"

#include <algorithm>
#include <condition_variable>
#include <cstring>
#include <cstddef>
#include <cstdio>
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
// number of lines. Whether a piece starts with a code or with the value of
// a pair begun before depends on the number of lines before it; rather than
// wait for the pieces before it, each piece guesses (a well-formed drawing's
// code lines are whole numbers, so its first line that is none is a value),
// is measured on its own with a sink for a piece and counts its lines on
// the way. The merge, in file order, knows the truth from those counts and
// measures a piece again in the rare case its guess was wrong. What lies
// across a piece's ends is kept aside: the pairs before its first code-0
// pair, which belong to the entity open from before, and the entity still
// open at its end. The merge reads those with the sink of the text's start,
// in order.

namespace dxf {

// The starts of about `pieces` pieces of the text, from 0 on.
std::vector<std::size_t> piece_starts(std::string_view text, std::size_t pieces);

// Whether a piece of a drawing starts with the value of a pair begun before
// it, as its first lines suggest: in a well-formed drawing every code line
// is a whole number, so the first line that is none is a value.
bool guess_starts_with_value(std::string_view piece);

// How a piece of the text went, for the merge.
template <class Sink> struct PieceResult {
    bool starts_with_value = false;         // how it was read
    std::optional<std::string> first_value; // its first line, the value of a pair begun before
    std::optional<std::string> first_name;  // the same line read as a name, for a drawing in a code page
    std::optional<Code> dangling;           // a code line at its end without its value
    KeptPairs kept;                         // the pairs before its first code-0 pair
    bool prefix_ended = false;              // it holds a code-0 pair
    Sink sink = Sink::for_piece();          // the entities it holds whole
    EntityState open;                       // the entity still open at its end
};

// The piece measured on its own, its names decoded by `names` and long
// names kept by `long_names` when given; `offset` is the piece's place in
// the file. The result keeps nothing of the bytes.
template <class Sink>
std::unique_ptr<PieceResult<Sink>> measure_piece(std::string_view piece, std::string_view readable,
                                                 bool starts_with_value, const NameDecoder *names,
                                                 LongNames *long_names = nullptr, std::uint64_t offset = 0)
{
    auto result = std::make_unique<PieceResult<Sink>>();
    result->starts_with_value = starts_with_value;
    PairInterpreter<Sink> reader(result->sink, names, long_names);
    reader.state.entity = Entity::Prefix;
    LineCursor lines = reader.cursor_over(piece, readable, offset);
    if (starts_with_value) {
        Line first;
        std::string scratch;
        if (lines.next(first)) {
            result->first_value = line_text(first, scratch);
            if (names || long_names)
                result->first_name = reader.name_value(first);
        }
    }
    reader.read_lines(lines);
    if (reader.state.entity == Entity::Prefix)
        reader.state.entity = Entity::None;
    reader.keep_layer_name();
    reader.finish_kept();
    result->dangling = reader.pending_code;
    result->kept = std::move(reader.kept);
    result->prefix_ended = reader.prefix_ended;
    result->open = std::move(reader.state);
    return result;
}

// Merges the pieces' results, in file order, into the sink of the text's
// start, whose interpreter reads what lies across the pieces' ends. Names
// are decoded by `names` when given, which must outlive the merger.
template <class Sink> class PieceMerger {
public:
    explicit PieceMerger(const NameDecoder *names = nullptr, LongNames *long_names = nullptr)
        : head(sink, names, long_names), names_(names), long_names_(long_names)
    {
    }
    PieceMerger(const PieceMerger &) = delete;
    PieceMerger &operator=(const PieceMerger &) = delete;

    // Whether the line after the text merged so far is the value of a pair:
    // of the code line it ends with.
    bool value_next() const { return head.pending_code.has_value(); }

    // Merges the next piece, which must have been read the way value_next()
    // tells.
    void merge(PieceResult<Sink> &piece)
    {
        // The pair whose code ends the text before and whose value opens this piece.
        if (piece.starts_with_value && head.pending_code && piece.first_value)
            head.read_pair(*head.pending_code, *piece.first_value, piece.first_name.value_or(*piece.first_value));
        head.pending_code.reset();
        head.read_kept(piece.kept);
        if (piece.prefix_ended)
            head.finish_entity();
        sink.merge(std::move(piece.sink));
        if (piece.prefix_ended)
            head.state = std::move(piece.open);
        head.pending_code = piece.dangling;
    }

    // The pieces of a text of whole lines, measured at once on the team;
    // `offset`: the text's place in the file.
    void read_in_pieces(std::string_view text, std::string_view readable, const std::vector<std::size_t> &starts,
                        ThreadTeam &team, std::uint64_t offset = 0)
    {
        const std::size_t count = starts.size();
        std::vector<std::string_view> parts(count);
        for (std::size_t i = 0; i < count; ++i)
            parts[i] = text.substr(starts[i], (i + 1 < count ? starts[i + 1] : text.size()) - starts[i]);
        std::vector<std::unique_ptr<PieceResult<Sink>>> results(count);
        team.run(count, [&](std::size_t i) {
            const bool guess = i == 0 ? value_next() : guess_starts_with_value(parts[i]);
            results[i] = measure_piece<Sink>(parts[i], readable, guess, names_, long_names_, offset + starts[i]);
        });
        for (std::size_t i = 0; i < count; ++i) {
            if (results[i]->starts_with_value != value_next())
                results[i] = measure_piece<Sink>(parts[i], readable, value_next(), names_, long_names_,
                                                 offset + starts[i]);
            merge(*results[i]);
        }
    }

    // Every window of a source (BlockSource or WholeBytes), each text cut
    // into at most `pieces` pieces of at least `piece_bytes`.
    template <class Source>
    void read_windows(Source &source, ThreadTeam &team, std::size_t pieces, std::size_t piece_bytes)
    {
        Window window = source.first();
        for (;;) {
            const std::size_t end = window.last ? window.text.size() : last_cut(window.text);
            // A line longer than the window goes through it without making
            // it grow, unless its text is needed whole.
            if (end == 0 && !window.last) {
                const std::size_t passed = head.pass_over_long_line(window.text, window.offset);
                head.keep_layer_name();
                window = source.next(passed);
                continue;
            }
            const std::string_view text = window.text.substr(0, end);
            const std::vector<std::size_t> starts =
                piece_starts(text, std::min(pieces, text.size() / std::max<std::size_t>(piece_bytes, 1)));
            if (starts.size() < 2)
                head.read_text(text, window.readable, window.offset);
            else
                read_in_pieces(text, window.readable, starts, team, window.offset);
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

private:
    const NameDecoder *names_ = nullptr;
    LongNames *long_names_ = nullptr;
};

// The file read in pieces by several threads at once, each piece into a
// buffer of the thread's own, without waiting for the others; the pieces
// are merged as they are measured, in file order, by whichever thread
// measured the next one to merge (one at a time), and a piece is begun only
// when it is among the next few to merge, so memory stays bounded by the
// threads, not the file.
//
// Piece k is the text from the first cut at or after k * piece_bytes to the
// first cut at or after (k + 1) * piece_bytes. Its thread reads a little past
// its end to find that cut; a line too long for that ends the parallel
// reading, and the rest of the file goes through one buffer.
template <class Sink> class PipelinedTakeOff {
public:
    PipelinedTakeOff(ByteReader &reader, std::size_t threads, std::size_t piece_bytes, const NameDecoder *names,
                     LongNames *long_names = nullptr)
        : reader_(reader), names_(names), long_names_(long_names), merger_(names, long_names),
          threads_(std::max<std::size_t>(threads, 1)),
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
        {
            Buffer buffer;
            merge_ready(0, buffer);
        }
        // Short of the end only at a piece with a line too long.
        if (merged_ < pieces_)
            fallback_from_ = slots_[merged_].start;
        if (fallback_from_) {
            ThreadTeam alone(1);
            BlockSource source(reader_, 2 * piece_bytes_, *fallback_from_);
            merger_.read_windows(source, alone, 1, 1);
        }
        reader_.check_unchanged();
        return merger_.finish();
    }

private:
    struct Slot {
        bool measured = false;
        bool too_long = false;                     // no cut near its end: no result
        std::uint64_t start = 0;                   // where its text begins in the file
        std::uint64_t end = 0;                     // and ends
        std::size_t held_bytes = 0;                // of its result
        std::unique_ptr<PieceResult<Sink>> result; // none for a piece without lines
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
    static constexpr std::size_t HELD_BYTES = std::size_t{4} << 20;
    // How much more memory than its text the pairs a piece keeps for the
    // pieces before it may take; beyond that the entity is read through one
    // buffer (see measure()).
    static constexpr std::size_t KEPT_PER_TEXT_BYTE = 2;

    // About the memory a piece's result holds: the pairs it kept for the
    // pieces before it (all of a piece inside one long entity), the entity
    // left open at its end and, when its sink can tell, the sink's.
    static std::size_t footprint(const PieceResult<Sink> &result)
    {
        std::size_t bytes = result.kept.footprint() + result.open.vertices.capacity() * sizeof(Point)
            + result.open.layer_copy.capacity();
        if constexpr (requires { result.sink.footprint(); })
            bytes += result.sink.footprint();
        return bytes;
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
                merge_ready(handle, buffer);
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
        // From the bytes before the piece's range that decide a cut at its
        // start, so that it is the cut the piece before ends at.
        const std::uint64_t from = nominal - std::min<std::uint64_t>(nominal, 3);
        std::uint64_t to = std::min(size, nominal_end + 64);
        buffer.load(reader_, handle, from, to);
        std::size_t start = 0;
        if (k > 0) {
            start = first_cut_from(buffer.text().substr(0, static_cast<std::size_t>(nominal_end - from)),
                                   static_cast<std::size_t>(nominal - from));
            if (start >= nominal_end - from) {
                publish(k, false, nullptr);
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
                    publish(k, true, nullptr, from + start);
                    return;
                }
                to = std::min(size, nominal_end + std::min<std::uint64_t>(2 * (to - nominal_end), lookahead_));
                buffer.load(reader_, handle, from, to);
            }
        }
        const std::string_view piece = buffer.text().substr(start, end - start);
        // The first piece starts the file with a code.
        const bool guess = k > 0 && guess_starts_with_value(piece);
        std::unique_ptr<PieceResult<Sink>> result =
            measure_piece<Sink>(piece, buffer.readable(), guess, names_, long_names_, from + start);
        // A piece wholly inside one entity keeps all its pairs for the merge.
        // A polyline's vertices are kept measured, in less memory than their
        // text; an entity of many other pairs (names, flags) could take many
        // times more: from there on the file goes through one buffer.
        if (!result->prefix_ended && result->kept.footprint() > KEPT_PER_TEXT_BYTE * piece.size() + 4096) {
            publish(k, true, nullptr, from + start);
            return;
        }
        publish(k, false, std::move(result), from + start, from + end);
    }

    void publish(std::size_t k, bool too_long, std::unique_ptr<PieceResult<Sink>> result, std::uint64_t start = 0,
                 std::uint64_t end = 0)
    {
        const std::size_t held = result ? footprint(*result) : 0;
        const std::lock_guard lock(mutex_);
        Slot &slot = slots_[k];
        slot.result = std::move(result);
        slot.held_bytes = held;
        slot.start = start;
        slot.end = end;
        slot.too_long = too_long;
        slot.measured = true;
        held_bytes_ += held;
        if (too_long)
            stopping_ = true; // the pieces after it are not needed
        changed_.notify_all();
    }

    // Merges the measured pieces next in file order, on whichever thread
    // measured one: one thread at a time, the others go on measuring. A
    // piece read the wrong way is read again, with the thread's buffer.
    void merge_ready(std::size_t handle, Buffer &buffer)
    {
        {
            const std::lock_guard lock(mutex_);
            if (merging_)
                return; // the merging thread looks at the slots again before it stops
            merging_ = true;
        }
        for (;;) {
            std::unique_ptr<PieceResult<Sink>> result;
            std::uint64_t start = 0;
            std::uint64_t end = 0;
            {
                const std::lock_guard lock(mutex_);
                const bool ready = merged_ < pieces_ && slots_[merged_].measured && !slots_[merged_].too_long;
                if (!ready || failure_) {
                    merging_ = false;
                    return;
                }
                result = std::move(slots_[merged_].result);
                start = slots_[merged_].start;
                end = slots_[merged_].end;
                held_bytes_ -= slots_[merged_].held_bytes;
            }
            if (result) {
                if (result->starts_with_value != merger_.value_next()) {
                    buffer.load(reader_, handle, start, end);
                    result = measure_piece<Sink>(buffer.text(), buffer.readable(), merger_.value_next(), names_,
                                                 long_names_, start);
                }
                merger_.merge(*result);
            }
            result.reset();
            const std::lock_guard lock(mutex_);
            ++merged_;
            changed_.notify_all();
        }
    }

    ByteReader &reader_;
    const NameDecoder *names_;
    LongNames *long_names_;
    PieceMerger<Sink> merger_;
    std::size_t threads_;
    std::size_t piece_bytes_;
    std::size_t lookahead_;
    std::size_t pieces_;
    std::optional<std::uint64_t> fallback_from_;

    std::mutex mutex_;
    std::condition_variable changed_;
    std::vector<Slot> slots_;
    std::size_t next_ = 0;
    std::size_t merged_ = 0;
    bool stopping_ = false;
    bool merging_ = false;
    std::size_t held_bytes_ = 0; // of the results waiting for their merge
    std::exception_ptr failure_;
};

// Hands the memory that the threads' allocations left free back to the
// system where the C library keeps it apart per thread (glibc): otherwise
// what a parallel read freed stays resident while the program goes on
// allocating elsewhere.
void give_back_free_memory();
// A buffer's text is shared out among the threads in pieces of this size,
// which fill the buffer; smaller texts give fewer pieces.
inline constexpr std::size_t PIECE_BYTES = std::size_t{512} << 10;
// Held in memory, a text pays for its threads from a few megabytes on.
inline constexpr std::size_t MEMORY_PIECE_BYTES = std::size_t{8} << 20;

// The take-off of the reader's bytes into a sink: through one buffer on one
// thread, or in pieces on several; names decoded by `names` and long names
// kept by `long_names` when given.
template <class Sink>
Sink take_off(ByteReader &reader, const TakeOffOptions &options, const NameDecoder *names = nullptr,
              LongNames *long_names = nullptr)
{
    const std::size_t pieces = options.pieces > 0 ? options.pieces : processors();
    const std::size_t capacity = options.buffer_bytes > 0 ? options.buffer_bytes : pieces * PIECE_BYTES;
    if (pieces > 1 && (options.pieces > 0 || reader.size() >= 2 * PIECE_BYTES))
        return PipelinedTakeOff<Sink>(reader, std::min(pieces, processors()), capacity / pieces, names, long_names)
            .run();
    ThreadTeam alone(1);
    BlockSource source(reader, capacity);
    PieceMerger<Sink> merger(names, long_names);
    merger.read_windows(source, alone, 1, 1);
    source.finish();
    return merger.finish();
}

// The take-off of bytes held in memory, read in place, into a sink.
template <class Sink> Sink take_off_in_place(std::string_view bytes, const NameDecoder *names = nullptr)
{
    const std::size_t pieces = std::min(processors(), bytes.size() / MEMORY_PIECE_BYTES);
    ThreadTeam team(pieces);
    WholeBytes source(bytes);
    PieceMerger<Sink> merger(names);
    merger.read_windows(source, team, pieces, MEMORY_PIECE_BYTES);
    return merger.finish();
}

} // namespace dxf
