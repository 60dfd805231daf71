#pragma once

#include "dxf/code_page.h"

#include <QCryptographicHash>

#include <array>
#include <cstddef>
#include <cstdint>
#include <functional>
#include <map>
#include <memory>
#include <mutex>
#include <optional>
#include <string>
#include <string_view>
#include <utility>
#include <vector>

// Layer names too long to hold: a name of many megabytes is not kept in
// memory but as the place of its bytes in the drawing, read again when it
// is written. Within the take-off such a name goes by a short stand-in, its
// token: a 0xFF byte, which no UTF-8 text holds, and the name's number.
// Equal names get the same token: a name is looked up by its length and a
// 128-bit hash of its text, and a name of the same length and hash is
// compared with it byte for byte, read again from the file, so that two
// names are one layer exactly when their texts are equal.

namespace dxf {

class ByteReader;

// Names longer than this (in bytes of UTF-8, trimmed) are kept in the file
// when the take-off is asked to (TakeOffOptions::longest_held_name).
inline constexpr std::size_t LONGEST_HELD_NAME = std::size_t{64} << 10;

// Where a long name's text lies in the file, and what identifies it.
struct LongName {
    std::uint64_t length = 0;            // of its text, in bytes of UTF-8
    std::array<unsigned char, 16> hash{}; // of its text (see NameScan)
    std::uint64_t begin = 0;             // its first character that is no white space, in the file
    std::uint64_t end = 0;               // after its last one
    std::string head;                    // its first bytes of text, for ordering names
};

// The text of a name's line read a part at a time: decoded as UTF-8 (or by
// a single-byte code page), trimmed of white space, held while it is no
// longer than a bound, and beyond that measured as a LongName.
class NameScan {
public:
    // `decoder`: the drawing's code page, which must decode byte by byte;
    // null for UTF-8. `offset`: the file offset of the line's first byte.
    NameScan(const NameDecoder *decoder, std::uint64_t offset, std::size_t longest_held);

    // The next bytes of the line. Each part must decode alone as it decodes
    // in the line: it holds no UTF-8 sequence cut at its ends.
    void add(std::string_view bytes);
    // Whether a character of the line survived decoding so far.
    bool has_character() const { return has_character_; }
    // Whether the name is longer than the bound, so far.
    bool is_long() const { return hashing_; }
    // The trimmed name, while it is not long.
    std::string_view text() const { return held_; }
    // The long name, once its line is read.
    LongName long_name();

private:
    void add_character(char32_t c, const char *bytes, std::size_t size, std::uint64_t at, std::size_t raw_size);
    void end_white_space();
    void start_hashing();
    void flush();

    const NameDecoder *decoder_;
    std::uint64_t offset_;
    std::size_t longest_held_;
    bool has_character_ = false;
    bool started_ = false; // a character that is no white space came
    bool hashing_ = false;
    std::uint64_t begin_ = 0;
    std::uint64_t end_ = 0;
    std::uint64_t length_ = 0; // of the text up to the white space that may still be trailing
    std::string held_;         // the text while it is short, then its head
    std::string batch_;        // text not yet hashed
    QCryptographicHash hash_;
    // White space that is trailing unless a character follows: its text,
    // or past the bound its length and hash.
    std::string spaces_;
    std::uint64_t spaces_length_ = 0;
    std::optional<QCryptographicHash> spaces_hash_;
};

// The long names of one take-off and the file they lie in. Tokens are
// handed out on any thread; reading texts again is for one thread at a time.
class LongNames {
public:
    // `reader`: the drawing's bytes, as the take-off reads them; `decoder`
    // its code page, when it has one, which must decode byte by byte.
    LongNames(std::unique_ptr<ByteReader> reader, std::optional<NameDecoder> decoder, std::size_t longest_held);
    ~LongNames();
    LongNames(const LongNames &) = delete;
    LongNames &operator=(const LongNames &) = delete;

    std::size_t longest_held() const { return longest_held_; }
    // The code page names are decoded by, for their scans (NameScan); null
    // for UTF-8.
    const NameDecoder *decoder() const { return decoder_ ? &*decoder_ : nullptr; }
    // The name a finished scan read: its text, or the token of its long name.
    std::string name_of(NameScan &scan);

    static bool is_token(std::string_view name) { return !name.empty() && name.front() == '\xff'; }
    // The text of a name in parts of some kilobytes, handed to `out`: a
    // token's read again from the file, any other name as it stands.
    void read_text(std::string_view name, const std::function<void(std::string_view)> &out) const;
    // The whole text of a name.
    std::string text(std::string_view name) const;
    // Whether the text of `a` comes before that of `b` in byte order.
    bool less(std::string_view a, std::string_view b) const;
    // Throws FileError when the file changed since the take-off began.
    void check_unchanged() const;

private:
    class TextParts;
    std::string token_of(LongName name);
    // The order of two texts' bytes: -1, 0 or 1.
    static int compare_parts(TextParts a, TextParts b);
    TextParts parts_of(std::string_view name) const;
    // The long name of a token; null for any other name.
    const LongName *long_name(std::string_view name) const;

    mutable std::mutex mutex_; // for the names and the reader
    std::unique_ptr<ByteReader> reader_;
    std::optional<NameDecoder> decoder_;
    std::size_t longest_held_;
    std::vector<LongName> names_;
    // The numbers of the names by their length and hash.
    std::map<std::pair<std::uint64_t, std::array<unsigned char, 16>>, std::vector<std::size_t>> numbers_;
};

} // namespace dxf
