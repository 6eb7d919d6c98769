/*
 * Lays out a report definition's model rows on A4-sized pages in 1/96-inch units and paints them
 * with QPainter. Rows turns the model into a print-order list: plain row numbers for flat models,
 * or persistent indexes of each top-level row followed by its children for tree models; it also
 * decides each row's kind. Layout scales the columns to the paper width and measures each row from
 * its wrapped cell text. paginate() then places rows in budgeted batches, keeping only each page's
 * first and end row, and moves the summary to a new page when it does not fit. A page must have
 * been reached by paginate() before paintPage() draws it, and setPaper() throws the pagination
 * away, so paginate() must run again after it.
 */
#include "ui/reports/engine/ReportLayout.h"

#include "platform/DateTimeText.h"

#include <QAbstractTableModel>
#include <QBrush>
#include <QGuiApplication>
#include <QPainter>
#include <algorithm>

namespace Report {

namespace {
// All in report units; kGap is multiplied by the column scale in computeColumns(), the paddings
// and the pen are not.
constexpr double kPadH = 3.0;  // text inside a cell, left and right
constexpr double kPadV = 2.0;  // text inside a cell, top and bottom
constexpr double kGap = 1.0;   // between two columns
constexpr double kPen = 0.6;   // cell frames
const QColor kHeaderBack(0xC0, 0xC0, 0xC0);
const QColor kGroupBack(0xE0, 0xE0, 0xE0);

// The size is set in pixels, so it is given directly in report units; hinting is turned off so the
// glyph metrics are not fitted to a screen's pixel grid.
QFont reportFont(int pixels, bool bold)
{
    QFont f = QGuiApplication::font();
    f.setPixelSize(pixels);
    f.setBold(bold);
    f.setHintingPreference(QFont::PreferNoHinting);
    return f;
}

// Only a QBrush or a QColor in the role gives a colour; anything else gives an invalid QColor,
// which the callers read as "use the default".
QColor colorOf(const QVariant& v)
{
    if (!v.isValid())
        return {};
    if (v.canConvert<QBrush>() && v.typeId() == QMetaType::QBrush)
        return v.value<QBrush>().color();
    if (v.typeId() == QMetaType::QColor)
        return v.value<QColor>();
    return {};
}
} // namespace

// 210 × 297 mm at 96 units per inch gives about 793.7 × 1122.5 units; landscape swaps the two.
QSizeF a4Units(QPageLayout::Orientation o)
{
    const QSizeF portrait(210.0 / 25.4 * 96.0, 297.0 / 25.4 * 96.0);
    return o == QPageLayout::Portrait ? portrait : portrait.transposed();
}

// ---------------------------------------------------------------- Rows

Rows::Rows(const Definition& def) : m_def(def)
{
    // Without a model the row count stays 0.
    const QAbstractItemModel* m = def.model;
    if (!m)
        return;
    const int top = m->rowCount(def.root);
    // Table and list models are taken as flat without probing. Any other model is a tree as soon
    // as one top-level row has children, and the loop stops at the first such row.
    const bool flatKind = qobject_cast<const QAbstractTableModel*>(m) || qobject_cast<const QAbstractListModel*>(m);
    if (!flatKind) {
        for (int r = 0; r < top && !m_tree; ++r)
            m_tree = m->hasChildren(m->index(r, 0, def.root));
    }
    if (!m_tree) {
        m_count = top;
        return;
    }
    // Only two levels are printed: each top-level row, then its direct children. For example,
    // groups with 3 and 0 children give 5 entries: group A, its 3 children, then group B.
    for (int r = 0; r < top; ++r) {
        const QModelIndex parent = m->index(r, 0, def.root);
        m_flat.emplace_back(parent);
        const int children = m->rowCount(parent);
        for (int c = 0; c < children; ++c)
            m_flat.emplace_back(m->index(c, 0, parent));
    }
    m_count = int(m_flat.size());
}

// row must lie in [0, count()); neither path checks it.
QModelIndex Rows::index(int row) const
{
    if (m_tree)
        return m_flat[size_t(row)];
    return m_def.model->index(row, 0, m_def.root);
}

// A RowKindRole value from 0 up to Separator wins. Otherwise, in a tree, a top-level row with
// children is a GroupHeader; every other row, including a childless top-level row, is Detail.
RowKind Rows::kind(int row) const
{
    const QModelIndex i = index(row);
    const QVariant v = i.data(RowKindRole);
    if (v.isValid()) {
        const int k = v.toInt();
        if (k >= 0 && k <= int(RowKind::Separator))
            return RowKind(k);
    }
    if (m_tree && !i.parent().isValid() && i.model()->hasChildren(i))
        return RowKind::GroupHeader;
    return RowKind::Detail;
}

QString Rows::text(int row, int c) const
{
    // Passes the one-based print position (row + 1) along with column 0's index.
    return m_def.cellText(index(row), row + 1, c);
}

// ---------------------------------------------------------------- Layout

QPageLayout::Orientation Layout::resolveOrientation(const Definition& def)
{
    // Automatic adds the raw column widths and one-unit gaps and compares the sum with the
    // portrait width less two 38-unit margins (about 717.7). For example, widths 400 and 350 give
    // 751, so the page is landscape.
    switch (def.orientation) {
    case Orientation::Portrait: return QPageLayout::Portrait;
    case Orientation::Landscape: return QPageLayout::Landscape;
    case Orientation::Automatic: break;
    }
    double total = 0;
    for (const Column& c : def.columns)
        total += c.width;
    if (!def.columns.isEmpty())
        total += kGap * (def.columns.size() - 1);
    const double portraitWidth = a4Units(QPageLayout::Portrait).width() - 2 * 38.0;
    return total > portraitWidth ? QPageLayout::Landscape : QPageLayout::Portrait;
}

Layout::Layout(const Definition& def)
    : m_def(def), m_rows(def), m_orientation(resolveOrientation(def)), m_paper(a4Units(m_orientation)),
      m_font(reportFont(12, false)), m_bold(reportFont(12, true)), m_titleFont(reportFont(18, true)),
      m_fm(m_font), m_fmBold(m_bold), m_fmTitle(m_titleFont)
{
    // Both line heights come from the bold metrics, so regular and bold rows share one height. The
    // title band keeps 6 units below the text, which paintPage() leaves out of the band rectangle.
    m_lineH = m_fmBold.height();
    m_rowH = m_lineH + 2 * kPadV;
    m_titleH = std::max(m_fmTitle.height(), m_lineH) + 6;
    computeColumns();
}

// The page list and the next row are reset so that paginate() starts again from row 0 with the new
// width.
void Layout::setPaper(const QSizeF& paperUnits)
{
    m_paper = paperUnits;
    m_pages.clear();
    m_nextRow = 0;
    m_done = false;
    computeColumns();
}

// The scale only shrinks columns, never widens them. For example, widths 500 and 400 give 901
// against 717.7 available, so the scale is about 0.797: column 0 sits at x 38 with width 398.3,
// and column 1 at about 437.1. Widths below 1 count as 1.
void Layout::computeColumns()
{
    const int n = int(m_def.columns.size());
    double total = 0;
    for (const Column& c : m_def.columns)
        total += std::max(1, c.width);
    if (n > 0)
        total += kGap * (n - 1);
    const double avail = m_paper.width() - 2 * m_margin;
    m_scale = total > avail && total > 0 ? avail / total : 1.0;
    m_colX.assign(size_t(n), 0);
    m_colW.assign(size_t(n), 0);
    double x = m_margin;
    for (int i = 0; i < n; ++i) {
        m_colX[size_t(i)] = x;
        m_colW[size_t(i)] = std::max(1, m_def.columns[i].width) * m_scale;
        x += m_colW[size_t(i)] + kGap * m_scale;
    }
    // The header is as tall as the tallest wrapped caption plus padding, but never lower than one
    // row.
    m_headerH = m_rowH;
    for (int i = 0; i < n; ++i)
        m_headerH = std::max(m_headerH, textHeight(m_def.columns[i].caption, true, m_colW[size_t(i)] - 2 * kPadH)
                                            + 2 * kPadV);
}

// If word wrapping still leaves the bounding box wider than the cell, some single word is too
// long, so the text wraps anywhere instead. The 0.01 absorbs rounding.
static int wrapFlags(const QString& text, const QFontMetricsF& fm, double width)
{
    // Words wrap; a word longer than the cell breaks where it must.
    const QRectF r = fm.boundingRect(QRectF(0, 0, width, 1e6), Qt::TextWordWrap, text);
    return r.width() > width + 0.01 ? Qt::TextWrapAnywhere : Qt::TextWordWrap;
}

// A cell is bold for total and group-header rows, for a true BoldRole, or for a bold QFont in
// Qt::FontRole.
static bool cellBold(const QModelIndex& ci, RowKind kind)
{
    if (kind == RowKind::Total || kind == RowKind::GroupHeader || ci.data(BoldRole).toBool())
        return true;
    const QVariant f = ci.data(Qt::FontRole);
    return f.typeId() == QMetaType::QFont && f.value<QFont>().bold();
}

// A newline always sends the text to the wrapped path.
bool Layout::fitsOneLine(const QString& text, bool bold, double width) const
{
    if (text.contains(QLatin1Char('\n')))
        return false;
    // The sum of the characters' own advances (kept per character) decides
    // most cells without shaping the text; near the edge the text is measured.
    const QFontMetricsF& fm = bold ? m_fmBold : m_fm;
    std::vector<float>& adv = m_advance[bold ? 1 : 0];
    // Each weight has its own cache of 0x500 advances; -1 marks a character not yet measured.
    // Characters from U+0500 upward are measured every time.
    if (adv.empty())
        adv.assign(0x500, -1.0f);
    double sum = 0;
    for (const QChar ch : text) {
        const ushort u = ch.unicode();
        if (u < 0x500) {
            if (adv[u] < 0)
                adv[u] = float(fm.horizontalAdvance(ch));
            sum += adv[u];
        } else {
            sum += fm.horizontalAdvance(ch);
        }
    }
    // The 3 % plus half a unit covers kerning and shaping that the per-character sum ignores. For
    // example, with width 100, a sum of 96 gives 99.38 and the text fits at once; a sum of 98
    // gives 101.44, so the whole string is measured. The quick test can only accept; a rejection
    // always measures the whole string.
    if (sum * 1.03 + 0.5 <= width)
        return true;
    return fm.horizontalAdvance(text) <= width;
}

double Layout::textHeight(const QString& text, bool bold, double width) const
{
    // Clamped to at least 1 so a narrow column cannot give a zero or negative rectangle. A wrapped
    // height is never less than one line.
    width = std::max(1.0, width);
    if (text.isEmpty() || fitsOneLine(text, bold, width))
        return m_lineH;
    const QFontMetricsF& fm = bold ? m_fmBold : m_fm;
    const QRectF r = fm.boundingRect(QRectF(0, 0, width, 1e6), wrapFlags(text, fm, width), text);
    return std::max(m_lineH, r.height());
}

int Layout::textFlags(const QString& text, bool bold, double width) const
{
    // 0 means the text fits one line; paintRow() relies on this to draw the text directly.
    if (text.isEmpty() || fitsOneLine(text, bold, width))
        return 0;
    return wrapFlags(text, bold ? m_fmBold : m_fm, width);
}

// This must give the same height paintRow() draws with, because paintPage() and paginate() both
// call it for the same row.
double Layout::rowHeight(int row) const
{
    const RowKind kind = m_rows.kind(row);
    const QModelIndex row0 = m_rows.index(row);
    // A group header's caption spans from the first column's left edge to the last column's right
    // edge; with no columns the width is 1.
    if (kind == RowKind::GroupHeader) {
        const QString caption = row0.siblingAtColumn(m_def.groupCaptionColumn).data().toString();
        const double w = m_colW.empty() ? 1 : m_colX.back() + m_colW.back() - m_colX.front();
        return textHeight(caption, true, w - 2 * kPadH) + 2 * kPadV;
    }
    // Empty cells are skipped, the row is at least one line high, and a column with source < 0
    // takes its bold state from column 0.
    double h = m_lineH;
    for (int c = 0; c < int(m_colW.size()); ++c) {
        const QString text = m_def.cellText(row0, row + 1, c);
        if (text.isEmpty())
            continue;
        const int source = m_def.columns[c].source;
        const bool bold = cellBold(source >= 0 ? row0.siblingAtColumn(source) : row0, kind);
        h = std::max(h, textHeight(text, bold, m_colW[size_t(c)] - 2 * kPadH));
    }
    return h + 2 * kPadV;
}

// Only page 0 reserves the title band; every page repeats the period lines (with 4 units below
// them) and the column header.
double Layout::rowsTop(int page) const
{
    double y = m_margin + (page == 0 ? m_titleH : 0.0);
    if (!m_def.periodLines.isEmpty())
        y += m_def.periodLines.size() * m_lineH + 4;
    return y + m_headerH;
}

double Layout::rowsBottom() const
{
    // Leaves room for the footer line and the rule that paintPage() draws 2 units above it.
    return m_paper.height() - m_margin - (m_lineH + 4);
}

double Layout::summaryHeight() const
{
    double h = m_def.summaryLines.isEmpty() ? 0.0 : m_def.summaryLines.size() * m_lineH + 4;
    if (m_def.figure && m_def.figureHeight > 0)
        h += std::min(m_def.figureHeight, rowsBottom() - rowsTop(1)) + 4;
    return h;
}

// Resumes where the last call stopped. Since only page boundaries are kept, the height used on the
// open page is worked out again by re-measuring its rows.
bool Layout::paginate(int maxRows)
{
    if (m_done)
        return true;
    const int n = m_rows.count();
    const double bottom = rowsBottom();
    auto openPage = [&] {
        m_pages.push_back({m_nextRow, m_nextRow, false});
    };
    if (m_pages.empty())
        openPage();
    double y = rowsTop(int(m_pages.size()) - 1);
    {
        const Page& pg = m_pages.back();
        for (int r = pg.first; r < pg.end; ++r)
            y += rowHeight(r);
    }
    int budget = maxRows;
    for (;;) {
        Page& pg = m_pages.back();
        if (m_nextRow >= n) {
            const double sh = summaryHeight();
            // The summary moves to a new page only when the current page already holds rows; its
            // flag always goes on the last page.
            if (sh > 0 && y + sh > bottom && pg.end > pg.first) {
                openPage();
            }
            m_pages.back().summary = sh > 0;
            m_done = true;
            return true;
        }
        // The budget is checked only after the end test, so paginate(0) still finishes a report
        // whose rows are all placed.
        if (budget-- <= 0)
            return false;
        const double h = rowHeight(m_nextRow);
        // A row that is taller than the page still goes on an empty page, so each pass makes
        // progress.
        if (y + h <= bottom || pg.end == pg.first) {
            y += h;
            pg.end = ++m_nextRow;
            continue;
        }
        // The row does not fit: close the page. A total row takes the row
        // before it along; a group header does not stay alone at the bottom.
        int end = pg.end;
        // Both moves keep at least one row on the page. For example, on a page holding rows 10–19
        // where Total row 20 does not fit, the end becomes 19; if row 18 is a GroupHeader it
        // becomes 18. m_nextRow then rewinds, and the moved rows are measured again on the new
        // page.
        if (m_rows.kind(m_nextRow) == RowKind::Total && end - pg.first > 1)
            --end;
        if (end - pg.first > 1 && m_rows.kind(end - 1) == RowKind::GroupHeader)
            --end;
        pg.end = end;
        m_nextRow = end;
        openPage();
        y = rowsTop(int(m_pages.size()) - 1);
    }
}

void Layout::paintRow(QPainter& p, int row, double y, double h) const
{
    const RowKind kind = m_rows.kind(row);
    const QModelIndex row0 = m_rows.index(row);
    QPen frame(Qt::black);
    frame.setWidthF(kPen);
    // A group header is one framed box over all columns with the kGroupBack default background and
    // a bold caption, drawn on a single line or wrapped.
    if (kind == RowKind::GroupHeader) {
        const QModelIndex ci = row0.siblingAtColumn(m_def.groupCaptionColumn);
        const QRectF r(m_colX.front(), y, m_colX.back() + m_colW.back() - m_colX.front(), h);
        QColor back = colorOf(ci.data(Qt::BackgroundRole));
        p.fillRect(r, back.isValid() ? back : kGroupBack);
        p.setPen(frame);
        p.drawRect(r);
        const QColor fore = colorOf(ci.data(Qt::ForegroundRole));
        p.setPen(fore.isValid() ? fore : QColor(Qt::black));
        p.setFont(m_bold);
        const QString text = ci.data().toString();
        const QRectF tr = r.adjusted(kPadH, kPadV, -kPadH, -kPadV);
        p.drawText(tr, Qt::AlignLeft | Qt::AlignVCenter | textFlags(text, true, tr.width()), text);
        return;
    }
    // Each cell's frame is drawn even when its text is empty; a background is filled only when the
    // model supplies one.
    for (int c = 0; c < int(m_colW.size()); ++c) {
        const Column& col = m_def.columns[c];
        const QModelIndex ci = col.source >= 0 ? row0.siblingAtColumn(col.source) : row0;
        const QRectF r(m_colX[size_t(c)], y, m_colW[size_t(c)], h);
        const QColor back = colorOf(ci.data(Qt::BackgroundRole));
        if (back.isValid())
            p.fillRect(r, back);
        p.setPen(frame);
        p.drawRect(r);
        const bool bold = cellBold(ci, kind);
        const QString text = m_def.cellText(row0, row + 1, c);
        if (text.isEmpty())
            continue;
        const QColor fore = colorOf(ci.data(Qt::ForegroundRole));
        p.setPen(fore.isValid() ? fore : QColor(Qt::black));
        p.setFont(bold ? m_bold : m_font);
        const QRectF tr = r.adjusted(kPadH, kPadV, -kPadH, -kPadV);
        const Qt::Alignment h = col.alignment & Qt::AlignHorizontal_Mask;
        const int flags = textFlags(text, bold, tr.width());
        if (flags == 0 && h != Qt::AlignJustify) {
            // One line: placed directly, without the text formatter (most cells).
            const QFontMetricsF& fm = bold ? m_fmBold : m_fm;
            double x = tr.left();
            if (h & (Qt::AlignRight | Qt::AlignHCenter)) {
                const double w = fm.horizontalAdvance(text);
                x = (h & Qt::AlignRight) ? tr.right() - w : tr.left() + (tr.width() - w) / 2;
            }
            // Puts the middle of the ascent–descent span on the cell's centre. For example, centre
            // 50, ascent 11 and descent 3 give a baseline at 54.
            const double baseline = tr.center().y() + (fm.ascent() - fm.descent()) / 2;
            p.drawText(QPointF(x, baseline), text);
        } else {
            p.drawText(tr, int(h ? h : Qt::AlignLeft) | Qt::AlignVCenter | flags, text);
        }
    }
}

// page must already be laid out by paginate(). The painter's state is saved and restored around
// all drawing.
void Layout::paintPage(QPainter& p, int page, int pageCount) const
{
    p.save();
    const double left = m_margin;
    const double width = m_paper.width() - 2 * m_margin;
    double y = m_margin;
    p.setPen(Qt::black);
    if (page == 0) {
        // The product name, the print date (today when printDate is invalid) and the title share
        // one rectangle, aligned left, right and centre.
        const QRectF band(left, y, width, m_titleH - 6);
        p.setFont(m_bold);
        p.drawText(band, Qt::AlignLeft | Qt::AlignVCenter, productName());
        p.drawText(band, Qt::AlignRight | Qt::AlignVCenter,
                   DateTimeText::formatDate(m_def.printDate.isValid() ? m_def.printDate : QDate::currentDate()));
        p.setFont(m_titleFont);
        p.drawText(band, Qt::AlignHCenter | Qt::AlignVCenter, m_def.title);
        y += m_titleH;
    }
    p.setFont(m_font);
    for (const QString& line : m_def.periodLines) {
        p.drawText(QRectF(left, y, width, m_lineH), Qt::AlignHCenter | Qt::AlignVCenter, line);
        y += m_lineH;
    }
    if (!m_def.periodLines.isEmpty())
        y += 4;
    QPen frame(Qt::black);
    frame.setWidthF(kPen);
    p.setFont(m_bold);
    for (int c = 0; c < int(m_colW.size()); ++c) {
        const QRectF r(m_colX[size_t(c)], y, m_colW[size_t(c)], m_headerH);
        p.fillRect(r, kHeaderBack);
        p.setPen(frame);
        p.drawRect(r);
        p.setPen(Qt::black);
        const QString& caption = m_def.columns[c].caption;
        const QRectF tr = r.adjusted(kPadH, kPadV, -kPadH, -kPadV);
        p.drawText(tr, Qt::AlignCenter | textFlags(caption, true, tr.width()), caption);
    }
    y += m_headerH;
    const Page& pg = m_pages[size_t(page)];
    for (int r = pg.first; r < pg.end; ++r) {
        const double h = rowHeight(r);
        paintRow(p, r, y, h);
        y += h;
    }
    if (pg.summary) {
        y += 4;
        p.setPen(Qt::black);
        p.setFont(m_bold);
        for (const QString& line : m_def.summaryLines) {
            p.drawText(QRectF(left, y, width, m_lineH), Qt::AlignLeft | Qt::AlignVCenter, line);
            y += m_lineH;
        }
        if (m_def.figure && m_def.figureHeight > 0) {
            y += 4;
            // The figure gets at most the space left above rowsBottom(); nothing is drawn when
            // none is left, and the clip keeps the callback inside its area.
            const QRectF area(left, y, width, std::min(m_def.figureHeight, rowsBottom() - y));
            if (area.height() > 0) {
                p.save();
                p.setClipRect(area);
                m_def.figure(p, area);
                p.restore();
            }
        }
    }
    // Page footer.
    const QRectF foot(left, m_paper.height() - m_margin - m_lineH, width, m_lineH);
    p.setPen(frame);
    p.drawLine(QPointF(left, foot.top() - 2), QPointF(left + width, foot.top() - 2));
    p.setPen(Qt::black);
    p.setFont(m_bold);
    const QString name = productName();
    p.drawText(foot, Qt::AlignLeft | Qt::AlignVCenter, name);
    p.setFont(m_font);
    if (!m_def.footerNote.isEmpty())
        p.drawText(foot.adjusted(m_fmBold.horizontalAdvance(name) + 12, 0, 0, 0), Qt::AlignLeft | Qt::AlignVCenter,
                   m_def.footerNote);
    // While the page count is still unknown (0), the footer shows "n / …".
    const QString pages = QString::number(page + 1) + QStringLiteral(" / ")
                          + (pageCount > 0 ? QString::number(pageCount) : QStringLiteral("…"));
    p.drawText(foot, Qt::AlignHCenter | Qt::AlignVCenter, pages);
    p.drawText(foot, Qt::AlignRight | Qt::AlignVCenter, webAddress());
    p.restore();
}

} // namespace Report
