#pragma once

#include <QUrl>

// The address of a feed on a local port where nothing listens: a check that
// asks it fails at once, without reaching the network. Every test program
// that can build a main window starts with its update checks pointed here.
QUrl closed_feed_address();
