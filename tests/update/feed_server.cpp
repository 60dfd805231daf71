/*
 * Serves scripted HTTP responses on the loopback address and makes the certificates for the TLS
 * mode with the openssl command. TestCertificates::make() has to succeed before its certificates
 * are handed to a FeedServer. For a connection, incomingConnection() prepares the socket, serve()
 * collects a request header and records it, and write_pieces() sends the route registered for its
 * target. Sockets and timers run on the event loop of the server's thread, so nothing is answered
 * while the test blocks that loop.
 */
#include "tests/update/feed_server.h"

#include "tests/support/test_files.h"

#include <QPointer>
#include <QProcess>
#include <QSslSocket>
#include <QTimer>

#include <memory>

namespace {

constexpr int connection_life_ms = 20000;

} // namespace

QString TestCertificates::run_openssl(const QStringList &arguments)
{
    QProcess openssl;
    // Lets the arguments use bare file names such as ca.pem, and keeps the keys in the folder that
    // goes with the object.
    openssl.setWorkingDirectory(dir_.path());
    openssl.start(QStringLiteral("openssl"), arguments);
    if (!openssl.waitForFinished(60000) || openssl.exitStatus() != QProcess::NormalExit || openssl.exitCode() != 0)
        return QStringLiteral("openssl %1: %2 %3")
            .arg(arguments.join(u' '), openssl.errorString(), QString::fromLocal8Bit(openssl.readAllStandardError()));
    return {};
}

QString TestCertificates::issue(const QString &name, const QString &alt_names, QSslCertificate &certificate,
                                QSslKey &key)
{
    // openssl reads the extensions from a file of their own here, because signing a request does
    // not by itself carry over those it asks for.
    const QString extensions = name + QStringLiteral(".ext");
    write_bytes(dir_.filePath(extensions),
                "subjectAltName=" + alt_names.toLatin1()
                    + "\nbasicConstraints=CA:FALSE\nkeyUsage=critical,digitalSignature\n"
                      "extendedKeyUsage=serverAuth\n");
    QString error = run_openssl({"req", "-newkey", "ec", "-pkeyopt", "ec_paramgen_curve:prime256v1", "-nodes",
                                 "-keyout", name + ".key", "-out", name + ".csr", "-subj", "/CN=" + name});
    // The serial number is raised before use, so the first certificate gets 2 and the next 3: one
    // authority must not issue the same number twice.
    if (error.isEmpty())
        error = run_openssl({"x509", "-req", "-in", name + ".csr", "-CA", "ca.pem", "-CAkey", "ca.key", "-set_serial",
                             QString::number(++serial_), "-days", "2", "-extfile", extensions, "-out", name + ".pem"});
    if (!error.isEmpty())
        return error;
    const QList<QSslCertificate> issued = QSslCertificate::fromData(bytes_of(dir_.filePath(name + ".pem")));
    key = QSslKey(bytes_of(dir_.filePath(name + ".key")), QSsl::Ec, QSsl::Pem);
    // Also catches a file that could not be read: bytes_of() then returns a marker text that
    // parses as neither a certificate nor a key.
    if (issued.size() != 1 || key.isNull())
        return QStringLiteral("unreadable certificate or key for %1").arg(name);
    certificate = issued.first();
    return {};
}

QString TestCertificates::make()
{
    if (!dir_.isValid())
        return QStringLiteral("no temporary folder");
    QString error =
        run_openssl({"req", "-x509", "-newkey", "ec", "-pkeyopt", "ec_paramgen_curve:prime256v1", "-nodes", "-keyout",
                     "ca.key", "-out", "ca.pem", "-days", "2", "-subj", "/CN=Tarvelo Test CA", "-addext",
                     "basicConstraints=critical,CA:TRUE", "-addext", "keyUsage=critical,keyCertSign,cRLSign"});
    if (!error.isEmpty())
        return error;
    ca = QSslCertificate::fromData(bytes_of(dir_.filePath(QStringLiteral("ca.pem"))));
    if (ca.size() != 1)
        return QStringLiteral("unreadable test CA");
    error =
        issue(QStringLiteral("localhost"), QStringLiteral("IP:127.0.0.1,DNS:localhost"), local_certificate, local_key);
    // Signed by the same authority, so a client that trusts `ca` has only the host name to object
    // to.
    if (error.isEmpty())
        error = issue(QStringLiteral("other.example"), QStringLiteral("DNS:other.example"), other_host_certificate,
                      other_host_key);
    return error;
}

QList<QByteArray> SeenRequest::values(const QByteArray &name) const
{
    QList<QByteArray> found;
    // Header names compare without regard to case, and a repeated header gives each of its values
    // in the order received.
    for (const auto &[key, value] : headers) {
        if (key.compare(name, Qt::CaseInsensitive) == 0)
            found.append(value);
    }
    return found;
}

