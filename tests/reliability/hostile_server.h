#pragma once

#include <QByteArray>
#include <QSslCertificate>
#include <QSslKey>
#include <QTcpServer>
#include <QUrl>

#include <functional>

// What the server sends once a request has come in: `head` at once, then the
// pieces that `more` gives one after the other until it gives an empty one,
// either as fast as the client takes them (gap_ms 0, never more than a small
// window ahead of the client, so that the server itself holds little) or one
// piece every gap_ms; then it closes the connection.
struct Behaviour {
    QByteArray head;
    std::function<QByteArray(qint64 sent)> more; // `sent`: bytes of pieces sent so far
    int gap_ms = 0;
};

// A TLS server on 127.0.0.1 in the test's own thread that answers every
// request with one behaviour. Every connection is cut after `life_ms`, so no
// exchange with it can last longer.
class HostileServer : public QTcpServer {
public:
    HostileServer(QSslCertificate certificate, QSslKey key, int life_ms = 60000);

    void behave(Behaviour behaviour) { behaviour_ = std::move(behaviour); }
    QUrl url(const QByteArray &path = "/version.json") const;
    int requests() const { return requests_; }
    qint64 bytes_sent() const { return bytes_sent_; }

protected:
    void incomingConnection(qintptr descriptor) override;

private:
    struct Connection;
    void answer(Connection *connection);
    void send_more(Connection *connection);

    QSslCertificate certificate_;
    QSslKey key_;
    int life_ms_;
    Behaviour behaviour_;
    int requests_ = 0;
    qint64 bytes_sent_ = 0;
};
