#include "reports/pdf_report.h"

#include "reports/pdf_join.h"
#include "reports/pdf_text.h"

#include "core/display_text.h"
#include "core/identity.h"
#include "core/work_progress.h"

#include <QBuffer>
#include <QColor>
#include <QFont>
#include <QFontMetricsF>
#include <QHash>
#include <QPageLayout>
#include <QPageSize>
#include <QPainter>
#include <QPdfWriter>
#include <QTextLayout>
#include <QTextOption>

#include <algorithm>
#include <cmath>
#include <future>
#include <thread>
#include <vector>

namespace {

// Page coordinates are dots of this resolution, fine enough that text stands
// where the fonts measure it.
constexpr int dots_per_inch = 1200;

constexpr double mm(double millimetres) { return millimetres * dots_per_inch / 25.4; }

constexpr double pt(double points) { return points * dots_per_inch / 72.0; }

constexpr double page_margin = mm(15);
constexpr double body_bottom_margin = mm(18);
constexpr double foot_baseline_from_bottom = mm(10);
constexpr double cell_pad_x = pt(5);
constexpr double cell_pad_y = pt(2.5);
constexpr double narrowest_column = mm(10);
// Short texts are not wrapped unless the columns can't fit otherwise.
constexpr double short_text = mm(25);
// Room for the rounding between measuring a text and laying it out, so that
// a column as wide as its text holds it on one line.
constexpr double slack = pt(0.5);
// Wider text wraps rather than taking more of the page; this is what decides
// between portrait and landscape.
constexpr double widest_wanted_column = mm(40);
// A row taller than the room left on a page starts on the next page, unless
// it is taller than a page itself: then it fills what is left of the page,
// when that is at least this many lines, and goes on over the next.
constexpr int fewest_lines_of_a_split_row = 3;
// Between the table (or its total line) and the signature boxes.
constexpr double signature_space_above = mm(12);

const QColor ink(0x11, 0x18, 0x27);
const QColor grey_text(0x4b, 0x55, 0x63);
const QColor foot_text(0x6b, 0x72, 0x80);
const QColor accent(0xf9, 0x73, 0x16);
const QColor heading_fill(0xe5, 0xe7, 0xeb);
const QColor stripe_fill(0xf5, 0xf6, 0xf8);
const QColor rule(0x9c, 0xa3, 0xaf);

// The window's own families where they exist (Windows), DejaVu elsewhere.
QFont report_font(double points, bool bold = false)
{
    QFont font;
    font.setFamilies({QStringLiteral("Segoe UI"), QStringLiteral("Arial"), QStringLiteral("DejaVu Sans")});
    font.setPointSizeF(points);
    font.setBold(bold);
    // No ligatures: a reader copying "Teklifler" out of the document must get
    // the letters f and l, not the one sign ﬂ.
    font.setStyleStrategy(QFont::PreferNoShaping);
    return font;
}

struct Fonts {
    QFont company = report_font(11, true);
    QFont title = report_font(16, true);
    QFont date = report_font(9);
    QFont heading = report_font(8.5, true);
    QFont cell = report_font(8.5);
    QFont total = report_font(10, true);
    QFont note = report_font(10);
    QFont signature = report_font(9.5, true);
    QFont signature_hint = report_font(8);
    QFont foot = report_font(8);
};

// Thrown out of the work when its progress was cancelled.
struct CalledOff {};

// One row's step of the work.
void count_row(WorkProgress *progress)
{
    if (!progress)
        return;
    if (progress->cancelled())
        throw CalledOff{};
    progress->step();
}

bool has_line_break(const QString &text)
{
    return text.contains(QLatin1Char('\n')) || text.contains(QLatin1Char('\r'));
}

// CR LF, a lone CR and a lone LF each end a line.
QStringList paragraphs(const QString &text)
{
    QString unified = text;
    unified.replace(QStringLiteral("\r\n"), QStringLiteral("\n"));
    unified.replace(QLatin1Char('\r'), QLatin1Char('\n'));
    return unified.split(QLatin1Char('\n'));
}

double widest_line(const QString &text, PdfLineText &measure)
{
    if (!has_line_break(text))
        return measure.advance(text);
    double widest = 0;
    for (const QString &line : paragraphs(text))
        widest = std::max(widest, measure.advance(line));
    return widest;
}

double widest_word(const QString &text, PdfLineText &measure)
{
    double widest = 0;
    for (const QString &line : paragraphs(text))
        for (const QString &word : line.split(QLatin1Char(' '), Qt::SkipEmptyParts))
            widest = std::max(widest, measure.advance(word));
    return widest;
}

// The lines `text` takes in `width`: broken between words, inside a word
// only where the word alone is too wide.
QStringList wrapped(const QString &text, double advance, double width, const QFont &font, QPaintDevice *device)
{
    if (advance <= width && !has_line_break(text))
        return {text};
    QTextOption option;
    option.setWrapMode(QTextOption::WrapAtWordBoundaryOrAnywhere);
    QStringList lines;
    for (const QString &paragraph : paragraphs(text)) {
        QTextLayout layout(paragraph, font, device);
        layout.setTextOption(option);
        layout.beginLayout();
        for (QTextLine line = layout.createLine(); line.isValid(); line = layout.createLine()) {
            line.setLineWidth(width);
            QString piece = paragraph.mid(line.textStart(), line.textLength());
            while (piece.endsWith(QLatin1Char(' ')))
                piece.chop(1);
            lines.append(piece);
        }
        layout.endLayout();
        if (paragraph.isEmpty())
            lines.append(QString());
    }
    return lines;
}

struct ColumnNeed {
    double least = 0;   // the heading's longest word, a short text or a number whole
    double wanted = 0;  // the widest text, up to widest_wanted_column
    double natural = 0; // the widest text
};

// Columns share `room` by what they want. Room to spare goes first to the
// columns that wrap, up to their widest text, then to all alike. When they
// want more than there is, each keeps what it can't do without and the rest
// goes to the wide ones.
QList<double> column_widths(const QList<ColumnNeed> &needs, double room)
{
    double least = 0;
    double wanted = 0;
    double short_of_natural = 0;
    double natural = 0;
    for (const ColumnNeed &need : needs) {
        least += need.least;
        wanted += need.wanted;
        short_of_natural += need.natural - need.wanted;
        natural += need.natural;
    }
    QList<double> widths;
    widths.reserve(needs.size());
    for (const ColumnNeed &need : needs) {
        if (natural <= room)
            widths.push_back(need.natural * room / natural);
        else if (wanted <= room)
            widths.push_back(need.wanted + (room - wanted) * (need.natural - need.wanted) / short_of_natural);
        else if (least < room)
            widths.push_back(need.least + (room - least) * (need.wanted - need.least) / (wanted - least));
        else
            widths.push_back(need.least * room / least);
    }
    return widths;
}

// The lines of the table's two fonts.
struct TableText {
    PdfLineText heading;
    PdfLineText cell;
};

// The report's table with every cell cut into its lines, placed across the
// page.
class TableLayout {
public:
    TableLayout(const PdfReport &report, const Fonts &fonts, TableText &text, QPaintDevice *device,
                WorkProgress *progress);

