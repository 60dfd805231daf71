#include "core/files.h"

#include "core/file_error.h"
#include "core/reasons.h"
#include "core/thread_team.h"

#include <QDateTime>
#include <QDir>
#include <QFile>
#include <QFileInfo>
#include <QSaveFile>
#include <QStorageInfo>

#include <algorithm>
#include <cerrno>
#include <cstring>
#include <optional>
#include <vector>

namespace {

// Why a write came out short without an error of its own: the disk is full
// or the file met a size limit. The errno of the last write tells which,
// where the system sets it.
QString short_write_reason(int write_errno)
{
    if (write_errno == ENOSPC || write_errno == EFBIG)
        return reason_of_errno(write_errno);
    return QStringLiteral("Dosyanın tamamı yazılamadı (disk dolu ya da dosya boyutu sınırına "
                          "ulaşılmış olabilir).");
}

void write_all(QSaveFile &file, const QByteArray &bytes)
{
    errno = 0;
    const qint64 written = file.write(bytes);
    const int write_errno = errno;
    if (written != bytes.size()) {
        const QString reason = file.error() == QFileDevice::NoError ? short_write_reason(write_errno) : reason_of(file);
        file.cancelWriting();
        throw FileError(file.fileName(), reason);
    }
}

// Why a file or folder could not be made at `path`. On a read-only volume
// the system's access check says "not writable" or "permission denied", and
// Qt words it so too; the volume is what the user can do something about.
QString refusal_reason(const QString &path, const QString &reason)
{
    return on_read_only_volume(path) ? reason_text(FileReason::ReadOnlyFileSystem) : reason;
}

void commit(QSaveFile &file)
{
    if (!file.commit())
        throw FileError(file.fileName(), reason_of(file));
}

void open_for_replacing(QSaveFile &file)
{
    // Writing straight into the target when the folder forbids a temporary
    // file beside it would lose the atomic replacement; refuse instead.
    file.setDirectWriteFallback(false);
    // Unbuffered: a short write (full disk) then shows in write()'s count.
    // Buffered, QSaveFile flushes on commit, loses that error and commits a
    // cut-off file.
    if (!file.open(QIODevice::WriteOnly | QIODevice::Unbuffered))
        throw FileError(file.fileName(), refusal_reason(file.fileName(), reason_of(file)));
}

// A file of at least this many bytes is read in pieces of at least this
// size on several threads: copying a large file out of the system's cache
// and the first touch of the memory it goes to are most of its reading.
constexpr qint64 piece_bytes = qint64{2} << 20;

// The `size` bytes of the regular file at `path`, read in pieces side by
// side; nothing when a piece cannot be read whole or the file's size has
// changed meanwhile, and the caller reads it from the start in one go.
std::optional<QByteArray> read_in_pieces(const QString &path, qint64 size)
{
    const std::size_t pieces = std::min(processors(), static_cast<std::size_t>(size / piece_bytes));
    if (pieces < 2)
        return std::nullopt;
    QByteArray bytes(size, Qt::Uninitialized);
    char *const into = bytes.data();
    std::vector<char> whole(pieces, 0);
    ThreadTeam team(pieces);
    team.run(pieces, [&](std::size_t i) {
        const qint64 from = size * static_cast<qint64>(i) / static_cast<qint64>(pieces);
        const qint64 to = size * static_cast<qint64>(i + 1) / static_cast<qint64>(pieces);
        QFile file(path);
        if (file.open(QIODevice::ReadOnly | QIODevice::Unbuffered) && file.seek(from))
            whole[i] = file.read(into + from, to - from) == to - from;
    });
    if (std::find(whole.begin(), whole.end(), 0) != whole.end() || QFileInfo(path).size() != size)
        return std::nullopt;
    return bytes;
}

} // namespace

QByteArray read_file(const QString &path)
{
    QFile file(path);
    const QFileInfo info(path);
    if (info.isDir())
        throw FileError(path, reason_text(FileReason::FolderNotFile));
    if (info.isFile() && info.size() >= 2 * piece_bytes)
        if (std::optional<QByteArray> bytes = read_in_pieces(path, info.size()))
            return std::move(*bytes);
    if (!file.open(QIODevice::ReadOnly))
        throw FileError(path, reason_of(file));
    QByteArray bytes = file.readAll();
    if (file.error() != QFileDevice::NoError)
        throw FileError(path, reason_of(file));
    return bytes;
}

AtomicFileWriter::AtomicFileWriter(const QString &path) : file_(std::make_unique<QSaveFile>(path))
{
    open_for_replacing(*file_);
}

AtomicFileWriter::~AtomicFileWriter() = default;

void AtomicFileWriter::write(std::string_view bytes)
{
    write_all(*file_, QByteArray::fromRawData(bytes.data(), static_cast<qsizetype>(bytes.size())));
}

void AtomicFileWriter::commit() { ::commit(*file_); }

