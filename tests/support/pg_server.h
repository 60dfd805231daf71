#pragma once

// A PostgreSQL server of a test's own: a new cluster in a scratch folder,
// on a free loopback port with a private socket folder, run as an
// unprivileged user when the test runs as the superuser (the server refuses
// to run as root). It ends with the object, and with the test process too
// should that die first; the folder of a server whose test process died is
// removed by the next server made. POSIX only.

#include "core/pg/pg_connection.h"
#include "core/pg/server_address.h"

#include <QProcess>
#include <QString>
#include <QStringList>
#include <QTcpServer>
#include <QTemporaryDir>

#include <memory>
#include <string>
#include <vector>

class PgServer {
public:
    PgServer();
    ~PgServer();
    PgServer(const PgServer &) = delete;
    PgServer &operator=(const PgServer &) = delete;

    // Makes the cluster; `settings` are lines added to its postgresql.conf.
    bool create(const QStringList &settings = {});
    // Starts the server and waits until it takes connections. A free port
    // is chosen at the first start, below the ports the system gives to
    // outgoing connections; later starts keep it, since the clients know
    // it: while the server is stopped the port is held by this object, and
    // a start that finds it taken all the same tries it again a while.
    bool start();
    // Fast shutdown, waiting for the end; the port is held until the start.
    bool stop();
    // SIGKILL to the server and every one of its processes at once; the
    // port is held until the start.
    void kill();
    bool running() const;

    // Why the last step failed, with the end of the server's log.
    QString error() const { return error_; }
    int port() const { return port_; }
    // A folder for the server's own files (certificates, say), which the
    // server's user may read.
    QString folder() const { return base_.path(); }
    // Makes a file of folder() the server user's own, mode 0600.
    bool give_to_server(const QString &path);

    // The loopback address of `database` for `user` (over TCP, as a program
    // on another desk reaches it, but without TLS required).
    ServerAddress address(const QString &database, const QString &user) const;

    // Runs statements as the cluster's superuser over the private socket;
    // false with error() set when one fails.
    bool run(const QString &database, const std::vector<std::string> &statements);
    // Runs a statement with parameters as the superuser, for checks.
    std::unique_ptr<PgConnection> superuser(const QString &database);
    // A login role with `password` (both quoted by the server), member of
    // nothing.
    bool create_role(const QString &name, const QString &password);
    // A new database owned by `owner`.
    bool create_database(const QString &name, const QString &owner);

private:
    bool run_tool(const QString &program, const QStringList &arguments);
    void fail(const QString &what);
    QString log_tail() const;
    void hold_port();

    QTemporaryDir base_;
    QString data_;
    QString sockets_;
    QString log_;
    int port_ = 0;
    std::unique_ptr<QProcess> server_;
    std::unique_ptr<QTcpServer> held_port_; // the port, while the server is stopped
    QString error_;
};

// Whether a process is gone (or a zombie no one reaped yet); Linux.
bool process_ended(qint64 pid);

// A password made up for a test's role.
QString random_password();
