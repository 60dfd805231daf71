/*
 * Joins PDF documents by copying their objects into one file under new numbers. read_part cuts a
 * document into objects with the help of its cross-reference table and finds its catalog, page
 * tree and pages. joined_pdf then maps each part's object numbers to numbers in the whole, hangs
 * the later parts' pages on the first part's page tree, and writes the objects with a new table
 * and trailer. The numbering must be complete before anything is written, since the page tree and
 * references name objects that come later.
 */
#include "reports/pdf_join.h"

#include <QRegularExpression>

#include <algorithm>
#include <map>
#include <optional>

namespace {

// One indirect object: its bytes from "N 0 obj" up to the next object.
struct PdfObject {
    int number = 0;
    QByteArray bytes;
};

// What read_part learns of one document. The int fields other than `size` are object numbers in
// the document's own numbering, as are the kids.
struct PdfPart {
    QByteArray header;        // up to the first object
    QList<PdfObject> objects; // in the order they stand in the file
    int info = 0;
    int root = 0;
    int pages = 0;
    QList<int> kids;
    int size = 0; // the trailer's /Size: one more than the highest number
};

std::optional<int> number_after(const QByteArray &bytes, const QRegularExpression &pattern)
{
    // Latin-1 maps each byte to one character, so binary data survives the conversion and
    // positions in the string equal positions in the bytes. A number too large for int counts as
    // not found.
    const QRegularExpressionMatch match = pattern.match(QString::fromLatin1(bytes));
    if (!match.hasMatch())
        return std::nullopt;
    bool ok = false;
    const int value = match.captured(1).toInt(&ok);
    return ok ? std::optional<int>(value) : std::nullopt;
}

// The dictionary part of an object, before its stream's data if it has one:
// the only place where it names other objects.
qsizetype dictionary_end(const QByteArray &object)
{
    // Cutting here keeps the patterns off the stream data, where bytes that happen to look like a
    // reference must stay as they are.
    const qsizetype stream = object.indexOf("stream");
    return stream < 0 ? object.size() : stream;
}

// The object offsets of the cross-reference table that starts at `xref`.
std::optional<std::map<qsizetype, int>> object_offsets(const QByteArray &file, qsizetype xref)
{
    const qsizetype end = file.indexOf("trailer", xref);
    if (end < 0)
        return std::nullopt;
    // Whitespace is collapsed to get plain words: "xref 0 2 0000000000 65535 f 0000000015 00000 n"
    // reads as first number 0, count 2, a free entry, then object 1 at offset 15.
    const QList<QByteArray> words = file.mid(xref, end - xref).simplified().split(' ');
    if (words.size() < 3 || words[0] != "xref")
        return std::nullopt;
    std::map<qsizetype, int> offsets;
    qsizetype at = 1;
    while (at + 1 < words.size()) {
        bool first_ok = false;
        bool count_ok = false;
        const int first = words[at].toInt(&first_ok);
        const int count = words[at + 1].toInt(&count_ok);
        at += 2;
        // An entry is three words, so a count that promises more than the table holds is refused
        // before any is read. The wider type keeps the product from overflowing.
        if (!first_ok || !count_ok || count < 0 || at + 3 * qsizetype(count) > words.size())
            return std::nullopt;
        for (int i = 0; i < count; ++i, at += 3) {
            if (words[at + 2] != "n")
                continue;
            bool ok = false;
            const qsizetype offset = words[at].toLongLong(&ok);
            if (!ok || offset <= 0 || offset >= xref)
                return std::nullopt;
            // Keyed by offset, not number, so the map runs in file order and the next key tells
            // where an object ends.
            offsets[offset] = first + i;
        }
    }
    return offsets;
}

std::optional<PdfPart> read_part(const QByteArray &file)
{
    static const QRegularExpression startxref(QStringLiteral("startxref\\s+(\\d+)\\s+%%EOF\\s*$"));
    static const QRegularExpression info(QStringLiteral("/Info (\\d+) 0 R"));
    static const QRegularExpression root(QStringLiteral("/Root (\\d+) 0 R"));
    static const QRegularExpression size(QStringLiteral("/Size (\\d+)"));
    static const QRegularExpression pages(QStringLiteral("/Pages (\\d+) 0 R"));
    static const QRegularExpression kids(QStringLiteral("/Kids\\s*\\[([^\\]]*)\\]"));
    static const QRegularExpression reference(QStringLiteral("(\\d+) 0 R"));

    PdfPart part;
    // The closing lines are looked for in the last 64 bytes alone; a file with anything but
    // whitespace after its %%EOF is refused.
    const QByteArray tail = file.right(64);
    const auto xref = number_after(tail, startxref);
    if (!xref || *xref <= 0 || *xref >= file.size())
        return std::nullopt;
    const auto offsets = object_offsets(file, *xref);
    if (!offsets || offsets->empty())
        return std::nullopt;
    // Searched from the table onwards, so that a "/Root" or "/Size" inside an object isn't taken
    // for the trailer's.
    const QByteArray trailer = file.mid(*xref);
    const auto info_number = number_after(trailer, info);
    const auto root_number = number_after(trailer, root);
    const auto size_number = number_after(trailer, size);
    if (!info_number || !root_number || !size_number)
        return std::nullopt;
    part.info = *info_number;
    part.root = *root_number;
    part.size = *size_number;
    part.header = file.left(offsets->begin()->first);
    for (auto at = offsets->begin(); at != offsets->end(); ++at) {
        const auto next = std::next(at);
        // The last object has no successor and ends where the cross-reference table starts.
        const qsizetype end = next == offsets->end() ? *xref : next->first;
        part.objects.append({at->second, file.mid(at->first, end - at->first)});
    }
    // The pointers lead into `part.objects`, which must not grow while they are in use; it is
    // complete by now.
    const auto object = [&](int number) -> const QByteArray * {
        for (const PdfObject &candidate : part.objects)
            if (candidate.number == number)
                return &candidate.bytes;
        return nullptr;
    };
    const QByteArray *catalog = object(part.root);
    const auto pages_number = catalog ? number_after(*catalog, pages) : std::nullopt;
    const QByteArray *tree = pages_number ? object(*pages_number) : nullptr;
    if (!tree)
        return std::nullopt;
    part.pages = *pages_number;
    const QRegularExpressionMatch listed = kids.match(QString::fromLatin1(*tree));
    if (!listed.hasMatch())
        return std::nullopt;
    // "[5 0 R 9 0 R]" gives 5 and 9, in page order.
    for (const QRegularExpressionMatch &kid : reference.globalMatch(listed.captured(1)))
        part.kids.append(kid.captured(1).toInt());
    return part;
}

// The object with its number and the numbers it names in its dictionary
// changed by `renumber`.
QByteArray renumbered(const QByteArray &object, const std::map<int, int> &renumber)
{
    // The lookbehind keeps a match from starting inside a longer or decimal number, and the word
    // boundary keeps "R" from matching the start of a longer word. "obj" catches the object's own
    // heading too.
    static const QRegularExpression named(QStringLiteral("(?<![0-9.])(\\d+) 0 (R|obj)\\b"));
    const qsizetype end = dictionary_end(object);
    const QString dictionary = QString::fromLatin1(object.left(end));
    QString result;
    qsizetype done = 0;
    // Copies the text between matches and swaps the digits alone. With 7→21 and 2→3, "7 0 obj <<
    // /Parent 2 0 R" becomes "21 0 obj << /Parent 3 0 R". A single pass, so a new number that
    // equals another old one isn't changed again.
    for (const QRegularExpressionMatch &match : named.globalMatch(dictionary)) {
        result += QStringView(dictionary).mid(done, match.capturedStart(1) - done);
        const auto found = renumber.find(match.captured(1).toInt());
        result += found == renumber.end() ? match.captured(1) : QString::number(found->second);
        done = match.capturedEnd(1);
    }
    result += QStringView(dictionary).mid(done);
    return result.toLatin1() + object.mid(end);
}

// A font subset's name starts with six capitals of its own in the
// document; a part's are made from the number its object has in the whole.
QByteArray retagged(const QByteArray &object, int number)
{
    static const QRegularExpression subset(QStringLiteral("/FontName /[A-Z]{6}\\+"));
    const qsizetype end = dictionary_end(object);
    QString dictionary = QString::fromLatin1(object.left(end));
    if (!dictionary.contains(subset))
        return object;
    QString tag;
    // Writes the number in base 26 with A for 0, padded to six letters: 30 is 1·26 + 4 and gives
    // "AAAABE". Different object numbers thus give different tags up to 26^6.
    for (int i = 0, rest = number; i < 6; ++i, rest /= 26)
        tag.prepend(QLatin1Char(static_cast<char>('A' + rest % 26)));
    dictionary.replace(subset, QStringLiteral("/FontName /") + tag + QLatin1Char('+'));
    return dictionary.toLatin1() + object.mid(end);
}

// The first part's page tree with every part's pages.
QByteArray page_tree(const QByteArray &first, const QList<int> &kids)
{
    static const QRegularExpression listed(QStringLiteral("/Kids\\s*\\[[^\\]]*\\]"));
    static const QRegularExpression count(QStringLiteral("/Count \\d+"));
    QStringList references;
    for (const int kid : kids)
        references.append(QStringLiteral("%1 0 R").arg(kid));
    QString tree = QString::fromLatin1(first);
    tree.replace(listed, QStringLiteral("/Kids [") + references.join(QLatin1Char(' ')) + QLatin1Char(']'));
    // /Count has to give the number of pages below the tree, so each part's kids must be pages
    // themselves, not nested trees.
    tree.replace(count, QStringLiteral("/Count %1").arg(kids.size()));
    return tree.toLatin1();
}

} // namespace

