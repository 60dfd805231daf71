#pragma once

#include <QByteArray>
#include <QList>

// The pages of several PDF documents one after another in one document, as
// a report made in parts side by side comes together. The parts are what
// QPdfWriter writes: one cross-reference table, one page tree. The first
// part's document information and catalog stand for the whole; each part
// keeps its own fonts and other resources. Empty when a part can't be read.
QByteArray joined_pdf(const QList<QByteArray> &parts);
