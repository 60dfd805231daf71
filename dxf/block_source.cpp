#include "dxf/block_source.h"

#include "core/file_error.h"
#include "core/reasons.h"

#include <QDateTime>
#include <QFile>
#include <QFileInfo>

#include <algorithm>
#include <cstring>
#include <deque>
#include <new>

namespace dxf {

namespace {

// Bytes that may be read around the text of a window, for reads a word at a
// time that run past a line's ends (dxf/coordinate.h); they are zeros.
constexpr std::size_t PADDING = 64;

// The reason of the FileError for a file that changed while it was read.
QString changed_while_read() { return reason_text(FileReason::ChangedWhileReading); }

// What tells a file's content apart over time, short of its bytes.
struct FileStamp {
    qint64 size = -1;
    QDateTime modified;

    static FileStamp of(const QString &path)
    {
        const QFileInfo info(path);
        return {info.exists() ? info.size() : -1, info.fileTime(QFileDevice::FileModificationTime)};
    }

    friend bool operator==(const FileStamp &, const FileStamp &) = default;
};

class FileReader final : public ByteReader {
public:
    FileReader(const QString &path, std::function<void()> after_read) : path_(path), after_read_(std::move(after_read))
    {
        files_.emplace_back(path);
        if (!files_.front().open(QIODevice::ReadOnly | QIODevice::Unbuffered))
            throw FileError(path, reason_of(files_.front()));
        // Taken from the open file, so that a folder or a file that went
        // meanwhile can't pass for an empty file.
        stamp_ = {files_.front().size(), files_.front().fileTime(QFileDevice::FileModificationTime)};
    }

    std::uint64_t size() const override { return static_cast<std::uint64_t>(std::max<qint64>(stamp_.size, 0)); }

    void open_handles(std::size_t count) override
    {
        while (files_.size() < count) {
            QFile &file = files_.emplace_back(path_);
            if (!file.open(QIODevice::ReadOnly | QIODevice::Unbuffered))
                throw FileError(path_, reason_of(file));
        }
    }

    void read(std::size_t handle, std::uint64_t offset, char *into, std::size_t count) override
    {
        QFile &file = files_[handle];
        if (!file.seek(static_cast<qint64>(offset)))
            throw FileError(path_, file.errorString());
        while (count > 0) {
            const qint64 got = file.read(into, static_cast<qint64>(count));
            if (got < 0)
                throw FileError(path_, file.errorString());
            if (got == 0)
                throw FileError(path_, changed_while_read()); // it ends before its size
            into += got;
            count -= static_cast<std::size_t>(got);
        }
        if (after_read_)
            after_read_();
    }

    void check_unchanged() override
    {
        if (FileStamp::of(path_) != stamp_)
            throw FileError(path_, changed_while_read());
    }

private:
    QString path_;
    std::function<void()> after_read_;
    std::deque<QFile> files_; // one handle per reading thread; a deque keeps them in place
    FileStamp stamp_;
};

class MemoryReader final : public ByteReader {
public:
    explicit MemoryReader(std::string_view bytes) : bytes_(bytes) {}
    std::uint64_t size() const override { return bytes_.size(); }
    void open_handles(std::size_t) override {}
    void read(std::size_t, std::uint64_t offset, char *into, std::size_t count) override
    {
        std::memcpy(into, bytes_.data() + offset, count);
    }
    void check_unchanged() override {}

private:
    std::string_view bytes_;
};

} // namespace

std::unique_ptr<ByteReader> file_reader(const QString &path, std::function<void()> after_read)
{
    return std::make_unique<FileReader>(path, std::move(after_read));
}

std::unique_ptr<ByteReader> memory_reader(std::string_view bytes) { return std::make_unique<MemoryReader>(bytes); }

BlockSource::BlockSource(ByteReader &reader, std::size_t capacity, std::uint64_t from)
    : reader_(reader), capacity_(std::max<std::size_t>(capacity, 1)), offset_(from)
{
    // No bigger than the bytes there are to read.
    capacity_ = static_cast<std::size_t>(std::min<std::uint64_t>(capacity_, std::max<std::uint64_t>(reader.size(), 1)));
}

Window BlockSource::first() { return fill(0); }

Window BlockSource::next(std::size_t keep)
{
    const std::size_t kept = filled_ - keep;
    std::memmove(buffer_.get() + PADDING, buffer_.get() + PADDING + keep, kept);
    if (kept == capacity_)
        capacity_ *= 2;
    return fill(kept);
}

Window BlockSource::fill(std::size_t kept)
{
    if (buffer_size_ < capacity_ + 2 * PADDING) {
        const std::size_t size = capacity_ + 2 * PADDING;
        char *const grown = static_cast<char *>(std::realloc(buffer_.get(), size));
        if (!grown)
            throw std::bad_alloc();
        if (!buffer_)
            std::memset(grown, 0, PADDING); // the zeros before the text
        static_cast<void>(buffer_.release());
        buffer_.reset(grown);
        buffer_size_ = size;
    }
    const std::uint64_t left = reader_.size() - offset_;
    const auto wanted = static_cast<std::size_t>(std::min<std::uint64_t>(capacity_ - kept, left));
    char *const into = buffer_.get() + PADDING + kept;
    if (wanted > 0)
        reader_.read(0, offset_, into, wanted);
    offset_ += wanted;
    filled_ = kept + wanted;
    // Zeros after the text, also where an earlier window left bytes.
    std::memset(into + wanted, 0, PADDING);
    return window();
}

Window BlockSource::window() const
{
    const std::string_view text(buffer_.get() + PADDING, filled_);
    const std::string_view readable(buffer_.get(), filled_ + 2 * PADDING);
    return {text, readable, offset_ == reader_.size(), offset_ - filled_};
}

} // namespace dxf
