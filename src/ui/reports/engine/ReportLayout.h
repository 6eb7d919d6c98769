#pragma once
// Pages of a report: the rows of a Report::Definition laid out on pages and
// painted with QPainter, the same for the preview, the printer and PDF.
//
// Layout is incremental: paginate(n) lays out up to n more rows, so the
// preview can paint page 1 of a long report at once and learn the page count
// in the background. Only page boundaries are kept (one int per page); a row
// is measured again when its page is painted.
//
// Everything is in report units of 1/96 inch; paintPage() expects a painter
// whose coordinates are such units with (0,0) at the paper's top left corner.
#include "ui/reports/engine/ReportDefinition.h"

#include <QFont>
#include <QFontMetricsF>
#include <QPageLayout>
#include <QSizeF>
#include <vector>

class QPainter;

namespace Report {

// The model's rows in print order (a tree printed flat), with their kinds.
class Rows {
public:
    explicit Rows(const Definition& def);
    int count() const { return m_count; }
    // Column 0 of the row.
    QModelIndex index(int row) const;
    RowKind kind(int row) const;
    // The printed text of column c (Definition::cellText).
    QString text(int row, int c) const;
    const Definition& definition() const { return m_def; }

private:
    const Definition& m_def;
    int m_count = 0;
    bool m_tree = false;
    std::vector<QPersistentModelIndex> m_flat; // tree models only
};

class Layout {
public:
    // page: paper size in units (A4 by default, oriented as resolved).
    explicit Layout(const Definition& def);

    // Portrait or landscape, as the definition asks (Automatic: landscape
    // when the columns do not fit a portrait page).
    static QPageLayout::Orientation resolveOrientation(const Definition& def);
    QPageLayout::Orientation orientation() const { return m_orientation; }
    // Paper size in units for the orientation (A4).
    QSizeF paperSize() const { return m_paper; }
    // Another paper (a printer's); resets the pagination.
    void setPaper(const QSizeF& paperUnits);
    double columnScale() const { return m_scale; }

    // Lays out up to maxRows more rows; true when every row is placed.
    bool paginate(int maxRows);
    void paginateAll() { while (!paginate(1 << 20)) {} }
    bool done() const { return m_done; }
    // Pages laid out so far (all of them once done()).
    int pagesKnown() const { return int(m_pages.size()) - (m_done ? 0 : 1); }
    int rowsPlaced() const { return m_nextRow; }
    // The first row of each page and one past its last.
    int firstRow(int page) const { return m_pages[size_t(page)].first; }
    int endRow(int page) const { return m_pages[size_t(page)].end; }
    bool hasSummary(int page) const { return m_pages[size_t(page)].summary; }
    const Rows& rows() const { return m_rows; }

    // Paints one laid-out page; pageCount 0 prints "page / …".
    void paintPage(QPainter& p, int page, int pageCount) const;

    // Geometry, for tests.
    double rowHeight(int row) const;
    double columnLeft(int c) const { return m_colX[size_t(c)]; }
    double columnWidth(int c) const { return m_colW[size_t(c)]; }

private:
    struct Page {
        int first = 0;
        int end = 0;
        bool summary = false;
    };
    void computeColumns();
    double rowsTop(int page) const;
    double rowsBottom() const;
    double summaryHeight() const;
    // Whether text fits one line of width; its height when wrapped to width;
    // the drawText() flags that wrap it (none when it fits).
    bool fitsOneLine(const QString& text, bool bold, double width) const;
    double textHeight(const QString& text, bool bold, double width) const;
    int textFlags(const QString& text, bool bold, double width) const;
    void paintRow(QPainter& p, int row, double y, double h) const;

    const Definition& m_def;
    Rows m_rows;
    QPageLayout::Orientation m_orientation;
    QSizeF m_paper;
    double m_margin = 38.0;   // 10 mm
    double m_scale = 1.0;
    std::vector<double> m_colX, m_colW;
    QFont m_font, m_bold, m_titleFont;
    QFontMetricsF m_fm, m_fmBold, m_fmTitle;
    double m_lineH = 0, m_rowH = 0, m_headerH = 0, m_titleH = 0;
    mutable std::vector<float> m_advance[2]; // per character below U+0500, regular and bold
    std::vector<Page> m_pages;
    int m_nextRow = 0;
    bool m_done = false;
};

// The paper in units for an orientation (A4).
QSizeF a4Units(QPageLayout::Orientation o);

} // namespace Report
