#include "tests/support/pg_server.h"

#include "tests/support/unprivileged.h"

#include <QCoreApplication>
#include <QDeadlineTimer>
#include <QDir>
#include <QFile>
#include <QRandomGenerator>
#include <QTcpServer>
#include <QThread>

#include <cerrno>
#include <csignal>
#include <sys/prctl.h>
#include <unistd.h>

#ifndef POSTGRESQL_BIN_DIR
#error "POSTGRESQL_BIN_DIR names the folder of initdb and postgres"
#endif

namespace {

constexpr const char *superuser_name = "tarvelo_test_admin";
constexpr int ready_within_ms = 60000;
constexpr int stop_within_ms = 60000;

QString tool(const char *name) { return QStringLiteral(POSTGRESQL_BIN_DIR "/") + QLatin1String(name); }

// The lowest port the system hands out to outgoing connections (Linux).
int first_ephemeral_port()
{
    QFile range(QStringLiteral("/proc/sys/net/ipv4/ip_local_port_range"));
    if (!range.open(QIODevice::ReadOnly))
        return 32768;
    bool number = false;
    const int low = range.readAll().simplified().split(' ').value(0).toInt(&number);
    return number ? low : 32768;
}

// A free loopback port below the range of outgoing connections' ports, so
// that no connection of another program takes it while the server is
// stopped; one of that range when none below is free.
int free_loopback_port()
{
    constexpr int lowest = 10000;
    const int end = first_ephemeral_port();
    for (int attempt = 0; end - lowest > 100 && attempt < 200; ++attempt) {
        const int port = lowest + QRandomGenerator::global()->bounded(end - lowest);
        QTcpServer probe;
        if (probe.listen(QHostAddress::LocalHost, static_cast<quint16>(port)))
            return port;
    }
    QTcpServer probe;
    return probe.listen(QHostAddress::LocalHost, 0) ? probe.serverPort() : 0;
}

// How often a restart tries the server's port again while something else
// holds it for a moment.
constexpr int restart_attempts = 20;
constexpr int restart_pause_ms = 250;

// In the child, before the program starts: the unprivileged user where the
// test is the superuser, and death with the test process (the server's own
// processes end when it does).
void prepare_child()
{
    if (running_as_root() && !drop_to_nobody())
        _exit(cannot_drop_privileges);
    prctl(PR_SET_PDEATHSIG, SIGKILL);
}

// The file in a server's folder that names the test process it belongs to.
constexpr const char *owner_file = "owner.pid";

// Folders of servers whose test process died without ending them (killed
// at a time-out, say): the server went with the process, its folder stayed.
void remove_abandoned_folders()
{
    const QDir temp(temp_folder_open_to_everyone());
    for (const QString &name : temp.entryList({QStringLiteral("tarvelo-pg-*")}, QDir::Dirs)) {
        QDir folder(temp.filePath(name));
        QFile owner(folder.filePath(QLatin1String(owner_file)));
        if (!owner.open(QIODevice::ReadOnly))
            continue; // being made, or not one of these
        bool number = false;
        const pid_t pid = static_cast<pid_t>(owner.readAll().trimmed().toLongLong(&number));
        owner.close();
        if (number && pid > 0 && ::kill(pid, 0) != 0 && errno == ESRCH)
            folder.removeRecursively();
    }
}

} // namespace

QString random_password()
{
    static const char letters[] = "abcdefghijkmnopqrstuvwxyzABCDEFGHJKLMNPQRSTUVWXYZ23456789";
    QString out;
    for (int i = 0; i < 24; ++i)
        out += QLatin1Char(letters[QRandomGenerator::global()->bounded(int(sizeof letters) - 1)]);
    return out;
}

PgServer::PgServer() : base_(temp_folder_open_to_everyone() + QStringLiteral("/tarvelo-pg-XXXXXX"))
{
    QFile owner(base_.filePath(QLatin1String(owner_file)));
    if (base_.isValid() && owner.open(QIODevice::WriteOnly))
        owner.write(QByteArray::number(QCoreApplication::applicationPid()));
    owner.close();
    remove_abandoned_folders();
}

PgServer::~PgServer()
{
    if (running() && !stop())
        kill();
}

void PgServer::fail(const QString &what)
{
    error_ = what;
    const QString tail = log_tail();
    if (!tail.isEmpty())
        error_ += QStringLiteral("\n--- server log ---\n") + tail;
}

QString PgServer::log_tail() const
{
    QFile file(log_);
    if (log_.isEmpty() || !file.open(QIODevice::ReadOnly))
        return {};
    const QByteArray all = file.readAll();
    return QString::fromUtf8(all.right(4000));
}

bool PgServer::give_to_server(const QString &path)
{
    if (!QFile::setPermissions(path, QFileDevice::ReadOwner | QFileDevice::WriteOwner))
        return false;
    return !running_as_root() || give_to_nobody(path);
}

