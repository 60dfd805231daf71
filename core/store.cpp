#include "core/store.h"

#include "core/file_error.h"
#include "core/files.h"
#include "core/identity.h"
#include "core/line_end.h"
#include "core/thread_team.h"

#include <QFileInfo>

#include <array>
#include <string_view>

namespace {

constexpr std::array<std::string_view, 5> standard_collections = {"projects", "daily", "metraj", "hakedis", "dxf"};

// A Windows editor puts a byte-order mark in front of a file fixed by hand;
// RFC 8259 lets a reader ignore it, and the next save writes none.
std::string_view without_byte_order_mark(std::string_view text)
{
    constexpr std::string_view mark = "\xEF\xBB\xBF";
    return text.substr(0, mark.size()) == mark ? text.substr(mark.size()) : text;
}

std::optional<Json> parse_file(const QByteArray &bytes, QString *reason)
{
    const std::string_view whole(bytes.constData(), static_cast<std::size_t>(bytes.size()));
    const std::string_view text = without_byte_order_mark(whole);
    JsonError error;
    std::optional<Json> value = parse_json(text, &error);
    if (!value && reason)
        *reason = QStringLiteral("%1 (bayt %2)")
                      .arg(QString::fromStdString(error.message))
                      .arg(error.offset + (whole.size() - text.size()));
    return value;
}

// Why a parsed document can't be the data document, or empty when it can.
QString unusable_because(const Json &document)
{
    if (!document.is_object())
        return QStringLiteral("Dosyanın en üst değeri bir nesne değil.");
    for (std::string_view key : standard_collections) {
        const Json *collection = document.find(key);
        if (collection && !collection->is_array())
            return QStringLiteral("\"%1\" bir liste değil.").arg(QString::fromUtf8(key.data(), key.size()));
    }
    return {};
}

void add_missing_collections(Json &document)
{
    for (std::string_view key : standard_collections)
        if (!document.find(key))
            document.set(key, Json::array());
}

} // namespace

Json default_document()
{
    Json document = Json::object();
    add_missing_collections(document);
    return document;
}

Json load_json(const QString &path, const Json &fallback)
{
    try {
        std::optional<Json> value = parse_file(read_file(path), nullptr);
        return value ? std::move(*value) : fallback;
    } catch (const FileError &) {
        return fallback;
    }
}

FileStamp save_json(const QString &path, const Json &data)
{
    ensure();
    // The text goes to the disk piece by piece as it is written, never held
    // whole: a drawing's million layer records would hold it twice over the
    // records themselves. The stamp's hash is taken on the way.
    AtomicFileWriter file(path);
    ContentHasher hash;
    qint64 size = 0;
    write_json_in_pieces(
        data, line_end(),
        [&](std::string_view piece) {
            file.write(piece);
            size += static_cast<qint64>(piece.size());
        },
        [&hash](std::string_view piece) { hash.add(piece); });
    file.commit();
    return stamp_of(path, size, hash.value());
}

Json data() { return load_json(DATA_FILE, default_document()); }

void save_data(const Json &d) { save_json(DATA_FILE, d); }

LoadedDocument load_document(const QString &path)
{
    LoadedDocument loaded;
    loaded.document = default_document();
    if (!QFileInfo::exists(path) && !QFileInfo(path).isSymLink())
        return loaded;

    try {
        const QByteArray bytes = read_file(path);
        // The stamp's hash is taken beside the parse.
        std::optional<Json> value;
        ThreadTeam(2).run(2, [&](std::size_t i) {
            if (i == 0)
                value = parse_file(bytes, &loaded.reason);
            else
                loaded.stamp = stamp_of(path, std::string_view(bytes.constData(), static_cast<std::size_t>(bytes.size())));
        });
        if (value) {
            loaded.reason = unusable_because(*value);
            if (loaded.reason.isEmpty()) {
                add_missing_collections(*value);
                loaded.document = std::move(*value);
                loaded.state = LoadedDocument::State::Loaded;
                return loaded;
            }
        }
    } catch (const FileError &error) {
        loaded.reason = error.reason();
    }

    loaded.state = LoadedDocument::State::Unusable;
    loaded.aside = unused_sibling_name(path, QStringLiteral("unreadable"));
    return loaded;
}

void set_unusable_file_aside(const QString &path, const QString &aside)
{
    if (!QFileInfo::exists(path) && !QFileInfo(path).isSymLink())
        return;
    move_file(path, aside);
}
