#include "core/search_text.h"

namespace {

char32_t folded_letter(char32_t c)
{
    if (c < 0x80) {
        if (c == u'I')
            return u'\u0131';
        return c >= u'A' && c <= u'Z' ? c + (u'a' - u'A') : c;
    }
    if (c == U'\u0130')
        return u'i';
    return QChar::toLower(c);
}

} // namespace

// One pass, one allocation: a search reads every cell of a table of
// thousands of rows.
QString fold_for_search(const QString &text)
{
    QString folded(text.size(), Qt::Uninitialized);
    QChar *out = folded.data();
    const QChar *in = text.constData();
    const qsizetype size = text.size();
    for (qsizetype i = 0; i < size; ++i) {
        if (in[i].isHighSurrogate() && i + 1 < size && in[i + 1].isLowSurrogate()) {
            const char32_t lower = QChar::toLower(QChar::surrogateToUcs4(in[i], in[i + 1]));
            *out++ = QChar::highSurrogate(lower);
            *out++ = QChar::lowSurrogate(lower);
            ++i;
            continue;
        }
        *out++ = QChar(static_cast<char16_t>(folded_letter(in[i].unicode())));
    }
    return folded;
}
