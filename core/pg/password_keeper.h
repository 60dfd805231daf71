#pragma once

#include "core/pg/server_address.h"

#include <QString>

#include <memory>
#include <optional>

// Where a password the user asked to be remembered is kept: the system's
// keyring, never a file of the program's. One password per connection.
class PasswordKeeper {
public:
    virtual ~PasswordKeeper() = default;

    // The password kept for `address`; none, with `reason` in Turkish, when
    // none is kept or the keyring can't be read.
    virtual std::optional<QString> read(const ServerAddress &address, QString *reason) = 0;
    // Keeps `password` for `address`, replacing one kept before; false with
    // `reason` when the keyring refuses it.
    virtual bool keep(const ServerAddress &address, const QString &password, QString *reason) = 0;
    // Forgets the password of `address`; true also when none was kept.
    virtual bool forget(const ServerAddress &address, QString *reason) = 0;
};

// The keyring's service name for the program's passwords.
QString password_service();
// The keyring's key of the password of `address`: its user, host, port and
// database, so that two connections never share a password.
QString password_key(const ServerAddress &address);

#ifdef TARVELO_KEYCHAIN
// The system's keyring (Secret Service, KWallet, the Windows credential
// store or the macOS keychain, through QtKeychain). Each call waits for the
// keyring's answer.
std::unique_ptr<PasswordKeeper> system_keyring();
#endif
