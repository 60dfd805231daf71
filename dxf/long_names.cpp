#include "dxf/long_names.h"

#include "core/utf8.h"
#include "dxf/block_source.h"
#include "dxf/line_scanner.h"

#include <algorithm>
#include <cstring>

namespace dxf {

namespace {

// The hash of a name's text, of which the first 16 bytes are kept.
constexpr QCryptographicHash::Algorithm HASH = QCryptographicHash::Blake2b_256;
// Text is hashed in batches of this many bytes.
constexpr std::size_t HASH_BATCH = std::size_t{64} << 10;
// The bytes of a long name's text kept for ordering names.
constexpr std::size_t HEAD = 256;
// The bytes of a file read at a time when a name is read again.
constexpr std::size_t READ_BYTES = std::size_t{64} << 10;

QByteArrayView view_of(std::string_view text) { return QByteArrayView(text.data(), static_cast<qsizetype>(text.size())); }

// Printable ASCII but the blank: characters that are never white space,
// each of them its own byte in UTF-8 and in every code page.
bool is_plain_character(unsigned char b) { return b > 0x20 && b < 0x80; }

// The length of the run of plain characters from `p`.
std::size_t plain_run(const unsigned char *p, const unsigned char *end)
{
    const unsigned char *q = p;
    while (q < end && is_plain_character(*q))
        ++q;
    return static_cast<std::size_t>(q - p);
}

// Decodes [bytes, bytes + size) into `out` as UTF-8 (invalid bytes dropped) or by
// the code page; returns how many bytes it used: short of the end by the
// last few bytes that may start a sequence cut there, unless `last`.
std::size_t decode_into(const NameDecoder *decoder, const char *bytes, std::size_t size, bool last, std::string &out)
{
    if (decoder) {
        decoder->append_characters(std::string_view(bytes, size), out);
        return size;
    }
    return append_valid_utf8(std::string_view(bytes, size), last, out);
}

std::string token(std::size_t number)
{
    std::string token(9, '\xff');
    for (int i = 0; i < 8; ++i)
        token[static_cast<std::size_t>(1 + i)] = static_cast<char>((std::uint64_t{number} >> (8 * i)) & 0xFF);
    return token;
}

std::size_t number_of_token(std::string_view token)
{
    std::uint64_t number = 0;
    for (int i = 0; i < 8 && static_cast<std::size_t>(1 + i) < token.size(); ++i)
        number |= std::uint64_t{static_cast<unsigned char>(token[static_cast<std::size_t>(1 + i)])} << (8 * i);
    return static_cast<std::size_t>(number);
}

} // namespace

NameScan::NameScan(const NameDecoder *decoder, std::uint64_t offset, std::size_t longest_held)
    : decoder_(decoder), offset_(offset), longest_held_(longest_held), hash_(HASH)
{
}

void NameScan::add(std::string_view bytes)
{
    const auto *p = reinterpret_cast<const unsigned char *>(bytes.data());
    const unsigned char *const end = p + bytes.size();
    std::string encoded;
    while (p < end) {
        const std::uint64_t at = offset_ + static_cast<std::uint64_t>(p - reinterpret_cast<const unsigned char *>(bytes.data()));
        if (const std::size_t run = plain_run(p, end); run > 0) {
            add_character(U'x', reinterpret_cast<const char *>(p), run, at, run);
            p += run;
            continue;
        }
        char32_t c = 0;
        int length = 1;
        if (decoder_) {
            c = decoder_->character_of(*p);
            if (c == 0 && *p != 0) {
                ++p;
                continue;
            }
            encoded.clear();
            append_utf8(encoded, c);
            add_character(c, encoded.data(), encoded.size(), at, 1);
        } else {
            length = utf8_sequence(p, end, c);
            if (length == 0) {
                ++p;
                continue;
            }
            add_character(c, reinterpret_cast<const char *>(p), static_cast<std::size_t>(length), at,
                          static_cast<std::size_t>(length));
        }
        p += length;
    }
    offset_ += bytes.size();
}

// `bytes`: the character's UTF-8, or a run of plain characters; they stand
// in the file at `at` as `raw_size` bytes.
void NameScan::add_character(char32_t c, const char *bytes, std::size_t size, std::uint64_t at, std::size_t raw_size)
{
    has_character_ = true;
    if (is_trimmed_space(c)) {
        if (!started_)
            return; // leading white space
        spaces_length_ += size;
        if (spaces_hash_) {
            spaces_hash_->addData(QByteArrayView(bytes, static_cast<qsizetype>(size)));
        } else {
            spaces_.append(bytes, size);
            if (spaces_.size() > longest_held_) {
                spaces_hash_.emplace(HASH);
                spaces_hash_->addData(view_of(spaces_));
                spaces_.clear();
                spaces_.shrink_to_fit();
            }
        }
        return;
    }
    if (!started_) {
        started_ = true;
        begin_ = at;
    }
    end_white_space();
    length_ += size;
    if (hashing_) {
        batch_.append(bytes, size);
        if (batch_.size() >= HASH_BATCH)
            flush();
    } else {
        held_.append(bytes, size);
        if (held_.size() > longest_held_)
            start_hashing();
    }
    end_ = at + raw_size;
}

// White space that a character follows belongs to the name. A run longer
// than the bound is hashed as a mark that no text holds (0xFF), its own
// hash and its length: the name's hash stays a function of its text alone.
void NameScan::end_white_space()
{
    if (spaces_length_ == 0)
        return;
    if (spaces_hash_) {
        if (!hashing_)
            start_hashing();
        flush();
        std::string mark(1, '\xff');
        mark += spaces_hash_->resultView().toByteArray().left(16).toStdString();
        for (int i = 0; i < 8; ++i)
            mark += static_cast<char>((spaces_length_ >> (8 * i)) & 0xFF);
        hash_.addData(view_of(mark));
        spaces_hash_.reset();
        length_ += spaces_length_;
    } else if (hashing_) {
        batch_ += spaces_;
        length_ += spaces_.size();
        if (batch_.size() >= HASH_BATCH)
            flush();
    } else {
        held_ += spaces_;
        length_ += spaces_.size();
        if (held_.size() > longest_held_)
            start_hashing();
    }
    spaces_.clear();
    spaces_length_ = 0;
}

void NameScan::start_hashing()
{
    hashing_ = true;
    hash_.addData(view_of(held_));
    held_.resize(std::min(held_.size(), HEAD));
    held_.shrink_to_fit();
}

void NameScan::flush()
{
    hash_.addData(view_of(batch_));
    batch_.clear();
}

LongName NameScan::long_name()
{
    flush();
    LongName name;
    name.length = length_;
    const QByteArrayView result = hash_.resultView();
    std::copy_n(reinterpret_cast<const unsigned char *>(result.data()), name.hash.size(), name.hash.begin());
    name.begin = begin_;
    name.end = end_;
    name.head = held_;
    return name;
}

// The text of a name part by part: a long name's read again from the file
// and decoded, any other name as it stands.
class LongNames::TextParts {
public:
    TextParts(const LongNames &names, std::string_view text) : names_(names), plain_(text) {}
    TextParts(const LongNames &names, const LongName &name) : names_(names), name_(&name), at_(name.begin)
    {
        raw_.resize(READ_BYTES + 4);
    }

