/*
 * Derives the data and program paths from the environment and the executable's folder; they stay
 * empty until the init functions run, so ensure() needs init_data_paths() first.
 */
#include "core/identity.h"

#include "core/files.h"

#include <QDir>

const QString COMPANY = QStringLiteral("Brelvok");
const QString APP = QStringLiteral("Tarvelo");
const QString DESC = QStringLiteral("Profesyonel Şantiye Yönetim Platformu");
const QString VERSION = QStringLiteral("1.0.0");
const QString VERSION_LABEL = QStringLiteral("Beta 1.0.0");
const QString UPDATE_URL = QStringLiteral("https://guncelleme.brelvok.com.tr/version.json");

QString DATA_DIR;
QString DATA_FILE;
QString BASE;
QString LOGO;

QString data_dir_for(const QString &appdata, const QString &home)
{
    // An unset variable arrives as an empty string, so one test covers both.
    const QString root = appdata.isEmpty() ? home : appdata;
    // Cleaning drops the doubled slash left by a root such as "/home/a/".
    return QDir::toNativeSeparators(QDir::cleanPath(root + QStringLiteral("/Brelvok/Tarvelo")));
}

void init_data_paths()
{
    DATA_DIR = data_dir_for(qEnvironmentVariable("APPDATA"), QDir::homePath());
    DATA_FILE = QDir::toNativeSeparators(DATA_DIR + QStringLiteral("/data.json"));
}

void init_program_paths(const QString &program_dir)
{
    // Made absolute so that a later change of working directory can't shift BASE or LOGO.
    BASE = QDir::toNativeSeparators(QDir(program_dir).absolutePath());
    LOGO = QDir::toNativeSeparators(BASE + QStringLiteral("/assets/brelvok.png"));
}

void ensure() { make_folder(DATA_DIR); }
