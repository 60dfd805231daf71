#pragma once

#include <QString>

// The product's identity and paths.

extern const QString COMPANY;       // "Brelvok"
extern const QString APP;           // "Tarvelo"
extern const QString DESC;          // one-line description under the name
extern const QString VERSION;       // compared with the version feed
extern const QString VERSION_LABEL; // the version as the user sees it
extern const QString UPDATE_URL;    // the version feed

// Fixed at start-up by init_data_paths() and init_program_paths().
extern QString DATA_DIR;  // APPDATA (or the home folder)/Brelvok/Tarvelo
extern QString DATA_FILE; // DATA_DIR/data.json
extern QString BASE;      // the folder of the program's executable
extern QString LOGO;      // BASE/assets/brelvok.png

// The data folder rule: APPDATA when set and not empty, else the home folder,
// joined with Brelvok and Tarvelo.
QString data_dir_for(const QString &appdata, const QString &home);

// Sets DATA_DIR and DATA_FILE from the environment. Runs before the
// application object exists.
void init_data_paths();
// Sets BASE and LOGO from the folder of the executable.
void init_program_paths(const QString &program_dir);

// Creates DATA_DIR with every missing folder above it; throws FileError.
void ensure();
