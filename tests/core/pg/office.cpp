/*
 * Builds the test office in three stages that depend on each other: set_up makes the server and
 * its roles, new_database adds a database with its rights and tables, and open connects a user to
 * the newest database.
 */
#include "tests/core/pg/office.h"

bool Office::set_up(const QStringList &settings)
{
    if (!server_.create(settings) || !server_.start())
        return false;
    // Roles belong to the whole server, so they are made once here, while the grants below are
    // repeated for each database. The two users get their rights through the group, which can't
    // log in itself.
    return server_.create_role(QStringLiteral("yonetici"), admin_password_)
        && server_.create_role(QStringLiteral("ayse"), user_password_)
        && server_.create_role(QStringLiteral("mehmet"), user_password_)
        && server_.run(QStringLiteral("postgres"),
                       {"CREATE ROLE tarvelo_ofis NOLOGIN", "GRANT tarvelo_ofis TO ayse, mehmet"});
}

QString Office::password(const QString &user) const
{
    // Any name but the administrator's gets the users' shared password, so a misspelt user is not
    // noticed here.
    return user == QLatin1String("yonetici") ? admin_password_ : user_password_;
}

bool Office::new_database()
{
    // The counter goes up before its use, giving ofis_1, then ofis_2.
    database_ = QStringLiteral("ofis_%1").arg(++databases_);
    if (!server_.create_database(database_, QStringLiteral("yonetici")))
        return false;
    // As in the README: the group may read, add and change rows, and use the
    // sequences; no one but the administrator may delete a row or change a
    // table.
    if (!server_.run(database_,
                     {"REVOKE ALL ON DATABASE " + database_.toStdString() + " FROM PUBLIC",
                      "GRANT CONNECT ON DATABASE " + database_.toStdString() + " TO tarvelo_ofis",
                      "REVOKE CREATE ON SCHEMA public FROM PUBLIC", "GRANT USAGE ON SCHEMA public TO tarvelo_ofis",
                      "ALTER DEFAULT PRIVILEGES FOR ROLE yonetici IN SCHEMA public"
                      " GRANT SELECT, INSERT, UPDATE ON TABLES TO tarvelo_ofis",
                      "ALTER DEFAULT PRIVILEGES FOR ROLE yonetici IN SCHEMA public"
                      " GRANT USAGE, UPDATE ON SEQUENCES TO tarvelo_ofis"}))
        return false;
    // This first open prepares the tables, so it must follow the default privileges: PostgreSQL
    // applies those only to objects created afterwards.
    return open(QStringLiteral("yonetici")) != nullptr;
}

std::unique_ptr<SharedStore> Office::open(const QString &user)
{
    auto store = std::make_unique<SharedStore>();
    QString reason;
    if (!store->open(server_.address(database_, user), password(user), &reason)) {
        error_ = QStringLiteral("%1 could not open %2: %3").arg(user, database_, reason);
        return nullptr;
    }
    return store;
}
