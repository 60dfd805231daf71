#include "update/http_response.h"

#include "core/ascii.h"

#include <algorithm>
#include <limits>

namespace {

constexpr std::uint64_t largest = std::numeric_limits<std::uint64_t>::max();

// A header name: visible ASCII without the separators of HTTP's token rule.
bool is_token(std::string_view name)
{
    constexpr std::string_view separators = "()<>@,;:\\\"/[]?={}";
    return !name.empty() && std::all_of(name.begin(), name.end(), [&](char c) {
        return c > ' ' && c < 127 && separators.find(c) == std::string_view::npos;
    });
}

std::uint64_t saturating_push(std::uint64_t number, unsigned base, unsigned digit)
{
    if (number > (largest - digit) / base)
        return largest;
    return number * base + digit;
}

// The items of a comma-separated header value, blanks around each removed.
std::vector<std::string_view> list_items(std::string_view value)
{
    std::vector<std::string_view> items;
    while (true) {
        const std::size_t comma = value.find(',');
        items.push_back(strip_blanks(value.substr(0, comma)));
        if (comma == std::string_view::npos)
            return items;
        value.remove_prefix(comma + 1);
    }
}

std::optional<std::uint64_t> read_length(std::string_view item)
{
    if (item.empty() || !std::all_of(item.begin(), item.end(), is_digit))
        return std::nullopt;
    std::uint64_t number = 0;
    for (const char c : item)
        number = saturating_push(number, 10, static_cast<unsigned>(c - '0'));
    return number;
}

bool has_no_body(int status) { return status == 204 || status == 304; }

} // namespace

const std::string *HttpResponseReader::header(std::string_view name) const
{
    for (const auto &[key, value] : headers_) {
        if (equals_ignoring_ascii_case(key, name))
            return &value;
    }
    return nullptr;
}

void HttpResponseReader::take(std::string_view bytes)
{
    while (!bytes.empty()) {
        std::optional<std::string_view> line;
        switch (stage_) {
        case Stage::StatusLine:
            if ((line = take_line(bytes, max_status_line, true)))
                take_status_line(*line);
            break;
        case Stage::Head:
            if ((line = take_line(bytes, max_header_line, true)))
                take_header_line(*line);
            break;
        case Stage::LengthBody:
            take_body(bytes, *declared_length_ - body_.size());
            if (stage_ == Stage::LengthBody && body_.size() == *declared_length_)
                stage_ = Stage::Done;
            break;
        case Stage::CloseBody:
            take_body(bytes, bytes.size());
            break;
        case Stage::ChunkSize:
            if ((line = take_line(bytes, max_header_line, false)))
                take_chunk_size(*line);
            break;
        case Stage::ChunkData: {
            const std::size_t before = body_.size();
            take_body(bytes, chunk_left_);
            chunk_left_ -= body_.size() - before;
            if (stage_ == Stage::ChunkData && chunk_left_ == 0)
                stage_ = Stage::ChunkEnd;
            break;
        }
        case Stage::ChunkEnd:
            take_chunk_end(bytes);
            break;
        case Stage::Trailer:
            // Trailer fields are read to find the response's end; none is kept.
            if ((line = take_line(bytes, max_header_line, true)) && line->empty())
                stage_ = Stage::Done;
            break;
        case Stage::Done:
        case Stage::Failed:
            return;
        }
        if (line)
            partial_line_.clear();
    }
}

void HttpResponseReader::take_end()
{
    if (stage_ == Stage::CloseBody)
        stage_ = Stage::Done;
    else if (stage_ != Stage::Done && stage_ != Stage::Failed)
        fail(Fault::Truncated);
}

// The next whole line (without its LF or CRLF), or nothing while the line
// is still coming. A line longer than `cap`, or one of the head that would
// take the head past its cap, fails the response before more of it is kept.
std::optional<std::string_view> HttpResponseReader::take_line(std::string_view &bytes, std::size_t cap, bool in_head)
{
    std::size_t raw_cap = cap + 2; // the line and its CR LF
    if (in_head)
        raw_cap = std::min(raw_cap, max_response_head - head_bytes_);
    const std::size_t end = bytes.find('\n');
    const std::size_t taken = end == std::string_view::npos ? bytes.size() : end + 1;
    if (partial_line_.size() + taken > raw_cap) {
        fail(Fault::HeadTooLarge);
        return std::nullopt;
    }
    if (end == std::string_view::npos) {
        partial_line_.append(bytes);
        bytes = {};
        return std::nullopt;
    }
    if (in_head)
        head_bytes_ += partial_line_.size() + taken;
    std::string_view line = bytes.substr(0, end);
    if (!partial_line_.empty()) {
        partial_line_.append(line);
        line = partial_line_;
    }
    bytes.remove_prefix(taken);
    if (!line.empty() && line.back() == '\r')
        line.remove_suffix(1);
    if (line.size() > cap) {
        fail(Fault::HeadTooLarge);
        return std::nullopt;
    }
    return line;
}

