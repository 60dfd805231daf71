#pragma once

#include <QLockFile>
#include <QString>

#include <memory>

// Takes the lock file in the data folder that keeps a second instance from
// running on the same data. Returns null when another running instance holds
// it; a lock left behind by a crashed run is taken over.
std::unique_ptr<QLockFile> lock_data_folder(const QString &data_dir);
