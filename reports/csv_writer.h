#pragma once

#include <QByteArray>
#include <QList>
#include <QStringList>

// Excel-compatible CSV: the UTF-8 byte-order mark, then the heading record and
// one record per row. Fields are separated by ";" and every record ends with
// CR LF on every platform. A field is quoted only when it holds ";", '"', CR or
// LF (quotes doubled inside); line breaks inside a field are kept as they are.
QByteArray csv_bytes(const QStringList &headings, const QList<QStringList> &rows);

// One record without its line end.
QByteArray csv_record(const QStringList &fields);