bool PgServer::run_tool(const QString &program, const QStringList &arguments)
{
    QProcess process;
    process.setWorkingDirectory(base_.path());
    process.setChildProcessModifier(prepare_child);
    process.setProcessChannelMode(QProcess::MergedChannels);
    process.start(program, arguments);
    if (!process.waitForFinished(120000) || process.exitStatus() != QProcess::NormalExit || process.exitCode() != 0) {
        fail(QStringLiteral("%1 failed (exit %2): %3")
                 .arg(program)
                 .arg(process.exitCode())
                 .arg(QString::fromLocal8Bit(process.readAll())));
        return false;
    }
    return true;
}

bool PgServer::create(const QStringList &settings)
{
    if (!base_.isValid()) {
        fail(QStringLiteral("no scratch folder for the server"));
        return false;
    }
    data_ = base_.filePath(QStringLiteral("data"));
    sockets_ = base_.filePath(QStringLiteral("s"));
    log_ = base_.filePath(QStringLiteral("server.log"));
    const QFileDevice::Permissions open = QFileDevice::ReadOwner | QFileDevice::WriteOwner | QFileDevice::ExeOwner
        | QFileDevice::ReadGroup | QFileDevice::ExeGroup | QFileDevice::ReadOther | QFileDevice::ExeOther;
    if (!QDir().mkpath(sockets_) || !QFile::setPermissions(base_.path(), open)) {
        fail(QStringLiteral("cannot prepare %1").arg(base_.path()));
        return false;
    }
    if (running_as_root() && !(give_to_nobody(base_.path()) && give_to_nobody(sockets_))) {
        fail(QStringLiteral("cannot give %1 to the server's user").arg(base_.path()));
        return false;
    }
    if (!run_tool(tool("initdb"),
                  {QStringLiteral("-D"), data_, QStringLiteral("-U"), QLatin1String(superuser_name),
                   QStringLiteral("--auth-local=trust"), QStringLiteral("--auth-host=scram-sha-256"),
                   QStringLiteral("-E"), QStringLiteral("UTF8"), QStringLiteral("--no-locale"),
                   QStringLiteral("--no-sync")}))
        return false;
    QFile conf(data_ + QStringLiteral("/postgresql.conf"));
    if (!conf.open(QIODevice::Append)) {
        fail(QStringLiteral("cannot extend %1").arg(conf.fileName()));
        return false;
    }
    // Loopback only, the private socket folder, no waiting for the disk
    // (a crash of the test machine loses nothing a test needs), little memory.
    QStringList lines = {QStringLiteral("listen_addresses = '127.0.0.1'"),
                         QStringLiteral("unix_socket_directories = '%1'").arg(sockets_),
                         QStringLiteral("fsync = off"),
                         QStringLiteral("synchronous_commit = off"),
                         QStringLiteral("full_page_writes = off"),
                         QStringLiteral("shared_buffers = 16MB"),
                         QStringLiteral("max_connections = 60"),
                         QStringLiteral("logging_collector = off")};
    lines += settings;
    conf.write((QLatin1Char('\n') + lines.join(QLatin1Char('\n')) + QLatin1Char('\n')).toUtf8());
    return true;
}

bool PgServer::running() const { return server_ && server_->state() != QProcess::NotRunning; }

void PgServer::hold_port()
{
    held_port_ = std::make_unique<QTcpServer>();
    // Not held (something has it already) is no worse than not trying.
    if (!held_port_->listen(QHostAddress::LocalHost, static_cast<quint16>(port_)))
        held_port_.reset();
}

bool PgServer::start()
{
    const bool restart = port_ != 0;
    const int attempts = restart ? restart_attempts : 5;
    for (int attempt = 0; attempt < attempts; ++attempt) {
        const bool first = port_ == 0;
        if (first)
            port_ = free_loopback_port();
        else if (attempt > 0)
            QThread::msleep(restart_pause_ms);
        held_port_.reset();
        server_ = std::make_unique<QProcess>();
        server_->setWorkingDirectory(base_.path());
        server_->setChildProcessModifier(prepare_child);
        server_->setStandardOutputFile(log_, QIODevice::Append);
        server_->setStandardErrorFile(log_, QIODevice::Append);
        server_->start(tool("postgres"), {QStringLiteral("-D"), data_, QStringLiteral("-p"), QString::number(port_)});
        if (!server_->waitForStarted(30000)) {
            fail(QStringLiteral("postgres did not start: %1").arg(server_->errorString()));
            return false;
        }
        const QDeadlineTimer deadline(ready_within_ms);
        while (running() && !deadline.hasExpired()) {
            QString reason;
            ServerAddress local{sockets_, port_, QStringLiteral("postgres"), QLatin1String(superuser_name), {}, {}};
            if (PgConnection::connect(local, {}, &reason))
                return true;
            QThread::msleep(50);
        }
        if (running()) {
            fail(QStringLiteral("the server took no connections within %1 ms").arg(ready_within_ms));
            kill();
            return false;
        }
        server_->waitForFinished();
        // A port taken meanwhile by someone else: another one at the first
        // start; at a restart the clients know the port, so it is tried
        // again (it was held while the server was stopped, and lies outside
        // the ports of outgoing connections, so it is taken for a moment at
        // most).
        if (first)
            port_ = 0;
    }
    fail(restart ? QStringLiteral("the server did not start again on its port %1 (%2 attempts)")
                       .arg(port_)
                       .arg(attempts)
                 : QStringLiteral("the server did not start on any of five ports"));
    return false;
}

