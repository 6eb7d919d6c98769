#pragma once
// The report engine's description of one report.
//
// A report window keeps its result in a Qt model (QAbstractItemModel) and
// describes the printed form here: which model columns become report
// columns, with caption, width, alignment and, where the printed text is not
// the cell's own text, a text function. The engine reads the rows straight
// from the model (nothing is copied), lays them out on pages on demand, shows
// them in its preview, prints them and exports them (PDF, HTML, XLSX, plain
// text and the two CSV kinds).
//
// Bands, top to bottom:
//   title         first page only: product name at the left in bold, the title
//                 centred in a larger bold font, the print date at the right;
//   page header   every page: the period line(s), centred;
//   column header every page: one framed, bold cell per column on a grey
//                 background, as tall as the tallest caption;
//   rows          one framed row per model row, by its row kind (RowKindRole):
//                   Detail       the cells of the row;
//                   GroupHeader  the group's caption across the whole width,
//                                bold (never the last row of a page);
//                   Total        the cells of the row, bold (never the first
//                                row of a page: the row before it moves along);
//                   Separator    the cells of the row (usually empty) in the
//                                row's background; the data-only CSV leaves
//                                it out;
//   summary       after the last row: summaryLines, at the left;
//   page footer   every page: product name at the left in bold (then
//                 footerNote), "page / pages" centred, the web address at the
//                 right.
//
// Cell look comes from the model: Qt::BackgroundRole (QColor or QBrush),
// Qt::ForegroundRole, and bold from Qt::FontRole (a QFont) or BoldRole.
//
// A tree model (rows with children) is printed flat: a row that has children
// is a group header and its children follow it as detail rows.
//
// Units: column widths and every length are in report units of 1/96 inch (a
// screen pixel at 100 %). A4 portrait leaves about 718 units between the
// margins, landscape about 1047.
#include <QAbstractItemModel>
#include <QRectF>
#include <QDate>
#include <QList>
#include <QModelIndex>
#include <QPointer>
#include <QString>
#include <QStringList>
#include <functional>

class QPainter;
class QTableView;

namespace Report {

// The kind of a model row, read from column 0 of the row with RowKindRole
// (an int). A row that answers nothing is a Detail row. Total rows are told
// apart by this kind only, never by their text.
enum class RowKind { Detail = 0, GroupHeader = 1, Total = 2, Separator = 3 };

// Roles the engine asks the model for, beside the standard ones.
inline constexpr int RowKindRole = Qt::UserRole + 0x4B0; // int (RowKind), on column 0
inline constexpr int BoldRole = Qt::UserRole + 0x4B1;    // bool, per cell
// The typed value a spreadsheet cell gets (int, qint64, double, QDate,
// QDateTime or text). When a cell does not answer it, the engine takes
// Qt::EditRole for numbers, dates and times and writes everything else as text.
inline constexpr int ValueRole = Qt::UserRole + 0x4B2;

// The printed text of one cell. index is the model cell of the column's
// source (column 0 of the row when the column has no source).
using CellText = std::function<QString(const QModelIndex& index)>;

// Source of a column that prints the running row number (1, 2, 3, ... over
// every printed row, whatever its kind) instead of a model column.
inline constexpr int RowNumber = -1;

struct Column {
    Column() = default;
    Column(QString caption_, int width_, Qt::Alignment alignment_ = Qt::AlignLeft, int source_ = RowNumber,
           CellText text_ = {})
        : caption(std::move(caption_)), width(width_), alignment(alignment_), source(source_), text(std::move(text_))
    {
    }
    QString caption;
    int width = 50;                              // in report units
    Qt::Alignment alignment = Qt::AlignLeft;     // horizontal; text is centred vertically
    int source = RowNumber;                      // model column, or RowNumber
    CellText text;                               // optional; else the cell's Qt::DisplayRole text
};

enum class Orientation {
    Portrait,
    Landscape,
    // Portrait while the columns fit the page; wider reports are landscape.
    // A report still wider than a landscape page has its column widths
    // scaled down to the page and the cell texts wrapped, so nothing is cut.
    Automatic,
};

struct Definition {
    const QAbstractItemModel* model = nullptr;
    QModelIndex root;             // the rows under this parent (the top level by default)

    QString title;                // title band, centred
    QStringList periodLines;      // page header, centred, on every page (may be empty)
    QList<Column> columns;        // left to right
    QStringList summaryLines;     // summary band after the last row (may be empty)
    // A picture (a chart) across the width between the margins, painted in
    // the summary band below its lines; a new page when it does not fit on the
    // last one. The painter's coordinates are report units; rect is the area
    // to fill. Printed pages and PDF only: the data exports leave it out.
    std::function<void(QPainter& painter, const QRectF& rect)> figure;
    double figureHeight = 0;      // units; 0: no figure
    QString footerNote;           // page footer, after the product name (e.g. "Всичко 12")
    Orientation orientation = Orientation::Automatic;
    int groupCaptionColumn = 0;   // model column that holds a GroupHeader row's caption
    QDate printDate;              // the date in the title band; today when not set

    // The text of a row's cell for column c (the text function, the row
    // number or the cell's display text); used by every exporter alike.
    QString cellText(const QModelIndex& row0, int rowNumber, int c) const;
};

// The product name and web address printed on every report (the report
// variables "Zembrik" and "wwwzembrik"), answered in this one place: a
// reseller's branding when one is in use, else the product name and site
// address of the run-time texts (a language file may change them; the site is
// empty in the built-in texts). setWebAddress overrides the latter (tests).
QString productName();
QString webAddress();
void setWebAddress(const QString& address);

// A report variable by name (compared without regard to case): "Zembrik" and
// "wwwzembrik" here, then extra (the window's own variables); an empty text
// when nobody knows it.
QString variable(const QString& name,
                 const std::function<QString(const QString&)>& extra = {});

// The period line most reports print: "за период " (first letter upper-cased
// when capital is set), from, " - ", to, both as dd.mm.yyyy.
QString periodLine(const QDate& from, const QDate& to, bool capital = true);

// The columns of a report built from a grid whose columns are not fixed
// (employee access, event log): one report column per visible model column,
// captioned with the model's horizontal header. Column 0 is 50 units wide and
// right-aligned, columns 1 to 3 are 150 units and left-aligned, every further
// column is 50 units and centred. Columns from tickFrom on (-1: none) print
// "*" when their cell is ticked (Qt::CheckStateRole Checked, or a true
// Boolean / "True" as its value) and a blank otherwise.
QList<Column> columnsFromModel(const QAbstractItemModel& model, int tickFrom = -1);
// The same from a table view: hidden columns are left out, captions as shown.
QList<Column> columnsFromView(const QTableView& view, int tickFrom = -1);

// The cell text function of a ticked column: "*" or a blank.
CellText tickText();

} // namespace Report