    QPageLayout::Orientation orientation() const { return orientation_; }
    double page_width() const;
    double page_height() const;
    int columns() const { return columns_; }
    int rows() const { return rows_; }
    double left(int column) const { return edges_[column]; }
    double right(int column) const { return edges_[column + 1]; }
    double table_left() const { return edges_.front(); }
    double table_right() const { return edges_.back(); }
    bool numeric(int column) const { return numeric_[column]; }

    const QStringList &heading_lines(int column) const { return headings_[column]; }
    int heading_line_count() const { return heading_lines_; }
    const QStringList &cell_lines(int row, int column) const { return cells_[row * columns_ + column]; }
    // The width of a cell's text where it stands whole on one line, as
    // measured for the columns; else -1.
    double cell_advance(int row, int column) const { return advances_[row * columns_ + column]; }
    int line_count(int row) const { return line_counts_[row]; }

private:
    void place_columns(const PdfReport &report, TableText &text, WorkProgress *progress);
    void cut_cells(const PdfReport &report, const Fonts &fonts, TableText &text, QPaintDevice *device,
                   WorkProgress *progress);

    int columns_ = 0;
    int rows_ = 0;
    QPageLayout::Orientation orientation_ = QPageLayout::Portrait;
    QList<bool> numeric_;
    QList<double> edges_;
    QList<QStringList> headings_;
    int heading_lines_ = 1;
    QList<QStringList> cells_; // row by row
    QList<double> advances_;   // row by row
    QList<int> line_counts_;
};

// The text a cell shows; numbers without the blanks around them, which would
// push them off their column's right edge.
QString cell_text(const PdfReport &report, int row, int column, bool numeric)
{
    const QStringList &cells = report.rows[row];
    if (column >= cells.size())
        return {};
    return numeric ? cells[column].trimmed() : cells[column];
}

TableLayout::TableLayout(const PdfReport &report, const Fonts &fonts, TableText &text, QPaintDevice *device,
                         WorkProgress *progress)
    : columns_(static_cast<int>(report.headings.size())), rows_(static_cast<int>(report.rows.size()))
{
    numeric_.fill(false, columns_);
    for (const int column : report.number_columns)
        if (column >= 0 && column < columns_)
            numeric_[column] = true;
    place_columns(report, text, progress);
    cut_cells(report, fonts, text, device, progress);
}

// A4 in the whole points the document's pages have.
QSizeF a4_portrait()
{
    const QSize points = QPageSize(QPageSize::A4).sizePoints();
    return {pt(points.width()), pt(points.height())};
}

double TableLayout::page_width() const
{
    return orientation_ == QPageLayout::Portrait ? a4_portrait().width() : a4_portrait().height();
}

double TableLayout::page_height() const
{
    return orientation_ == QPageLayout::Portrait ? a4_portrait().height() : a4_portrait().width();
}

void TableLayout::place_columns(const PdfReport &report, TableText &text, WorkProgress *progress)
{
    QList<double> widest(columns_, 0.0);
    advances_.reserve(qsizetype(rows_) * columns_);
    // Texts that need Qt's whole layout are laid out once each: registers
    // repeat their texts (units, item names, dates).
    QHash<QString, double> measured;
    for (int row = 0; row < rows_; ++row) {
        count_row(progress);
        for (int column = 0; column < columns_; ++column) {
            const QString cell = cell_text(report, row, column, numeric_[column]);
            if (text.cell.is_simple(cell)) {
                advances_.append(text.cell.advance(cell));
            } else {
                auto known = measured.constFind(cell);
                if (known == measured.cend())
                    known = measured.insert(cell, widest_line(cell, text.cell));
                advances_.append(*known);
            }
            widest[column] = std::max(widest[column], advances_.back());
        }
    }

    QList<ColumnNeed> needs;
    for (int column = 0; column < columns_; ++column) {
        const QString &heading = report.headings[column];
        ColumnNeed need;
        const double cells_least = std::min(widest[column], numeric_[column] ? widest_wanted_column : short_text);
        need.least = std::max(widest_word(heading, text.heading), cells_least) + 2 * cell_pad_x + slack;
        need.least = std::max(need.least, narrowest_column);
        need.natural = std::max(widest_line(heading, text.heading), widest[column]) + 2 * cell_pad_x + slack;
        need.natural = std::max(need.natural, need.least);
        need.wanted = std::min(need.natural, std::max(need.least, widest_wanted_column));
        needs.append(need);
    }

    double wanted = 0;
    for (const ColumnNeed &need : needs)
        wanted += need.wanted;
    orientation_ = wanted <= a4_portrait().width() - 2 * page_margin ? QPageLayout::Portrait : QPageLayout::Landscape;

    const double room = page_width() - 2 * page_margin;
    edges_ = {page_margin};
    for (const double width : column_widths(needs, room))
        edges_.append(edges_.back() + width);
}

void TableLayout::cut_cells(const PdfReport &report, const Fonts &fonts, TableText &text, QPaintDevice *device,
                            WorkProgress *progress)
{
    for (int column = 0; column < columns_; ++column) {
        const double inner = right(column) - left(column) - 2 * cell_pad_x;
        const QString &heading = report.headings[column];
        headings_.append(wrapped(heading, widest_line(heading, text.heading), inner, fonts.heading, device));
        heading_lines_ = std::max(heading_lines_, static_cast<int>(headings_.back().size()));
    }

    cells_.reserve(advances_.size());
    line_counts_.reserve(rows_);
    for (int row = 0; row < rows_; ++row) {
        count_row(progress);
        int lines = 1;
        for (int column = 0; column < columns_; ++column) {
            const double inner = right(column) - left(column) - 2 * cell_pad_x;
            const qsizetype index = cells_.size();
            const QString text = cell_text(report, row, column, numeric(column));
            cells_.append(wrapped(text, advances_[index], inner, fonts.cell, device));
            // The measured width stands for the text only where it stays whole.
            if (cells_.back().size() != 1 || cells_.back().front() != text)
                advances_[index] = -1;
            lines = std::max(lines, static_cast<int>(cells_.back().size()));
        }
        line_counts_.append(lines);
    }
}

// The part of a row that stands on one page.
struct Slice {
    int row = 0;
    int first_line = 0;
    int lines = 0;
};

struct Page {
    QList<Slice> slices;
    bool total = false;
};

// Vertical measures of the document.
struct Measures {
    double first_body_top = 0; // below the first page's header block
    double body_top = page_margin;
    double body_bottom = 0;
    double heading_height = 0;
    double line_spacing = 0;
    double total_height = 0; // of the total line and the signatures; 0 without either
};

double slice_height(int lines, const Measures &measures) { return lines * measures.line_spacing + 2 * cell_pad_y; }

// Rows in order over as many pages as they need, the headings at the top of
// each page; the total line goes with the last row where it can.
QList<Page> paginate(const TableLayout &table, const Measures &measures)
{
    QList<Page> pages(1);
    double y = measures.first_body_top + measures.heading_height;
    const double fresh_top = measures.body_top + measures.heading_height;
    const double bottom = measures.body_bottom;
    const auto new_page = [&] {
        pages.append(Page{});
        y = fresh_top;
    };
    const auto fits = [&](double height) { return y + height <= bottom; };

    for (int row = 0; row < table.rows(); ++row) {
        const double keep = row + 1 == table.rows() ? measures.total_height : 0;
        int first = 0;
        int left = table.line_count(row);
        const double whole = slice_height(left, measures);
        if (!pages.back().slices.isEmpty() && !fits(whole + keep) && fresh_top + whole + keep <= bottom)
            new_page();
        while (left > 0) {
            if (fits(slice_height(left, measures))) {
                pages.back().slices.append({row, first, left});
                y += slice_height(left, measures);
                break;
            }
            int room = static_cast<int>(std::floor((bottom - y - 2 * cell_pad_y) / measures.line_spacing));
            const bool empty_page = pages.back().slices.isEmpty();
            if (empty_page)
                room = std::max(room, 1); // a page always takes something, however tall its top
            else if (room < fewest_lines_of_a_split_row) {
                new_page();
                continue;
            }
            room = std::min(room, left);
            pages.back().slices.append({row, first, room});
            first += room;
            left -= room;
            if (left > 0)
                new_page();
            else
                y += slice_height(room, measures);
        }
    }
    if (measures.total_height > 0) {
        if (!fits(measures.total_height) && !pages.back().slices.isEmpty())
            new_page();
        pages.back().total = true;
    }
    return pages;
}

// The size the picture is drawn at: its own size, made smaller to fit.
QSizeF picture_size(const QImage &picture, double width, double height)
{
    const auto dots_per_metre = [](int value) { return value > 0 ? value : 3780; }; // 96 dpi
    const QSizeF natural(picture.width() * 1000.0 / dots_per_metre(picture.dotsPerMeterX()) * mm(1),
                         picture.height() * 1000.0 / dots_per_metre(picture.dotsPerMeterY()) * mm(1));
    const double scale = std::min({1.0, width / natural.width(), height / natural.height()});
    return natural * scale;
}

// Paints pages of the report on a writer, all of them or a part, as the
// document is made in parts side by side.
class ReportPainter {
public:
    ReportPainter(const PdfReport &report, QPdfWriter &writer, const TableLayout &table, WorkProgress *progress);
    QList<Page> pages() const { return paginate(table_, measures_); }
    // The pages from `first` up to `end` of all `pages`; false when the
    // painter can't make them.
    bool paint(const QList<Page> &pages, qsizetype first, qsizetype end);

private:
    double header_block(bool draw);
    double text_block(const QString &text, const QFont &font, const QColor &color, double top, bool draw);
    double signature_block(double top, bool draw);
    void paint_headings(double top);
    void paint_slice(const Slice &slice, double top);
    void paint_cell_lines(PdfLineText &text, const QStringList &lines, int first, int count, int column, double top,
                          const QFontMetricsF &metrics, double one_line_advance = -1);
    void paint_total(double top);
    void paint_foot(int page, int pages);

