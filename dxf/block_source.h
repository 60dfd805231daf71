#pragma once

#include <QString>

#include <cstddef>
#include <cstdlib>
#include <cstdint>
#include <functional>
#include <memory>
#include <string_view>
#include <vector>

// The block source: the bytes of a drawing, read with ordinary reads into a
// buffer of a fixed size and handed on window by window. The tail of a
// window that its reader could not use yet (an unfinished line) is carried
// over to the front of the next one. The file is checked for changes while
// it is read: one that shrinks, grows or is written meanwhile is a read
// error, never a crash.

namespace dxf {

// Reads the bytes at given offsets. Reads with different `handle` numbers
// may run at once on different threads.
class ByteReader {
public:
    virtual ~ByteReader() = default;
    // The number of bytes there are to read.
    virtual std::uint64_t size() const = 0;
    // Makes handles 0 to count - 1 ready.
    virtual void open_handles(std::size_t count) = 0;
    // Reads `count` bytes from `offset`, all of them: they lie below size().
    virtual void read(std::size_t handle, std::uint64_t offset, char *into, std::size_t count) = 0;
    // After the last read: throws when the bytes changed meanwhile.
    virtual void check_unchanged() = 0;
};

// A file on disk. Its size and modification time are taken when it is
// opened and compared after the last read; a read that ends early or fails
// raises FileError. `after_read`, when given, runs after every read (a seam
// for tests that change the file while it is read).
std::unique_ptr<ByteReader> file_reader(const QString &path, std::function<void()> after_read = {});

// Bytes held in memory, copied as if read from a file.
std::unique_ptr<ByteReader> memory_reader(std::string_view bytes);

// A window of the text: bytes from the text's start or from the first byte
// the reader kept of the last window on.
struct Window {
    std::string_view text;
    std::string_view readable; // the text and the bytes around it that may be read
    bool last = false;         // the text runs to the end of the bytes
    std::uint64_t offset = 0;  // the text's place in the bytes
};

// Hands on the bytes of a reader window by window through one buffer of
// `capacity` bytes, which grows only when one window's text is not enough
// for its reader to take a single line.
class BlockSource {
public:
    // From the byte at `from` on.
    BlockSource(ByteReader &reader, std::size_t capacity, std::uint64_t from = 0);

    // The first window.
    Window first();
    // The next window, starting with the bytes of the last one from `keep`
    // on. Keeping all of them makes the buffer grow.
    Window next(std::size_t keep);
    // After the last window: throws FileError when the bytes changed.
    void finish() { reader_.check_unchanged(); }
    // The bytes a window may hold now.
    std::size_t capacity() const { return capacity_; }

private:
    Window fill(std::size_t kept);
    Window window() const;

    // Grown in place where the C library can (a large block is remapped,
    // not copied), so that a long line does not hold the old buffer and
    // the new one at once.
    struct FreeBytes {
        void operator()(char *bytes) const { std::free(bytes); }
    };

    ByteReader &reader_;
    std::unique_ptr<char[], FreeBytes> buffer_; // PADDING bytes, the text, PADDING bytes
    std::size_t buffer_size_ = 0;
    std::size_t capacity_;
    std::size_t filled_ = 0;   // bytes of text in the buffer
    std::uint64_t offset_ = 0; // of the byte after them in the reader
};

// Bytes held in memory as one window, read in place.
class WholeBytes {
public:
    explicit WholeBytes(std::string_view bytes) : bytes_(bytes) {}
    Window first() const { return {bytes_, bytes_, true}; }
    Window next(std::size_t) const { return first(); }

private:
    std::string_view bytes_;
};

} // namespace dxf
