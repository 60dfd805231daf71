#pragma once

#include <QFont>
#include <QFontMetricsF>
#include <QGlyphRun>
#include <QList>
#include <QPointF>
#include <QRawFont>
#include <QString>

#include <vector>

class QPainter;
class QPaintDevice;

// Single lines of text in one font on a paint device, measured and drawn the
// way QFontMetricsF::horizontalAdvance and QPainter::drawText do it, but
// quicker for the usual text of a register: where every character is a plain
// letter, digit, sign or blank that the font itself holds, the line is put
// together from each character's glyph and advance, looked up once for the
// whole document, and drawn as one glyph run. Other lines (marks, right to
// left, characters from a fallback font, control characters) go through Qt's
// own text layout.
class PdfLineText {
public:
    PdfLineText(const QFont &font, QPaintDevice *device);

    // The width of `text` on one line.
    double advance(const QString &text);
    // `text` on one line, its baseline starting at `origin`, with the
    // painter's pen. May change the painter's font.
    void draw(QPainter &painter, QPointF origin, const QString &text);

    // Whether `text` is made of the characters that are put together here.
    bool is_simple(const QString &text);

private:
    struct Letter {
        enum State : char { unknown, simple, other };
        State state = unknown;
        quint32 glyph = 0;
        double advance = 0;
    };

    const Letter &letter(char16_t code);
    void look_up(char16_t code, Letter &letter);

    QFont font_;
    QFontMetricsF metrics_;
    QRawFont raw_;
    std::vector<Letter> letters_; // by UTF-16 code unit
    QList<quint32> glyphs_;
    QList<QPointF> positions_;
    QGlyphRun run_;
};
