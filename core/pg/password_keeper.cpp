/*
 * Builds the names a keyring entry is found by; an empty host and "localhost" give one key.
 */
#include "core/pg/password_keeper.h"

#include "core/identity.h"

QString password_service() { return APP; }

QString password_key(const ServerAddress &address)
{
    return QStringLiteral("%1@%2:%3/%4")
        .arg(address.user, address.host.isEmpty() ? QStringLiteral("localhost") : address.host)
        .arg(address.port)
        .arg(address.database);
}