    const PdfReport &report_;
    QPdfWriter &writer_;
    WorkProgress *progress_;
    Fonts fonts_;
    TableText text_;
    const TableLayout &table_;
    QFontMetricsF cell_metrics_;
    QFontMetricsF heading_metrics_;
    Measures measures_;
    QPainter painter_;
};

ReportPainter::ReportPainter(const PdfReport &report, QPdfWriter &writer, const TableLayout &table,
                             WorkProgress *progress)
    : report_(report), writer_(writer),
      progress_(progress), text_{PdfLineText(fonts_.heading, &writer), PdfLineText(fonts_.cell, &writer)},
      table_(table), cell_metrics_(fonts_.cell, &writer), heading_metrics_(fonts_.heading, &writer)
{
    writer_.setPageOrientation(table_.orientation());
    measures_.line_spacing = cell_metrics_.lineSpacing();
    measures_.heading_height =
        report_.plain_text ? 0 : table_.heading_line_count() * heading_metrics_.lineSpacing() + 2 * cell_pad_y;
    measures_.body_bottom = table_.page_height() - body_bottom_margin;
    measures_.first_body_top = header_block(false);
    if (!report_.total_line.isEmpty())
        measures_.total_height = pt(6) + text_block(report_.total_line, fonts_.total, ink, 0, false);
    if (!report_.signatures.isEmpty())
        measures_.total_height += signature_block(0, false);
}

// The signature boxes side by side over the table's width, from `top`: the
// role, room to sign, a rule and "Adı Soyadı / İmza" under it. Returns its
// height.
double ReportPainter::signature_block(double top, bool draw)
{
    const QFontMetricsF role_metrics(fonts_.signature, &writer_);
    const QFontMetricsF hint_metrics(fonts_.signature_hint, &writer_);
    const double room_to_sign = mm(18);
    const double height =
        signature_space_above + role_metrics.lineSpacing() + room_to_sign + pt(3) + hint_metrics.lineSpacing();
    if (!draw)
        return height;
    const double left = table_.table_left();
    const double width = table_.table_right() - left;
    const auto boxes = static_cast<double>(report_.signatures.size());
    const double box_width = width / boxes;
    const double rule_y = top + signature_space_above + role_metrics.lineSpacing() + room_to_sign;
    for (qsizetype box = 0; box < report_.signatures.size(); ++box) {
        const QRectF area(left + box * box_width + pt(8), top + signature_space_above, box_width - pt(16),
                          role_metrics.lineSpacing());
        painter_.setFont(fonts_.signature);
        painter_.setPen(ink);
        painter_.drawText(area, Qt::AlignHCenter | Qt::AlignTop, report_.signatures[box]);
        painter_.fillRect(QRectF(area.left(), rule_y, area.width(), pt(0.8)), rule);
        painter_.setFont(fonts_.signature_hint);
        painter_.setPen(grey_text);
        painter_.drawText(QRectF(area.left(), rule_y + pt(3), area.width(), hint_metrics.lineSpacing()),
                          Qt::AlignHCenter | Qt::AlignTop, QStringLiteral("Adı Soyadı / İmza"));
    }
    return height;
}

// The text wrapped to the table's width from `top`; returns its height.
double ReportPainter::text_block(const QString &text, const QFont &font, const QColor &color, double top, bool draw)
{
    const QRectF area(table_.table_left(), top, table_.table_right() - table_.table_left(), 1e9);
    const int flags = Qt::TextWordWrap | Qt::TextWrapAnywhere;
    const double height = QFontMetricsF(font, &writer_).boundingRect(area, flags, text).height();
    if (draw) {
        painter_.setFont(font);
        painter_.setPen(color);
        painter_.drawText(QRectF(area.topLeft(), QSizeF(area.width(), height)), flags, text);
    }
    return height;
}

// The first page's top: company, title, date, a rule and the picture.
// Returns where the table starts.
double ReportPainter::header_block(bool draw)
{
    double y = page_margin;
    if (!report_.company.isEmpty())
        y += text_block(report_.company, fonts_.company, grey_text, y, draw) + pt(2);
    y += text_block(report_.title, fonts_.title, ink, y, draw) + pt(2);
    if (!report_.filter_line.isEmpty())
        y += text_block(report_.filter_line, fonts_.date, ink, y, draw) + pt(2);
    const QString date = QStringLiteral("Rapor tarihi: ") + report_.date.toString(QStringLiteral("dd.MM.yyyy"));
    y += text_block(date, fonts_.date, grey_text, y, draw) + pt(6);
    for (const QString &note : report_.notes)
        y += text_block(note, fonts_.note, ink, y, draw) + pt(1.5);
    if (!report_.notes.isEmpty())
        y += pt(4.5);
    if (draw)
        painter_.fillRect(QRectF(table_.table_left(), y, table_.table_right() - table_.table_left(), pt(1.2)), accent);
    y += pt(1.2) + pt(10);
    if (!report_.picture.isNull()) {
        const double width = table_.table_right() - table_.table_left();
        const QSizeF size = picture_size(report_.picture, width, (measures_.body_bottom - y) * 0.45);
        if (draw)
            painter_.drawImage(QRectF(QPointF(table_.table_left() + (width - size.width()) / 2, y), size),
                               report_.picture);
        y += size.height() + pt(10);
    }
    return y;
}

// `one_line_advance`, when not negative, is the width of a text that stands
// on one line, already measured.
void ReportPainter::paint_cell_lines(PdfLineText &text, const QStringList &lines, int first, int count, int column,
                                     double top, const QFontMetricsF &metrics, double one_line_advance)
{
    const double spacing = metrics.lineSpacing();
    const int end = std::min(first + count, static_cast<int>(lines.size()));
    for (int i = first; i < end; ++i) {
        const QString &line = lines[i];
        if (line.isEmpty())
            continue;
        const double baseline = top + cell_pad_y + (i - first) * spacing + metrics.ascent();
        const double advance = lines.size() == 1 && one_line_advance >= 0 ? one_line_advance : text.advance(line);
        const double x =
            table_.numeric(column) ? table_.right(column) - cell_pad_x - advance : table_.left(column) + cell_pad_x;
        text.draw(painter_, QPointF(x, baseline), line);
    }
}

void ReportPainter::paint_headings(double top)
{
    const double width = table_.table_right() - table_.table_left();
    painter_.fillRect(QRectF(table_.table_left(), top, width, measures_.heading_height), heading_fill);
    painter_.setFont(fonts_.heading);
    painter_.setPen(ink);
    for (int column = 0; column < table_.columns(); ++column)
        paint_cell_lines(text_.heading, table_.heading_lines(column), 0, table_.heading_line_count(), column, top,
                         heading_metrics_);
    painter_.fillRect(QRectF(table_.table_left(), top + measures_.heading_height - pt(0.8), width, pt(0.8)), rule);
}

void ReportPainter::paint_slice(const Slice &slice, double top)
{
    const double height = slice_height(slice.lines, measures_);
    if (slice.row % 2 == 1 && !report_.plain_text)
        painter_.fillRect(QRectF(table_.table_left(), top, table_.table_right() - table_.table_left(), height),
                          stripe_fill);
    for (int column = 0; column < table_.columns(); ++column)
        paint_cell_lines(text_.cell, table_.cell_lines(slice.row, column), slice.first_line, slice.lines, column, top,
                         cell_metrics_, table_.cell_advance(slice.row, column));
}

void ReportPainter::paint_total(double top)
{
    if (!report_.total_line.isEmpty()) {
        const double width = table_.table_right() - table_.table_left();
        painter_.fillRect(QRectF(table_.table_left(), top + pt(2), width, pt(0.8)), rule);
        // Its right end lines up with the numbers of a last column.
        const double height = text_block(report_.total_line, fonts_.total, ink, 0, false);
        const QRectF area(table_.table_left(), top + pt(6), width - cell_pad_x, height);
        painter_.setFont(fonts_.total);
        painter_.setPen(ink);
        painter_.drawText(area, Qt::AlignRight | Qt::TextWordWrap | Qt::TextWrapAnywhere, report_.total_line);
        top += pt(6) + height;
    }
    if (!report_.signatures.isEmpty())
        signature_block(top, true);
}

void ReportPainter::paint_foot(int page, int pages)
{
    painter_.setFont(fonts_.foot);
    painter_.setPen(foot_text);
    const QString text = QStringLiteral("Sayfa %1 / %2").arg(page).arg(pages);
    const QFontMetricsF metrics(fonts_.foot, &writer_);
    const double x = (table_.page_width() - metrics.horizontalAdvance(text)) / 2;
    painter_.drawText(QPointF(x, table_.page_height() - foot_baseline_from_bottom), text);
}

bool ReportPainter::paint(const QList<Page> &pages, qsizetype first, qsizetype end)
{
    if (!painter_.begin(&writer_))
        return false;
    for (qsizetype index = first; index < end; ++index) {
        if (index > first)
            writer_.newPage();
        double y = index == 0 ? header_block(true) : measures_.body_top;
        if (!report_.plain_text)
            paint_headings(y);
        y += measures_.heading_height;
        painter_.setFont(fonts_.cell);
        painter_.setPen(ink);
        for (const Slice &slice : pages[index].slices) {
            // A row split over pages counts where it ends.
            if (slice.first_line + slice.lines >= table_.line_count(slice.row))
                count_row(progress_);
            paint_slice(slice, y);
            y += slice_height(slice.lines, measures_);
        }
        if (pages[index].total)
            paint_total(y);
        paint_foot(static_cast<int>(index) + 1, static_cast<int>(pages.size()));
    }
    return painter_.end();
}

void set_up(QPdfWriter &writer, const PdfReport &report)
{
    writer.setResolution(dots_per_inch);
    writer.setPageSize(QPageSize(QPageSize::A4));
    writer.setPageMargins(QMarginsF(0, 0, 0, 0));
    writer.setTitle(report.title);
    writer.setCreator(APP);
}

// A part of the document: its pages from `first` up to `end`, in a document
// of their own, with their own fonts.
QByteArray part_document(const PdfReport &report, const TableLayout &table, const QList<Page> &pages, qsizetype first,
                         qsizetype end, WorkProgress *progress)
{
    QBuffer buffer;
    buffer.open(QIODevice::WriteOnly);
    {
        QPdfWriter writer(&buffer);
        set_up(writer, report);
        if (!ReportPainter(report, writer, table, progress).paint(pages, first, end))
            return {};
    }
    return buffer.data();
}

// A part carries its own fonts and a thread: it takes at least this many
// pages.
constexpr qsizetype fewest_pages_of_a_part = 40;
constexpr int most_parts = 4;

int automatic_parts(qsizetype pages)
{
    const int processors = static_cast<int>(std::max(1U, std::thread::hardware_concurrency()));
    return static_cast<int>(std::clamp<qsizetype>(pages / fewest_pages_of_a_part, 1, std::min(processors, most_parts)));
}

// The table is measured, cut and paginated once; then the pages are painted
// in `parts` parts side by side (the first on this thread) and joined.
// `parts` 0: as many as automatic_parts gives.
QByteArray pdf_document(const PdfReport &report, WorkProgress *progress, int parts)
{
    QBuffer buffer;
    buffer.open(QIODevice::WriteOnly);
    QList<QByteArray> bytes;
    {
        QPdfWriter writer(&buffer);
        set_up(writer, report);
        const Fonts fonts;
        TableText text{PdfLineText(fonts.heading, &writer), PdfLineText(fonts.cell, &writer)};
        const TableLayout table(report, fonts, text, &writer, progress);
        ReportPainter painter(report, writer, table, progress);
        const QList<Page> pages = painter.pages();
        const qsizetype count =
            std::clamp<qsizetype>(parts > 0 ? parts : automatic_parts(pages.size()), 1, pages.size());
        const auto start = [&](qsizetype part) { return pages.size() * part / count; };
        std::vector<std::future<QByteArray>> others;
        for (qsizetype part = 1; part < count; ++part)
            others.push_back(std::async(std::launch::async, part_document, std::cref(report), std::cref(table),
                                        std::cref(pages), start(part), start(part + 1), progress));
        const bool painted = painter.paint(pages, 0, start(1));
        for (std::future<QByteArray> &other : others)
            bytes.append(other.get());
        if (!painted)
            return {};
    }
    bytes.prepend(buffer.data());
    if (std::any_of(bytes.cbegin(), bytes.cend(), [](const QByteArray &part) { return part.isEmpty(); }))
        return {};
    return joined_pdf(bytes);
}

} // namespace

QByteArray pdf_report_bytes(const PdfReport &report, WorkProgress *progress)
{
    return pdf_report_bytes_in_parts(report, 0, progress);
}

QByteArray pdf_report_bytes_in_parts(const PdfReport &report, int parts, WorkProgress *progress)
{
    if (progress)
        progress->add_steps(3 * static_cast<std::int64_t>(report.rows.size()));
    try {
        return pdf_document(report, progress, parts);
    } catch (const CalledOff &) {
        return {};
    }
}

QString report_company_name(const Json &document)
{
    const Json *company = document.is_object() ? document.find("company") : nullptr;
    const Json *name = company && company->is_object() ? company->find("Firma Adı") : nullptr;
    if (!name)
        return {};
    const QString text = display_text(*name);
    return text.trimmed().isEmpty() ? QString() : text;
}
