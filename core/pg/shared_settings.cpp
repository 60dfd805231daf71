/*
 * Reads and writes the JSON file that says which server to open and whether to open it. Reading is
 * lenient: a member that is missing or of the wrong type leaves the default, and only a file whose
 * top level is no object gives no settings at all.
 */
#include "core/pg/shared_settings.h"

#include "core/files.h"
#include "core/json.h"
#include "core/line_end.h"
#include "core/store.h"
#include "core/text_convert.h"

#include <QDir>

namespace {

QString text_member(const Json &object, std::string_view key)
{
    const Json *value = object.find(key);
    return value && value->is_string() ? QString::fromStdString(value->as_string()) : QString();
}

} // namespace

QString shared_settings_path(const QString &data_folder)
{
    return QDir(data_folder).filePath(QStringLiteral("sunucu.json"));
}

std::optional<SharedSettings> read_shared_settings(const QString &path)
{
    const Json read = load_json(path, Json());
    if (!read.is_object())
        return std::nullopt;
    SharedSettings settings;
    settings.address.host = text_member(read, "host");
    settings.address.database = text_member(read, "database");
    settings.address.user = text_member(read, "user");
    // The port has to be a whole number from 1 to 65535. With 0, 65536 or the text "5432" the
    // default of ServerAddress stays.
    if (const Json *port = read.find("port");
        port && port->is_integer() && port->as_integer() > 0 && port->as_integer() < 65536)
        settings.address.port = static_cast<int>(port->as_integer());
    // Only a real JSON true switches this on; a missing member, 1 or "true" counts as false, and
    // so for remember_password below.
    const Json *active = read.find("active");
    settings.active = active && active->is_bool() && active->as_bool();
    const Json *remember = read.find("remember_password");
    settings.remember_password = remember && remember->is_bool() && remember->as_bool();
    return settings;
}

void write_shared_settings(const QString &path, const SharedSettings &settings)
{
    Json written(Json::Object{
        {"host", to_json(settings.address.host)},
        {"port", Json(std::int64_t{settings.address.port})},
        {"database", to_json(settings.address.database)},
        {"user", to_json(settings.address.user)},
        {"active", Json(settings.active)},
    });
    // Only a remembered password adds a member: the file of a user who never
    // asked for it stays as it was.
    if (settings.remember_password)
        written.members().emplace_back("remember_password", Json(true));
    write_file_atomically(path, QByteArray::fromStdString(write_json(written, line_end())));
}
