// Linked into every test program that can build a main window: the window's
// update checks (the silent one 1200 ms after construction among them) ask a
// closed local port, never the real feed. A test that wants a feed sets its
// own with set_update_feed_for_testing().
#include "update/update_check.h"

#include <QCoreApplication>
#include <QHostAddress>
#include <QTcpServer>
#include <QUrl>

namespace {

quint16 unused_local_port()
{
    QTcpServer probe;
    if (!probe.listen(QHostAddress::LocalHost, 0))
        qFatal("no free local port");
    return probe.serverPort(); // closed again when `probe` goes
}

void ask_a_closed_port()
{
    UpdateFeed feed;
    feed.address = QUrl(QStringLiteral("https://127.0.0.1:%1/version.json").arg(unused_local_port()));
    set_update_feed_for_testing(feed);
}

} // namespace

Q_COREAPP_STARTUP_FUNCTION(ask_a_closed_port)