QByteArray http_response(int status, const QByteArray &body, const HeaderList &headers, bool with_length)
{
    QByteArray bytes = "HTTP/1.1 " + QByteArray::number(status) + " Test\r\nConnection: close\r\n";
    // Counts the bytes of the body, so "yok" gives 3. Extra headers are appended unchecked: a
    // Content-Length passed in `headers` would stand beside this one.
    if (with_length)
        bytes += "Content-Length: " + QByteArray::number(body.size()) + "\r\n";
    for (const auto &[name, value] : headers)
        bytes += name + ": " + value + "\r\n";
    return bytes + "\r\n" + body;
}

Route answer(int status, const QByteArray &body, const HeaderList &headers)
{
    return Route{{http_response(status, body, headers)}};
}

Route redirect(int status, const QByteArray &location)
{
    // A client that keeps cookies would show this one among the headers of its next recorded
    // request.
    return answer(status, {}, {{"Location", location}, {"Set-Cookie", "session=1; Path=/"}});
}

FeedServer::FeedServer(Mode mode, QSslCertificate certificate, QSslKey key)
    : mode_(mode), certificate_(std::move(certificate)), key_(std::move(key))
{
    // Port 0 lets the system pick a free port, so servers in parallel test runs don't collide;
    // url() reads the port back.
    if (!listen(QHostAddress::LocalHost, 0))
        qFatal("the test server cannot listen on 127.0.0.1");
}

QUrl FeedServer::url(const QByteArray &path) const
{
    const QString scheme = mode_ == Mode::Plain ? QStringLiteral("http") : QStringLiteral("https");
    // `path` follows the port directly and so has to start with "/". It is filled in last, which
    // keeps a "%1" inside it from being taken for a placeholder.
    return QUrl(QStringLiteral("%1://127.0.0.1:%2%3").arg(scheme).arg(serverPort()).arg(QString::fromLatin1(path)));
}

void FeedServer::incomingConnection(qintptr descriptor)
{
    // Counted before any byte is read or a handshake starts, so a test can tell that a client has
    // arrived even in AcceptOnly mode.
    ++connections_;
    auto *socket = new QSslSocket(this);
    if (!socket->setSocketDescriptor(descriptor)) {
        delete socket;
        return;
    }
    // With the socket as context, the timer is dropped if the socket is deleted earlier. abort()
    // leads to disconnected(), which frees the socket.
    QTimer::singleShot(connection_life_ms, socket, [socket] { socket->abort(); });
    connect(socket, &QAbstractSocket::disconnected, socket, &QObject::deleteLater);
    if (mode_ == Mode::AcceptOnly)
        return;

    // One buffer for each connection, owned by the lambda, so it lasts as long as the socket's
    // signal connection.
    auto buffer = std::make_shared<QByteArray>();
    connect(socket, &QIODevice::readyRead, socket, [this, socket, buffer] { serve(socket, *buffer); });
    if (mode_ == Mode::Tls) {
        socket->setLocalCertificate(certificate_);
        socket->setPrivateKey(key_);
        // The client is not asked for a certificate. readyRead then delivers decrypted bytes, so
        // serve() works alike for both modes.
        socket->setPeerVerifyMode(QSslSocket::VerifyNone);
        socket->startServerEncryption();
    }
}

void FeedServer::serve(QTcpSocket *socket, QByteArray &buffer)
{
    buffer += socket->readAll();
    // A header may arrive in several reads; until the blank line is there, the bytes wait in
    // `buffer` for the next call.
    const qsizetype end = buffer.indexOf("\r\n\r\n");
    if (end < 0)
        return;
    const QList<QByteArray> lines = buffer.left(end).split('\n');
    buffer.remove(0, end + 4);

    SeenRequest request;
    // value() gives an empty text for a missing part, so a malformed request line is recorded
    // rather than ending the test.
    const QList<QByteArray> first = lines.value(0).trimmed().split(' ');
    request.method = first.value(0);
    request.target = first.value(1);
    for (qsizetype i = 1; i < lines.size(); ++i) {
        const qsizetype colon = lines[i].indexOf(':');
        if (colon > 0)
            request.headers.append({lines[i].left(colon), lines[i].mid(colon + 1).trimmed()});
    }
    requests_.append(request);

    const auto found = routes_.constFind(request.target);
    // The whole target has to match, query included: "/a?x=1" does not find "/a". The route is
    // copied, so a later route() call can't change an answer under way.
    const Route route = found != routes_.cend() ? *found : answer(404, "yok");
    write_pieces(socket, route, 0);
}

void FeedServer::write_pieces(QTcpSocket *socket, const Route &route, int next)
{
    // With three pieces and a gap of 50 ms, writes come at about 0, 50 and 100 ms, and the close
    // follows the last one. An empty list goes straight to the close decision.
    if (next < route.pieces.size()) {
        socket->write(route.pieces[next]);
        if (next + 1 < route.pieces.size()) {
            // The socket can be deleted during the gap, by a client that leaves or by the time
            // limit; the remaining pieces are then dropped.
            QPointer<QTcpSocket> alive(socket);
            QTimer::singleShot(route.gap_ms, this, [this, alive, route, next] {
                if (alive)
                    write_pieces(alive, route, next + 1);
            });
            return;
        }
    }
    // disconnectFromHost() still sends what is waiting to be written, where abort() would discard
    // it.
    if (route.close_after)
        socket->disconnectFromHost();
}