    // The next part; empty after the last.
    std::string_view next()
    {
        if (!name_) {
            const std::string_view part = plain_;
            plain_ = {};
            return part;
        }
        text_.clear();
        while (text_.empty() && (at_ < name_->end || carried_ > 0)) {
            const auto wanted = static_cast<std::size_t>(std::min<std::uint64_t>(READ_BYTES, name_->end - at_));
            if (wanted > 0)
                names_.reader_->read(0, at_, raw_.data() + carried_, wanted);
            at_ += wanted;
            const std::size_t size = carried_ + wanted;
            const std::size_t used = decode_into(names_.decoder_ ? &*names_.decoder_ : nullptr, raw_.data(), size,
                                                 at_ == name_->end, text_);
            carried_ = size - used;
            std::memmove(raw_.data(), raw_.data() + used, carried_);
        }
        return text_;
    }

private:
    const LongNames &names_;
    const LongName *name_ = nullptr;
    std::string_view plain_;
    std::uint64_t at_ = 0;
    std::vector<char> raw_;
    std::size_t carried_ = 0; // bytes at raw_'s start that may begin a sequence
    std::string text_;
};

LongNames::LongNames(std::unique_ptr<ByteReader> reader, std::optional<NameDecoder> decoder, std::size_t longest_held)
    : reader_(std::move(reader)), decoder_(std::move(decoder)), longest_held_(longest_held)
{
}

LongNames::~LongNames() = default;

std::string LongNames::name_of(NameScan &scan)
{
    if (!scan.is_long())
        return std::string(scan.text());
    return token_of(scan.long_name());
}

std::string LongNames::token_of(LongName name)
{
    const std::lock_guard lock(mutex_);
    std::vector<std::size_t> &numbers = numbers_[{name.length, name.hash}];
    for (const std::size_t number : numbers) {
        const LongName &known = names_[number];
        // The same bytes (a piece read again), or other bytes of the same text.
        if ((known.begin == name.begin && known.end == name.end)
            || compare_parts(TextParts(*this, known), TextParts(*this, name)) == 0)
            return token(number);
    }
    numbers.push_back(names_.size());
    names_.push_back(std::move(name));
    return token(numbers.back());
}

int LongNames::compare_parts(TextParts a, TextParts b)
{
    std::string_view x;
    std::string_view y;
    for (;;) {
        if (x.empty())
            x = a.next();
        if (y.empty())
            y = b.next();
        if (x.empty() || y.empty())
            return x.empty() == y.empty() ? 0 : (x.empty() ? -1 : 1);
        const std::size_t n = std::min(x.size(), y.size());
        if (const int order = std::memcmp(x.data(), y.data(), n); order != 0) // n > 0
            return order < 0 ? -1 : 1;
        x.remove_prefix(n);
        y.remove_prefix(n);
    }
}

const LongName *LongNames::long_name(std::string_view name) const
{
    if (!is_token(name))
        return nullptr;
    const std::size_t number = number_of_token(name);
    return number < names_.size() ? &names_[number] : nullptr;
}

LongNames::TextParts LongNames::parts_of(std::string_view name) const
{
    if (const LongName *known = long_name(name))
        return TextParts(*this, *known);
    return TextParts(*this, name);
}

void LongNames::read_text(std::string_view name, const std::function<void(std::string_view)> &out) const
{
    const std::lock_guard lock(mutex_);
    TextParts parts = parts_of(name);
    for (std::string_view part = parts.next(); !part.empty(); part = parts.next())
        out(part);
}

std::string LongNames::text(std::string_view name) const
{
    std::string text;
    read_text(name, [&text](std::string_view part) { text += part; });
    return text;
}

bool LongNames::less(std::string_view a, std::string_view b) const
{
    if (!is_token(a) && !is_token(b))
        return a < b;
    const std::lock_guard lock(mutex_);
    const LongName *long_a = long_name(a);
    const LongName *long_b = long_name(b);
    if (!long_a && !long_b)
        return a < b;
    // Most names differ within the heads kept of long names.
    const std::string_view head_a = long_a ? std::string_view(long_a->head) : a;
    const std::string_view head_b = long_b ? std::string_view(long_b->head) : b;
    const std::size_t n = std::min(head_a.size(), head_b.size());
    if (const int order = n > 0 ? std::memcmp(head_a.data(), head_b.data(), n) : 0; order != 0)
        return order < 0;
    return compare_parts(parts_of(a), parts_of(b)) < 0;
}

void LongNames::check_unchanged() const
{
    const std::lock_guard lock(mutex_);
    reader_->check_unchanged();
}

} // namespace dxf
