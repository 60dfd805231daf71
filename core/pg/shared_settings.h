#pragma once

#include "core/pg/server_address.h"

#include <QString>

#include <optional>

// The shared store the program opens its data from, kept in a small file
// in the data folder once the user connected. It never holds a password.
struct SharedSettings {
    ServerAddress address;
    // Whether the program opens the shared store (true) or the data file.
    bool active = false;
    // Whether the password of `address` is kept in the system's keyring
    // (the password itself is never in this file).
    bool remember_password = false;
};

// "sunucu.json" in `data_folder`.
QString shared_settings_path(const QString &data_folder);

// The settings the file holds; none when it is missing or unusable.
std::optional<SharedSettings> read_shared_settings(const QString &path);
// Replaces the file atomically; throws FileError.
void write_shared_settings(const QString &path, const SharedSettings &settings);
