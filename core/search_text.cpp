#include "core/search_text.h"

QString fold_for_search(const QString &text)
{
    QString folded = text;
    for (QChar &c : folded) {
        if (c == u'I')
            c = u'\u0131';
        else if (c == u'\u0130')
            c = u'i';
    }
    return folded.toLower();
}