void AtomicFileWriter::cancel() { file_->cancelWriting(); }

void write_file_atomically(const QString &path, const QByteArray &bytes)
{
    AtomicFileWriter file(path);
    file.write(std::string_view(bytes.constData(), static_cast<std::size_t>(bytes.size())));
    file.commit();
}

bool write_file_atomically_unless_called_off(const QString &path, const QByteArray &bytes,
                                             const std::function<bool()> &called_off)
{
    AtomicFileWriter file(path);
    file.write(std::string_view(bytes.constData(), static_cast<std::size_t>(bytes.size())));
    if (called_off()) {
        file.cancel();
        return false;
    }
    file.commit();
    return true;
}

namespace {

// Six ASCII letters with both cases among them: the placeholder of a
// replacement's temporary name, as QSaveFile fills it in.
bool is_replacement_placeholder(QStringView text)
{
    if (text.size() != 6)
        return false;
    bool upper = false;
    bool lower = false;
    for (const QChar c : text) {
        if (c >= u'A' && c <= u'Z')
            upper = true;
        else if (c >= u'a' && c <= u'z')
            lower = true;
        else
            return false;
    }
    return upper && lower;
}

} // namespace

QStringList remove_leftover_replacements(const QString &path)
{
    const QFileInfo target(path);
    const QString prefix = target.fileName() + u'.';
    const QDir folder = target.absoluteDir();
    QStringList removed;
    const QStringList names = folder.entryList(QDir::Files | QDir::Hidden | QDir::System | QDir::NoSymLinks);
    for (const QString &name : names) {
        if (!name.startsWith(prefix) || !is_replacement_placeholder(QStringView(name).mid(prefix.size())))
            continue;
        if (QFile::remove(folder.filePath(name)))
            removed.append(name);
    }
    return removed;
}

void copy_file_with_metadata(const QString &from, const QString &to)
{
    const QFileInfo source(from);
    if (!source.exists())
        throw FileError(from, reason_text(FileReason::NotFound));
    const QFileInfo target(to);
    if (target.exists() && source.canonicalFilePath() == target.canonicalFilePath())
        throw FileError(to, QStringLiteral("Kaynak ve hedef aynı dosya."));

    QFile input(from);
    if (!input.open(QIODevice::ReadOnly))
        throw FileError(from, reason_of(input));
    const QByteArray bytes = input.readAll();
    if (input.error() != QFileDevice::NoError)
        throw FileError(from, reason_of(input));
    const QDateTime accessed = input.fileTime(QFileDevice::FileAccessTime);
    const QDateTime modified = input.fileTime(QFileDevice::FileModificationTime);
    const QFileDevice::Permissions permissions = input.permissions();
    input.close();

    QSaveFile output(to);
    open_for_replacing(output);
    write_all(output, bytes);
    // The temporary file takes the times and bits before it replaces the
    // target, so the copy is complete the moment it appears. The data must
    // be flushed first or the final write would touch the times again.
    if (!output.flush()) {
        const QString reason = reason_of(output);
        output.cancelWriting();
        throw FileError(to, reason);
    }
    // The bytes are the copy. FAT and exFAT sticks refuse permission bits and
    // some network shares refuse times: the copy goes on without them.
    output.setPermissions(permissions);
    output.setFileTime(accessed, QFileDevice::FileAccessTime);
    output.setFileTime(modified, QFileDevice::FileModificationTime);
    output.unsetError();
    commit(output);
}

void make_folder(const QString &path)
{
    const QFileInfo info(path);
    if (info.isDir())
        return;
    if (info.exists())
        throw FileError(path, QStringLiteral("Bu adda bir dosya var; klasör oluşturulamadı."));
    if (!QDir().mkpath(path)) {
        // QDir gives no reason of its own; the nearest existing parent tells.
        QString parent = info.absolutePath();
        while (!QFileInfo::exists(parent) && parent != QDir(parent).absoluteFilePath(".."))
            parent = QFileInfo(parent).absolutePath();
        const QFileInfo parent_info(parent);
        if (on_read_only_volume(parent))
            throw FileError(path, reason_text(FileReason::ReadOnlyFileSystem));
        const QString reason = parent_info.isDir() && !parent_info.isWritable()
            ? QStringLiteral("Erişim izni yok: %1 klasörüne yazılamıyor.").arg(QDir::toNativeSeparators(parent))
            : QStringLiteral("Klasör oluşturulamadı.");
        throw FileError(path, reason);
    }
}

bool on_read_only_volume(const QString &path)
{
    QString folder = QFileInfo(path).absoluteFilePath();
    while (!QFileInfo(folder).isDir()) {
        const QString parent = QFileInfo(folder).absolutePath();
        if (parent == folder)
            return false;
        folder = parent;
    }
    const QStorageInfo volume(folder);
    return volume.isValid() && volume.isReadOnly();
}

