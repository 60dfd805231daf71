// Linked into every test program that can build a main window: the window's
// update checks (the silent one 1200 ms after construction among them) ask a
// closed local port, never the real feed. A test that wants a feed sets its
// own with set_update_feed_for_testing().
#include "tests/support/quiet_update_feed.h"

#include "update/update_check.h"

#include <QCoreApplication>
#include <QHostAddress>
#include <QTcpSocket>

QUrl closed_feed_address()
{
    // The port stays bound, never listening, for the whole run: connections
    // to it are refused, and no other program (another test's local feed
    // server among them) can take it meanwhile and answer this one's checks.
    // Bound without SO_REUSEADDR, so that no listening socket shares it.
    static QTcpSocket *const holder = [] {
        auto *socket = new QTcpSocket;
        if (!socket->bind(QHostAddress::LocalHost, 0, QAbstractSocket::DontShareAddress))
            qFatal("no free local port");
        return socket;
    }();
    return QUrl(QStringLiteral("https://127.0.0.1:%1/version.json").arg(holder->localPort()));
}

namespace {

void ask_a_closed_port()
{
    UpdateFeed feed;
    feed.address = closed_feed_address();
    set_update_feed_for_testing(feed);
}

} // namespace

Q_COREAPP_STARTUP_FUNCTION(ask_a_closed_port)
