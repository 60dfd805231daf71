/*
 * Serves scripted answers over TLS, driven by socket signals in the owner's event loop. A
 * connection collects its request up to the blank line, gets the head once, then pieces from
 * send_more, called by the pacing timer or whenever the socket drains. The behaviour is shared by
 * all connections and read again at each step, so changing it affects exchanges under way.
 */
#include "tests/reliability/hostile_server.h"

#include <QPointer>
#include <QSslSocket>
#include <QTimer>

namespace {

constexpr qint64 send_window = 256 * 1024;

// Counts plain bytes waiting for encryption and encrypted bytes waiting for the network, since
// data passes through both buffers.
qint64 pending(const QSslSocket *socket) { return socket->bytesToWrite() + socket->encryptedBytesToWrite(); }

} // namespace

// A child of its socket and the context of its signal handlers, so both end when the socket is
// deleted.
struct HostileServer::Connection : QObject {
    QSslSocket *socket = nullptr;
    QByteArray request;
    bool answered = false;
    bool finished = false;
    qint64 sent = 0;
    QTimer pacer;
};

HostileServer::HostileServer(QSslCertificate certificate, QSslKey key, int life_ms)
    : certificate_(std::move(certificate)), key_(std::move(key)), life_ms_(life_ms)
{
    if (!listen(QHostAddress::LocalHost, 0))
        qFatal("the test server cannot listen on 127.0.0.1");
}

QUrl HostileServer::url(const QByteArray &path) const
{
    return QUrl(QStringLiteral("https://127.0.0.1:%1%2").arg(serverPort()).arg(QString::fromLatin1(path)));
}

void HostileServer::incomingConnection(qintptr descriptor)
{
    auto *socket = new QSslSocket(this);
    if (!socket->setSocketDescriptor(descriptor)) {
        delete socket;
        return;
    }
    auto *connection = new Connection;
    connection->setParent(socket);
    connection->socket = socket;
    QTimer::singleShot(life_ms_, socket, [socket] { socket->abort(); });
    connect(socket, &QAbstractSocket::disconnected, socket, &QObject::deleteLater);
    // The header may arrive in several reads, so they are joined before the search for its end.
    connect(socket, &QIODevice::readyRead, connection, [this, connection] {
        connection->request += connection->socket->readAll();
        if (!connection->answered && connection->request.contains("\r\n\r\n"))
            answer(connection);
    });
    // Either buffer emptying can make room in the window. With a gap set, only the timer may send,
    // or the pace would be lost.
    const auto drained = [this, connection] {
        if (connection->answered && behaviour_.gap_ms == 0)
            send_more(connection);
    };
    connect(socket, &QIODevice::bytesWritten, connection, drained);
    connect(socket, &QSslSocket::encryptedBytesWritten, connection, drained);
    socket->setLocalCertificate(certificate_);
    socket->setPrivateKey(key_);
    socket->setPeerVerifyMode(QSslSocket::VerifyNone);
    socket->startServerEncryption();
}

void HostileServer::answer(Connection *connection)
{
    connection->answered = true;
    ++requests_;
    connection->socket->write(behaviour_.head);
    if (behaviour_.gap_ms > 0) {
        connect(&connection->pacer, &QTimer::timeout, connection, [this, connection] { send_more(connection); });
        connection->pacer.start(behaviour_.gap_ms);
    } else {
        send_more(connection);
    }
}

// With no gap, queues pieces until the window is full: 100 KiB pieces stop after the third, at 300
// KiB, if nothing drains meanwhile. With a gap, the loop body runs once per tick.
void HostileServer::send_more(Connection *connection)
{
    if (connection->finished)
        return;
    QSslSocket *socket = connection->socket;
    do {
        const QByteArray piece = behaviour_.more ? behaviour_.more(connection->sent) : QByteArray();
        if (piece.isEmpty()) {
            connection->finished = true;
            connection->pacer.stop();
            // Closes only after the queued bytes are written, so the client still gets the last
            // pieces.
            socket->disconnectFromHost();
            return;
        }
        if (socket->state() != QAbstractSocket::ConnectedState || socket->write(piece) != piece.size()) {
            connection->finished = true;
            connection->pacer.stop();
            return;
        }
        connection->sent += piece.size();
        bytes_sent_ += piece.size();
    } while (behaviour_.gap_ms == 0 && pending(socket) < send_window);
}
