/*
 * Builds report definitions from the grid models. It works out how a preview column gets its text
 * from a model row, and the product name and web address, taken from the other-vendor settings
 * when those are on. It also resolves variables (two built-in names, then an optional fallback),
 * makes the period line, and builds preview columns either from a model or from a view's visible
 * headers in their on-screen order.
 */
#include "ui/reports/engine/ReportDefinition.h"

#include "i18n/OtherVendor.h"
#include "platform/DateTimeText.h"
#include "platform/ResStrings.h"

#include <QHeaderView>
#include <QTableView>

namespace Report {

namespace {
QString g_webAddress;
}

QString Definition::cellText(const QModelIndex& row0, int rowNumber, int c) const
{
    const Column& col = columns[c];
    // A column whose source is below 0 is the row-number column: a custom text function sees row0
    // itself, and without one the column prints rowNumber.
    const QModelIndex idx = col.source >= 0 ? row0.siblingAtColumn(col.source) : row0;
    if (col.text)
        return col.text(idx);
    if (col.source < 0)
        return QString::number(rowNumber);
    return idx.data(Qt::DisplayRole).toString();
}

QString productName()
{
    if (const TOtherVendor* v = OtherVendor(); v && v->boolUseOtherVendorNames)
        return v->strOtherVendorSoftwareName;
    return ResStr(Rs::ReportProductName);
}

QString webAddress()
{
    if (const TOtherVendor* v = OtherVendor(); v && v->boolUseOtherVendorNames)
        return v->strOtherVendorSiteURL;
    return g_webAddress; // the product's own site address is empty
}

void setWebAddress(const QString& address)
{
    g_webAddress = address;
}

QString variable(const QString& name, const std::function<QString(const QString&)>& extra)
{
    // The two built-in names match ignoring case; any other name goes to extra, or gives an empty
    // text when there is none.
    if (name.compare(QLatin1String("Zembrik"), Qt::CaseInsensitive) == 0)
        return productName();
    if (name.compare(QLatin1String("wwwzembrik"), Qt::CaseInsensitive) == 0)
        return webAddress();
    return extra ? extra(name) : QString();
}

QString periodLine(const QDate& from, const QDate& to, bool capital)
{
    QString lead = ResStr(Rs::ReportPeriod);
    // capital upper-cases only the first character of the lead text, guarded against an empty
    // resource string.
    if (capital && !lead.isEmpty())
        lead[0] = lead[0].toUpper();
    return lead + DateTimeText::formatDate(from) + QStringLiteral(" - ") + DateTimeText::formatDate(to);
}

CellText tickText()
{
    return [](const QModelIndex& i) {
        const QVariant check = i.data(Qt::CheckStateRole);
        bool on = false;
        // A check state wins; a model without one falls back to a bool display value or to the
        // text "True" in any case.
        if (check.isValid())
            on = check.toInt() == Qt::Checked;
        else {
            const QVariant v = i.data(Qt::DisplayRole);
            on = v.typeId() == QMetaType::Bool ? v.toBool()
                                              : v.toString().compare(QLatin1String("True"), Qt::CaseInsensitive) == 0;
        }
        return on ? QStringLiteral("*") : QStringLiteral(" ");
    };
}

static Column builtColumn(int index, int source, const QString& caption, int tickFrom)
{
    Column c;
    c.caption = caption;
    c.source = source;
    // Width and alignment go by output position, not source: the first column is 50 wide and
    // right-aligned, the next three 150 and left-aligned, the rest 50 and centred.
    if (index == 0) {
        c.width = 50;
        c.alignment = Qt::AlignRight;
    } else if (index <= 3) {
        c.width = 150;
        c.alignment = Qt::AlignLeft;
    } else {
        c.width = 50;
        c.alignment = Qt::AlignHCenter;
    }
    // Tick rendering follows the source column, so a moved tick column still prints "*" or a
    // blank.
    if (tickFrom >= 0 && source >= tickFrom)
        c.text = tickText();
    return c;
}

QList<Column> columnsFromModel(const QAbstractItemModel& model, int tickFrom)
{
    QList<Column> out;
    for (int s = 0; s < model.columnCount(); ++s)
        out.append(builtColumn(int(out.size()), s, model.headerData(s, Qt::Horizontal).toString(), tickFrom));
    return out;
}

QList<Column> columnsFromView(const QTableView& view, int tickFrom)
{
    QList<Column> out;
    const QAbstractItemModel* m = view.model();
    if (!m)
        return out;
    const QHeaderView* h = view.horizontalHeader();
    for (int v = 0; v < h->count(); ++v) {
        // Visual position v is mapped to its logical section so that the report follows the
        // columns as the user arranged them; hidden sections are left out.
        const int s = h->logicalIndex(v);
        if (h->isSectionHidden(s))
            continue;
        out.append(builtColumn(int(out.size()), s, m->headerData(s, Qt::Horizontal).toString(), tickFrom));
    }
    return out;
}

} // namespace Report
