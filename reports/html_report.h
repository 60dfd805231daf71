#pragma once

#include "core/json.h"

#include <QByteArray>
#include <QList>
#include <QString>
#include <QStringList>

// The printable HTML report: a fixed page with the title in its title element
// and heading and the lines in one framed box. The lines are escaped ("&",
// "<", ">") and joined with "<br>"; the title is used as it is. UTF-8 without
// a byte-order mark; every line break of the page, those inside the title and
// the lines included, is written as line_end(); none after the last line.
QByteArray html_report_bytes(const QString &title, const QStringList &lines);

// The same with stored values as lines, each shown as display_text() shows it.
QByteArray html_report_bytes(const QString &title, const QList<Json> &lines);

// "&", then "<" and ">" replaced by their entities.
QString escape_html_text(const QString &text);
