#pragma once

#include <QByteArray>
#include <QHash>
#include <QList>
#include <QPair>
#include <QSslCertificate>
#include <QSslKey>
#include <QTcpServer>
#include <QTemporaryDir>
#include <QUrl>

// A test certificate authority with server certificates signed by it, made
// with the openssl command in a temporary folder: one for 127.0.0.1 and
// localhost, one for another host name only.
class TestCertificates {
public:
    // Empty text on success, else what went wrong.
    QString make();

    QList<QSslCertificate> ca;
    QSslCertificate local_certificate;
    QSslKey local_key;
    QSslCertificate other_host_certificate;
    QSslKey other_host_key;

private:
    QString run_openssl(const QStringList &arguments);
    QString issue(const QString &name, const QString &alt_names, QSslCertificate &certificate, QSslKey &key);

    QTemporaryDir dir_;
    int serial_ = 1;
};

using HeaderList = QList<QPair<QByteArray, QByteArray>>;

struct SeenRequest {
    QByteArray method;
    QByteArray target;
    HeaderList headers;

    QList<QByteArray> values(const QByteArray &name) const;
};

// What the server does for one request path: writes the pieces one after
// the other, `gap_ms` apart, then closes the connection or leaves it open
// (an empty list left open is a server that never answers).
struct Route {
    QList<QByteArray> pieces;
    int gap_ms = 0;
    bool close_after = true;
};

// A complete HTTP/1.1 response with "Connection: close"; without
// `with_length` the body ends where the connection does.
QByteArray http_response(int status, const QByteArray &body, const HeaderList &headers = {}, bool with_length = true);
Route answer(int status, const QByteArray &body, const HeaderList &headers = {});
Route redirect(int status, const QByteArray &location);

// An HTTP server on 127.0.0.1 in the test's own thread, over TLS with a
// given certificate, in plain text, or one that accepts connections and
// does nothing more. Every connection is dropped after 20 s at the latest,
// so that no exchange with it can last longer.
class FeedServer : public QTcpServer {
public:
    enum class Mode { Tls, Plain, AcceptOnly };

    FeedServer(Mode mode, QSslCertificate certificate = QSslCertificate(), QSslKey key = QSslKey());

    void route(const QByteArray &path, Route route) { routes_.insert(path, std::move(route)); }
    QUrl url(const QByteArray &path) const;

    const QList<SeenRequest> &requests() const { return requests_; }
    int connections() const { return connections_; }

protected:
    void incomingConnection(qintptr descriptor) override;

private:
    void serve(QTcpSocket *socket, QByteArray &buffer);
    void write_pieces(QTcpSocket *socket, const Route &route, int next);

    Mode mode_;
    QSslCertificate certificate_;
    QSslKey key_;
    QHash<QByteArray, Route> routes_;
    QList<SeenRequest> requests_;
    int connections_ = 0;
};
