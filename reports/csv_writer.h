#pragma once

#include <QByteArray>
#include <QList>
#include <QStringList>

class WorkProgress;

// Excel-compatible CSV: the UTF-8 byte-order mark, then the heading record and
// one record per row. Fields are separated by ";" and every record ends with
// CR LF on every platform. A field that begins with "=", "+", "-", "@", TAB or
// CR, which Excel would run as a formula, gets one apostrophe in front, unless
// it reads as a number, in Turkish form too (read_turkish_number: "-12,5",
// "-1.250,00" stay bare), or is a lone "-"; "=1+1" becomes "'=1+1" and
// "+90 532 111 22 33" "'+90 532 111 22 33". A field is then quoted
// only when it holds ";", '"', CR or LF (quotes doubled inside); line breaks
// inside a field are kept as they are.
// With `progress`, one step per row; a cancelled progress gives empty bytes.
QByteArray csv_bytes(const QStringList &headings, const QList<QStringList> &rows, WorkProgress *progress = nullptr);

// One record without its line end.
QByteArray csv_record(const QStringList &fields);
