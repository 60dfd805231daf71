#pragma once

#include <QString>

// The application style sheet: one look for the whole program, with
// variants chosen by object name ("side", "top", "card", "menu", "active",
// "secondary").
extern const QString STYLE;