QByteArray joined_pdf(const QList<QByteArray> &parts)
{
    // A single document is returned byte for byte, without being parsed.
    if (parts.size() == 1)
        return parts.front();
    QList<PdfPart> read;
    for (const QByteArray &bytes : parts) {
        auto part = read_part(bytes);
        // One part that can't be read makes the whole result empty; no shortened document is
        // returned.
        if (!part)
            return {};
        read.append(std::move(*part));
    }
    const PdfPart &first = read.front();
    // The first part keeps its numbers; the others follow it, without their
    // own document information, catalog and page tree.
    QList<std::map<int, int>> numbers(read.size());
    for (const PdfObject &object : first.objects)
        numbers[0][object.number] = object.number;
    QList<int> kids = first.kids;
    // /Size is the first free number: with a first part of /Size 10, the objects kept from the
    // second become 10, 11 and so on.
    int next = first.size;
    for (qsizetype index = 1; index < read.size(); ++index) {
        const PdfPart &part = read[index];
        for (const PdfObject &object : part.objects)
            if (object.number != part.info && object.number != part.root && object.number != part.pages)
                numbers[index][object.number] = next++;
        // The dropped page tree is mapped to the first part's, so that the /Parent of each of
        // these pages leads to the joined tree.
        numbers[index][part.pages] = first.pages;
        // Kids are looked up after the whole part is numbered; at() throws for a kid that isn't
        // among the part's objects.
        for (const int kid : part.kids)
            kids.append(numbers[index].at(kid));
    }

    QByteArray out = first.header;
    std::map<int, qsizetype> offsets;
    for (qsizetype index = 0; index < read.size(); ++index) {
        const PdfPart &part = read[index];
        for (const PdfObject &object : part.objects) {
            if (index > 0 && (object.number == part.info || object.number == part.root || object.number == part.pages))
                continue;
            const int number = numbers[index].at(object.number);
            // Taken before the object is appended: the table needs the offset of its first byte.
            offsets[number] = out.size();
            // The first part's numbers stand, so its objects are copied unchanged except for the
            // page tree, which now lists the pages of all parts.
            if (index == 0)
                out += object.number == first.pages ? page_tree(object.bytes, kids) : object.bytes;
            else
                out += retagged(renumbered(object.bytes, numbers[index]), number);
        }
    }

    const qsizetype xref = out.size();
    // One section covers 0 to next - 1. Entry 0 heads the list of free objects, and each entry is
    // exactly 20 bytes, the space before the line feed included, because readers find entries by
    // position.
    out += "xref\n0 " + QByteArray::number(next) + "\n0000000000 65535 f \n";
    for (int number = 1; number < next; ++number) {
        const auto found = offsets.find(number);
        // A number without an object still needs its entry, or those after it would shift to the
        // wrong objects.
        if (found == offsets.end())
            out += "0000000000 00000 f \n";
        else
            out += QByteArray::number(found->second).rightJustified(10, '0') + " 00000 n \n";
    }
    // `next` is one more than the highest number given out, as /Size requires. Information and
    // catalog are the first part's, the later ones having been left out.
    out += "trailer\n<<\n/Size " + QByteArray::number(next) + "\n/Info " + QByteArray::number(first.info)
        + " 0 R\n/Root " + QByteArray::number(first.root) + " 0 R\n>>\nstartxref\n" + QByteArray::number(xref)
        + "\n%%EOF\n";
    return out;
}
