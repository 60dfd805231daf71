#pragma once

#include <cstddef>
#include <cstdint>
#include <optional>
#include <string>
#include <string_view>
#include <utility>
#include <vector>

// Caps on what a response may make the reader keep. A line longer than its
// cap, or a head (interim heads and trailers included) longer than the
// block cap, ends the response as soon as the cap is passed.
inline constexpr std::size_t max_status_line = 8 * 1024;
inline constexpr std::size_t max_header_line = 16 * 1024;
inline constexpr std::size_t max_response_head = 64 * 1024;

// The answer to one HTTP/1.1 GET, read from the bytes of its connection as
// they arrive, in pieces of any size. Interim (1xx) heads are skipped; the
// body is framed by chunked transfer coding, by Content-Length or by the end
// of the connection, and kept as it came (no content decoding), up to
// `max_body` bytes.
class HttpResponseReader {
public:
    enum class Fault {
        None,
        Malformed,    // no HTTP/1.x status line, a broken header or chunk
        HeadTooLarge, // a line or the head over its cap
        BodyTooLarge, // more than max_body bytes of body
        Truncated,    // the connection ended before the response did
    };

    explicit HttpResponseReader(std::size_t max_body) : max_body_(max_body) {}

    // Takes the next bytes of the connection. Bytes after a complete or a
    // failed response are ignored.
    void take(std::string_view bytes);
    // The connection has ended: completes a body framed by the end of the
    // connection, and makes any other unfinished response Truncated.
    void take_end();

    // Whether the final (non-1xx) head has been read whole.
    bool has_head() const { return has_head_; }
    int status() const { return status_; }
    // The first value of a header of the final head (names compare without
    // regard to case), or nothing.
    const std::string *header(std::string_view name) const;
    // The body's length by Content-Length, when that frames the body. A
    // value too large for 64 bits counts as the largest one.
    std::optional<std::uint64_t> declared_length() const { return declared_length_; }

    bool done() const { return stage_ == Stage::Done; }
    Fault fault() const { return fault_; }
    // The body read so far; empty once the response failed.
    const std::string &body() const { return body_; }

private:
    enum class Stage {
        StatusLine,
        Head,       // header lines
        LengthBody, // declared_length_ bytes
        CloseBody,  // up to the end of the connection
        ChunkSize,  // a chunk-size line
        ChunkData,  // chunk_left_ bytes of a chunk
        ChunkEnd,   // the line end after a chunk's data
        Trailer,    // trailer lines after the last chunk
        Done,
        Failed,
    };

    std::optional<std::string_view> take_line(std::string_view &bytes, std::size_t cap, bool in_head);
    void take_status_line(std::string_view line);
    void take_header_line(std::string_view line);
    void end_head();
    void take_chunk_size(std::string_view line);
    void take_chunk_end(std::string_view &bytes);
    void take_body(std::string_view &bytes, std::uint64_t count);
    void fail(Fault fault);

    std::size_t max_body_;
    Stage stage_ = Stage::StatusLine;
    Fault fault_ = Fault::None;
    std::string partial_line_;
    std::size_t head_bytes_ = 0;
    bool has_head_ = false;
    bool chunk_end_cr_ = false;
    int status_ = 0;
    std::vector<std::pair<std::string, std::string>> headers_;
    std::optional<std::uint64_t> declared_length_;
    std::uint64_t chunk_left_ = 0;
    std::string body_;
};
