#pragma once

#include <QString>

// Text made ready for a search that ignores letter case by Turkish rules:
// dotted and dotless i stay apart, so I goes with ı and İ with i ("ışık"
// finds "IŞIK", "istanbul" finds "İSTANBUL"); every other letter goes with
// its Unicode lower case. A search matches when the folded needle stands in
// the folded text.
QString fold_for_search(const QString &text);