bool PgServer::stop()
{
    if (!running())
        return true;
    ::kill(static_cast<pid_t>(server_->processId()), SIGINT);
    if (server_->waitForFinished(stop_within_ms)) {
        hold_port();
        return true;
    }
    fail(QStringLiteral("the server did not stop within %1 ms").arg(stop_within_ms));
    return false;
}

namespace {

// The processes whose parent is `parent`, from /proc (Linux).
std::vector<pid_t> children_of(pid_t parent)
{
    std::vector<pid_t> out;
    for (const QString &name : QDir(QStringLiteral("/proc")).entryList(QDir::Dirs)) {
        bool number = false;
        const pid_t pid = static_cast<pid_t>(name.toLongLong(&number));
        if (!number)
            continue;
        QFile stat(QStringLiteral("/proc/%1/stat").arg(pid));
        if (!stat.open(QIODevice::ReadOnly))
            continue;
        // "pid (name) state ppid ...": the name may hold blanks and brackets.
        const QByteArray line = stat.readAll();
        const QList<QByteArray> rest = line.mid(line.lastIndexOf(')') + 2).split(' ');
        if (rest.size() > 1 && rest[1].toLongLong() == parent)
            out.push_back(pid);
    }
    return out;
}

} // namespace

bool process_ended(qint64 pid)
{
    QFile stat(QStringLiteral("/proc/%1/stat").arg(pid));
    if (!stat.open(QIODevice::ReadOnly))
        return true;
    const QByteArray line = stat.readAll();
    return line.mid(line.lastIndexOf(')') + 2, 1) == "Z";
}

void PgServer::kill()
{
    if (!running())
        return;
    // Each server process is a session of its own, so no process group
    // holds them all: the server is held still, every process it started
    // killed, then the server itself, all with SIGKILL.
    const pid_t server = static_cast<pid_t>(server_->processId());
    ::kill(server, SIGSTOP);
    const std::vector<pid_t> children = children_of(server);
    for (pid_t child : children)
        ::kill(child, SIGKILL);
    ::kill(server, SIGKILL);
    server_->waitForFinished(stop_within_ms);
    const QDeadlineTimer deadline(stop_within_ms);
    for (pid_t child : children)
        while (!process_ended(child) && !deadline.hasExpired())
            QThread::msleep(10);
    hold_port();
}

ServerAddress PgServer::address(const QString &database, const QString &user) const
{
    return ServerAddress{QStringLiteral("127.0.0.1"), port_, database, user, {}, {}};
}

std::unique_ptr<PgConnection> PgServer::superuser(const QString &database)
{
    QString reason;
    ServerAddress local{sockets_, port_, database, QLatin1String(superuser_name), {}, {}};
    std::unique_ptr<PgConnection> connection = PgConnection::connect(local, {}, &reason);
    if (!connection)
        fail(QStringLiteral("superuser connection to %1 failed: %2").arg(database, reason));
    return connection;
}

bool PgServer::run(const QString &database, const std::vector<std::string> &statements)
{
    std::unique_ptr<PgConnection> connection = superuser(database);
    if (!connection)
        return false;
    for (const std::string &statement : statements) {
        try {
            connection->exec(statement.c_str());
        } catch (const PgError &error) {
            fail(QStringLiteral("%1: %2").arg(QString::fromStdString(statement), QString::fromUtf8(error.what())));
            return false;
        }
    }
    return true;
}

namespace {

// A statement with names and texts in it, put together by the server's own
// quoting (format's %I and %L), run as the superuser.
bool run_formatted(PgConnection &connection, const char *format, const std::vector<PgParam> &values, QString *error)
{
    try {
        const PgResult statement = connection.exec(format, values);
        connection.exec(std::string(statement.text(0, 0)).c_str());
        return true;
    } catch (const PgError &e) {
        *error = QString::fromUtf8(e.what());
        return false;
    }
}

} // namespace

bool PgServer::create_role(const QString &name, const QString &password)
{
    std::unique_ptr<PgConnection> connection = superuser(QStringLiteral("postgres"));
    QString reason;
    if (connection
        && run_formatted(*connection, "SELECT format('CREATE ROLE %I LOGIN PASSWORD %L', $1::text, $2::text)",
                         {name.toStdString(), password.toStdString()}, &reason))
        return true;
    fail(QStringLiteral("cannot create the role %1: %2").arg(name, reason));
    return false;
}

bool PgServer::create_database(const QString &name, const QString &owner)
{
    std::unique_ptr<PgConnection> connection = superuser(QStringLiteral("postgres"));
    QString reason;
    if (connection
        && run_formatted(*connection, "SELECT format('CREATE DATABASE %I OWNER %I', $1::text, $2::text)",
                         {name.toStdString(), owner.toStdString()}, &reason))
        return true;
    fail(QStringLiteral("cannot create the database %1: %2").arg(name, reason));
    return false;
}
