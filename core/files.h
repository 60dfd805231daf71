#pragma once

#include <QByteArray>
#include <QDateTime>
#include <QString>
#include <QStringList>

#include <cstdint>
#include <functional>
#include <memory>
#include <string_view>

// File operations that throw FileError with the path and the system's reason.

// Reads the whole file.
QByteArray read_file(const QString &path);

// Replaces the file's content atomically: the bytes go to a temporary file
// beside it, which then takes the file's place, so a failure leaves any
// earlier file whole.
void write_file_atomically(const QString &path, const QByteArray &bytes);

// A replacement of a file's content written piece by piece, as
// write_file_atomically writes it whole: the bytes go to a temporary file
// beside it, which takes the file's place on commit(). Without a commit (a
// failed write, an exception on the way) the temporary file goes and any
// earlier file stays whole. Throws FileError.
class AtomicFileWriter {
public:
    explicit AtomicFileWriter(const QString &path);
    ~AtomicFileWriter();
    AtomicFileWriter(const AtomicFileWriter &) = delete;
    AtomicFileWriter &operator=(const AtomicFileWriter &) = delete;

    void write(std::string_view bytes);
    // Flushes the bytes to the disk and puts the file in its place.
    void commit();
    // Removes the temporary file; the earlier file stays as it was.
    void cancel();

private:
    std::unique_ptr<class QSaveFile> file_;
};

// As write_file_atomically, but `called_off` is asked once the bytes are
// written, before they take the file's place: when it says so, the temporary
// file goes, any earlier file stays as it was and false is returned.
bool write_file_atomically_unless_called_off(const QString &path, const QByteArray &bytes,
                                             const std::function<bool()> &called_off);

// Removes what replacements of `path` (write_file_atomically and the
// others above) left beside it when the program was stopped in the middle
// of one: regular files named as a replacement names its temporary file,
// the file's name, a dot and six ASCII letters, both cases among them
// ("data.json.gMbdZy"). A name in letters of one case ("data.json.backup")
// may be a person's and stays, and so does everything else. Call it only
// while no replacement of the file can be running (the data folder's lock
// held). Returns the names removed; one that cannot be removed stays.
QStringList remove_leftover_replacements(const QString &path);

// Copies the bytes of `from` to `to`, atomically as above, with the
// permission bits and the access and modification times where the target
// takes them (a FAT stick takes no permission bits). Refuses to copy a file
// onto itself.
void copy_file_with_metadata(const QString &from, const QString &to);

// Creates the folder and every missing folder above it.
void make_folder(const QString &path);

// Whether the volume that holds `path` (or, where it does not exist yet, the
// nearest folder above it that does) is mounted read-only: a write-protected
// stick, a share or a disk the system mounted read-only.
bool on_read_only_volume(const QString &path);

// Gives the file the name `to`, where no file may stand yet.
void move_file(const QString &from, const QString &to);

// `path` with a suffix such as ".unreadable-20261220-231500" that names no
// existing file yet.
QString unused_sibling_name(const QString &path, const QString &tag);

// What a file held when this program last read or wrote it, to tell later
// whether another program has changed it since.
struct FileStamp {
    bool exists = false;
    qint64 size = 0;
    QDateTime modified;
    std::uint64_t hash = 0;
};

// The stamp of the file at `path` that holds `bytes` (just read or written):
// its size, its modification time now, the bytes' hash.
FileStamp stamp_of(const QString &path, std::string_view bytes);
// The same for a file of `size` bytes whose content_hash() is `hash`.
FileStamp stamp_of(const QString &path, qint64 size, std::uint64_t hash);

// Whether the file at `path` is still the one of `stamp` (or still missing).
// Size and modification time decide; where both agree the content is read
// and its hash compared, since a sync client may restore both.
bool unchanged_since(const QString &path, const FileStamp &stamp);

// A fast 64-bit hash of the bytes, for telling contents apart (not against
// someone who makes them collide on purpose).
std::uint64_t content_hash(std::string_view bytes);

// content_hash() of bytes that come piece by piece: the value after adding
// pieces is content_hash() of the pieces joined.
class ContentHasher {
public:
    void add(std::string_view bytes);
    std::uint64_t value() const;

private:
    static constexpr std::size_t block = 32;
    std::uint64_t lanes_[4] = {0x9E3779B97F4A7C15ull, 0x9E3779B97F4A7C15ull ^ 1, 0x9E3779B97F4A7C15ull ^ 2,
                               0x9E3779B97F4A7C15ull ^ 3};
    std::uint64_t size_ = 0;
    char held_[block] = {}; // the bytes after the last whole block
    std::size_t held_size_ = 0;
};
