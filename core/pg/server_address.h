#pragma once

#include <QString>

#include <string>
#include <vector>

// Where a shared store lives and how it is reached. Holds no password: that
// is asked when connecting and kept only in memory.
struct ServerAddress {
    QString host; // name or address of the server; empty for this computer
    int port = 5432;
    QString database;
    QString user; // the person's own database role
    // Optional: the numeric address to reach `host` by, while the
    // certificate is still checked against `host` (split name service).
    QString host_address;
    // Optional: the file of trusted certificates instead of the system's.
    QString trusted_certificates;
};

// True for a server on this computer: no host, "localhost", a loopback
// address or a socket folder. Such a server is reached without TLS being
// required; every other one with full verification.
bool is_this_computer(const QString &host);

// The file of the system's trusted certificates (libpq reads one file, so
// the system store is found or, where it is no file, written out as one).
// Empty when none is found.
QString system_certificate_bundle();

// libpq's connection keywords and values for `address` with `password`,
// never joined into one text. The password is the last pair when given.
struct ConnectionKeywords {
    std::vector<std::string> keys;
    std::vector<std::string> values;
};
ConnectionKeywords connection_keywords(const ServerAddress &address, const QString &password);

// A Turkish reason for a failed connection, from libpq's message.
QString connection_failure_reason(const QString &libpq_message);