QString unused_sibling_name(const QString &path, const QString &tag)
{
    const QString stamp = QDateTime::currentDateTime().toString(QStringLiteral("yyyyMMdd-HHmmss"));
    QString candidate = QStringLiteral("%1.%2-%3").arg(path, tag, stamp);
    for (int n = 2; QFileInfo::exists(candidate); ++n)
        candidate = QStringLiteral("%1.%2-%3-%4").arg(path, tag, stamp).arg(n);
    return candidate;
}

void move_file(const QString &from, const QString &to)
{
    QFile file(from);
    if (!file.rename(to))
        throw FileError(from, reason_of(file));
}

namespace {

// The hash's steps: four independent lanes of multiply-and-fold over 8-byte
// words keep the multiplier busy; the tail and the length go into the end.
constexpr std::uint64_t hash_multiplier = 0xFF51AFD7ED558CCDull;

std::uint64_t mix(std::uint64_t h, std::uint64_t word)
{
    h = (h ^ word) * hash_multiplier;
    return h ^ (h >> 29);
}

// Folds the whole blocks of 32 bytes at `p` into the lanes; returns where
// the bytes after them start.
const char *add_blocks(std::uint64_t (&lanes)[4], const char *p, std::size_t blocks)
{
    // In locals: stores through the lanes would be reloaded after every
    // byte read, as a char may alias them.
    std::uint64_t h0 = lanes[0], h1 = lanes[1], h2 = lanes[2], h3 = lanes[3];
    const auto word_at = [](const char *at) {
        std::uint64_t word;
        std::memcpy(&word, at, sizeof word);
        return word;
    };
    for (; blocks > 0; --blocks, p += 32) {
        h0 = mix(h0, word_at(p));
        h1 = mix(h1, word_at(p + 8));
        h2 = mix(h2, word_at(p + 16));
        h3 = mix(h3, word_at(p + 24));
    }
    lanes[0] = h0;
    lanes[1] = h1;
    lanes[2] = h2;
    lanes[3] = h3;
    return p;
}

} // namespace

void ContentHasher::add(std::string_view bytes)
{
    const char *p = bytes.data();
    std::size_t left = bytes.size();
    size_ += left;
    if (held_size_ > 0) {
        const std::size_t taken = std::min(left, block - held_size_);
        std::memcpy(held_ + held_size_, p, taken);
        held_size_ += taken;
        p += taken;
        left -= taken;
        if (held_size_ < block)
            return;
        add_blocks(lanes_, held_, 1);
        held_size_ = 0;
    }
    p = add_blocks(lanes_, p, left / block);
    held_size_ = left % block;
    if (held_size_ > 0)
        std::memcpy(held_, p, held_size_);
}

std::uint64_t ContentHasher::value() const
{
    std::uint64_t h = size_;
    for (std::uint64_t each : lanes_)
        h = mix(h, each);
    const char *p = held_;
    std::size_t left = held_size_;
    while (left > 0) {
        std::uint64_t word = 0;
        const std::size_t n = std::min(left, sizeof word);
        std::memcpy(&word, p, n);
        h = mix(h, word);
        p += n;
        left -= n;
    }
    return mix(h, h >> 31);
}

std::uint64_t content_hash(std::string_view bytes)
{
    ContentHasher hasher;
    hasher.add(bytes);
    return hasher.value();
}

FileStamp stamp_of(const QString &path, std::string_view bytes)
{
    if (!QFileInfo::exists(path))
        return {};
    return stamp_of(path, static_cast<qint64>(bytes.size()), content_hash(bytes));
}

FileStamp stamp_of(const QString &path, qint64 size, std::uint64_t hash)
{
    const QFileInfo file(path);
    FileStamp stamp;
    stamp.exists = file.exists();
    if (!stamp.exists)
        return stamp;
    stamp.size = size;
    stamp.modified = file.lastModified();
    stamp.hash = hash;
    return stamp;
}

bool unchanged_since(const QString &path, const FileStamp &stamp)
{
    const QFileInfo file(path);
    if (!file.exists() && !file.isSymLink())
        return !stamp.exists;
    if (!stamp.exists || file.isDir() || file.size() != stamp.size || file.lastModified() != stamp.modified)
        return false;
    // Mapped rather than read: the check reads the page cache in place
    // instead of copying the whole file before every save.
    QFile content(path);
    if (!content.open(QIODevice::ReadOnly))
        return false;
    const qint64 size = content.size();
    if (size != stamp.size)
        return false;
    if (size == 0)
        return content_hash({}) == stamp.hash;
    if (uchar *mapped = content.map(0, size)) {
        const bool same =
            content_hash(std::string_view(reinterpret_cast<const char *>(mapped), static_cast<std::size_t>(size)))
            == stamp.hash;
        content.unmap(mapped);
        return same;
    }
    const QByteArray bytes = content.readAll();
    return content.error() == QFileDevice::NoError
        && content_hash(std::string_view(bytes.constData(), static_cast<std::size_t>(bytes.size()))) == stamp.hash;
}
