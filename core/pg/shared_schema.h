#pragma once

#include <QString>

class PgConnection;

// The shared store's tables, created and brought up to date by the program:
// `schema_version` holds the migrations applied, each of which runs in one
// transaction under a lock that keeps two programs starting at once apart.

// The newest schema this program knows.
int current_schema_version();

// Applies the missing migrations. A database already up to date needs no
// right beyond reading `schema_version`. False with a Turkish `reason` when
// a migration fails (nothing of it stays) or the database is newer than the
// program.
bool prepare_schema(PgConnection &connection, QString *reason);
