// Linked into every test program that can build a main window: the window's
// update checks (the silent one 1200 ms after construction among them) ask a
// closed local port, never the real feed. A test that wants a feed sets its
// own with set_update_feed_for_testing().
#include "tests/support/quiet_update_feed.h"

#include "update/update_check.h"

#include <QCoreApplication>
#include <QHostAddress>
#include <QTcpServer>

QUrl closed_feed_address()
{
    QTcpServer probe;
    if (!probe.listen(QHostAddress::LocalHost, 0))
        qFatal("no free local port");
    const quint16 port = probe.serverPort();
    probe.close();
    return QUrl(QStringLiteral("https://127.0.0.1:%1/version.json").arg(port));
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
