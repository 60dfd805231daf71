#pragma once

// An office on a test server: the roles and rights the README sets up (an
// administrator who owns the database and prepares its tables, a group
// with the rights the program needs, one role per user in the group), and a
// fresh database per test.

#include "core/pg/shared_store.h"
#include "tests/support/pg_server.h"

#include <QString>

#include <memory>

class Office {
public:
    // Starts the server and makes the roles "yonetici", "ayse" and "mehmet".
    bool set_up(const QStringList &settings = {});
    // A new database, its tables prepared by the administrator.
    bool new_database();
    // A store of `user` connected to the current database; null with the
    // reason as a test failure message in error().
    std::unique_ptr<SharedStore> open(const QString &user);

    PgServer &server() { return server_; }
    const QString &database() const { return database_; }
    QString password(const QString &user) const;
    QString error() const { return error_.isEmpty() ? server_.error() : error_; }

private:
    PgServer server_;
    QString database_;
    int databases_ = 0;
    QString admin_password_ = random_password();
    QString user_password_ = random_password();
    QString error_;
};
