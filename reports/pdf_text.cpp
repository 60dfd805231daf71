/*
 * Measures and draws single lines of text, by a quick path for lines made wholly of simple
 * characters and by Qt's own layout for the rest. Measuring and drawing both ask is_simple first,
 * which fills a table of glyphs and advances as new characters turn up, so the two agree on the
 * path a line takes. The table and the glyph buffers are changed by these calls, so one object
 * must not be used by two threads at once.
 */
#include "reports/pdf_text.h"

#include <QPainter>

namespace {

// Characters that Qt's layout shows one glyph each, in reading order, at the
// glyph's own advance: no marks that sit on another letter, nothing right
// to left, no control or format characters and no blanks but the space.
bool stands_alone(QChar character)
{
    switch (character.category()) {
    case QChar::Letter_Uppercase:
    case QChar::Letter_Lowercase:
    case QChar::Letter_Titlecase:
    case QChar::Letter_Modifier:
    case QChar::Letter_Other:
    case QChar::Number_DecimalDigit:
    case QChar::Number_Letter:
    case QChar::Number_Other:
    case QChar::Punctuation_Connector:
    case QChar::Punctuation_Dash:
    case QChar::Punctuation_Open:
    case QChar::Punctuation_Close:
    case QChar::Punctuation_InitialQuote:
    case QChar::Punctuation_FinalQuote:
    case QChar::Punctuation_Other:
    case QChar::Symbol_Math:
    case QChar::Symbol_Currency:
    case QChar::Symbol_Modifier:
    case QChar::Symbol_Other:
        break;
    case QChar::Separator_Space:
        return character == QLatin1Char(' ');
    default:
        return false;
    }
    switch (character.direction()) {
    case QChar::DirL:
    case QChar::DirEN:
    case QChar::DirES:
    case QChar::DirET:
    case QChar::DirCS:
    case QChar::DirON:
        return true;
    default:
        return false;
    }
}

} // namespace

// The raw font is made from the font as set for `device`, so its advances are in the same units as
// those of metrics_. The table has 0x10000 entries, one for each value of a char16_t, so no index
// can fall outside it.
PdfLineText::PdfLineText(const QFont &font, QPaintDevice *device)
    : font_(font), metrics_(font, device), raw_(QRawFont::fromFont(QFont(font, device))), letters_(0x10000)
{
    run_.setRawFont(raw_);
}

void PdfLineText::look_up(char16_t code, Letter &letter)
{
    // Settled before the checks: every early return below leaves the character marked as looked
    // up, and it isn't tried again.
    letter.state = Letter::other;
    const QChar character(code);
    if (!raw_.isValid() || character.isSurrogate() || !stands_alone(character))
        return;
    const QList<quint32> glyphs = raw_.glyphIndexesForString(QString(character));
    if (glyphs.size() != 1 || glyphs.front() == 0)
        return; // another font of the family list would show it
    const QList<QPointF> advances = raw_.advancesForGlyphIndexes(glyphs);
    // draw moves along x only, so a glyph with a vertical advance can't take the quick path.
    if (advances.size() != 1 || advances.front().y() != 0)
        return;
    letter = {Letter::simple, glyphs.front(), advances.front().x()};
}

const PdfLineText::Letter &PdfLineText::letter(char16_t code)
{
    // look_up fills the entry in place. letters_ keeps its size after construction, so the
    // returned reference stays valid.
    Letter &known = letters_[code];
    if (known.state == Letter::unknown)
        look_up(code, known);
    return known;
}

bool PdfLineText::is_simple(const QString &text)
{
    for (const QChar character : text)
        if (letter(character.unicode()).state != Letter::simple)
            return false;
    return true;
}

double PdfLineText::advance(const QString &text)
{
    // One character that isn't simple sends the whole line to Qt's layout.
    if (!is_simple(text))
        return metrics_.horizontalAdvance(text);
    double width = 0;
    // is_simple has just filled the entry of every character here, so the table is read without
    // another lookup.
    for (const QChar character : text)
        width += letters_[character.unicode()].advance;
    return width;
}

void PdfLineText::draw(QPainter &painter, QPointF origin, const QString &text)
{
    if (text.isEmpty())
        return;
    if (!is_simple(text)) {
        painter.setFont(font_);
        painter.drawText(origin, text);
        return;
    }
    glyphs_.resize(text.size());
    positions_.resize(text.size());
    // Each glyph starts where the advances before it end: advances of 6, 5 and 7 give positions 0,
    // 6 and 11.
    double x = 0;
    for (qsizetype i = 0; i < text.size(); ++i) {
        const Letter &known = letters_[text[i].unicode()];
        glyphs_[i] = known.glyph;
        positions_[i] = QPointF(x, 0);
        x += known.advance;
    }
    run_.setGlyphIndexes(glyphs_);
    run_.setPositions(positions_);
    painter.drawGlyphRun(origin, run_);
}