// "HTTP/1.x NNN reason", the reason optional.
void HttpResponseReader::take_status_line(std::string_view line)
{
    constexpr std::string_view version = "HTTP/1.";
    if (line.size() < 12 || line.substr(0, version.size()) != version || !is_digit(line[7]) || line[8] != ' '
        || !is_digit(line[9]) || !is_digit(line[10]) || !is_digit(line[11]) || line[9] == '0'
        || (line.size() > 12 && line[12] != ' ')) {
        fail(Fault::Malformed);
        return;
    }
    status_ = (line[9] - '0') * 100 + (line[10] - '0') * 10 + (line[11] - '0');
    headers_.clear();
    stage_ = Stage::Head;
}

void HttpResponseReader::take_header_line(std::string_view line)
{
    if (line.empty()) {
        end_head();
        return;
    }
    if (is_blank(line.front())) {
        // An obsolete folded line continues the previous value.
        if (headers_.empty()) {
            fail(Fault::Malformed);
            return;
        }
        std::string &value = headers_.back().second;
        value += ' ';
        value += strip_blanks(line);
        return;
    }
    const std::size_t colon = line.find(':');
    if (colon == std::string_view::npos || !is_token(line.substr(0, colon))) {
        fail(Fault::Malformed);
        return;
    }
    headers_.emplace_back(std::string(line.substr(0, colon)), std::string(strip_blanks(line.substr(colon + 1))));
}

// Chooses how the body is framed, after RFC 9112's order: no body for 204
// and 304; chunked when it is the last transfer coding; to the end of the
// connection for any other transfer coding; else by Content-Length, whose
// values must agree; else to the end of the connection.
void HttpResponseReader::end_head()
{
    if (status_ < 200) {
        if (status_ == 101) { // a protocol switch nobody asked for
            fail(Fault::Malformed);
            return;
        }
        stage_ = Stage::StatusLine; // an interim head: the response follows
        return;
    }
    has_head_ = true;
    if (has_no_body(status_)) {
        stage_ = Stage::Done;
        return;
    }

    std::optional<std::string_view> last_coding;
    std::optional<std::uint64_t> length;
    for (const auto &[name, value] : headers_) {
        if (equals_ignoring_ascii_case(name, "Transfer-Encoding")) {
            for (const std::string_view item : list_items(value)) {
                if (!item.empty())
                    last_coding = item;
            }
        } else if (equals_ignoring_ascii_case(name, "Content-Length")) {
            for (const std::string_view item : list_items(value)) {
                const std::optional<std::uint64_t> number = read_length(item);
                if (!number || (length && *length != *number)) {
                    fail(Fault::Malformed);
                    return;
                }
                length = number;
            }
        }
    }

    if (last_coding) {
        stage_ = equals_ignoring_ascii_case(*last_coding, "chunked") ? Stage::ChunkSize : Stage::CloseBody;
    } else if (length) {
        declared_length_ = length;
        stage_ = *length == 0 ? Stage::Done : Stage::LengthBody;
    } else {
        stage_ = Stage::CloseBody;
    }
}

// Hexadecimal digits, then nothing, blanks or chunk extensions after ";".
void HttpResponseReader::take_chunk_size(std::string_view line)
{
    std::uint64_t size = 0;
    std::size_t digits = 0;
    for (; digits < line.size() && hex_value(line[digits]) >= 0; ++digits)
        size = saturating_push(size, 16, static_cast<unsigned>(hex_value(line[digits])));
    const std::string_view rest = strip_blanks(line.substr(digits));
    if (digits == 0 || (!rest.empty() && rest.front() != ';')) {
        fail(Fault::Malformed);
        return;
    }
    if (size > max_body_ - body_.size()) {
        fail(Fault::BodyTooLarge);
        return;
    }
    chunk_left_ = size;
    stage_ = size == 0 ? Stage::Trailer : Stage::ChunkData;
}

// The CRLF (or a bare LF) that closes a chunk's data.
void HttpResponseReader::take_chunk_end(std::string_view &bytes)
{
    const char c = bytes.front();
    bytes.remove_prefix(1);
    if (c == '\r' && !chunk_end_cr_) {
        chunk_end_cr_ = true;
    } else if (c == '\n') {
        chunk_end_cr_ = false;
        stage_ = Stage::ChunkSize;
    } else {
        fail(Fault::Malformed);
    }
}

void HttpResponseReader::take_body(std::string_view &bytes, std::uint64_t count)
{
    const std::size_t taken = static_cast<std::size_t>(std::min<std::uint64_t>(bytes.size(), count));
    if (taken > max_body_ - body_.size()) {
        fail(Fault::BodyTooLarge);
        return;
    }
    body_.append(bytes.substr(0, taken));
    bytes.remove_prefix(taken);
}

// A failed response keeps nothing: no part of a body is ever taken as one.
void HttpResponseReader::fail(Fault fault)
{
    stage_ = Stage::Failed;
    fault_ = fault;
    std::string().swap(partial_line_);
    std::string().swap(body_);
}
