/*
 * Builds the zone presence report from the link's answer. On the first show the query is queued.
 * When the answer arrives, showResult flattens each zone and its holders into rows of the shared
 * result model and records in m_zoneRow which of those rows are zones. A proxy over that model
 * reads the marks to make zone rows bold and to tag them as group headers for the printed report.
 * applySpans runs on each reset of the source model and stretches every zone row across all
 * columns of the grid.
 */
#include "ui/reports/frmReportZones.h"

#include "link/ClientThread.h"
#include "model/Zone.h"
#include "ui/reports/engine/ReportDefinition.h"
#include "wire/Uids.h"
#include "ui_frmReportZones.h"

#include <QFont>
#include <QIdentityProxyModel>
#include <QTableView>
#include <QTimer>

namespace {

// The result model with each zone row marked: a group header for the report,
// bold in the grid.
class TZoneRowsModel : public QIdentityProxyModel {
public:
    // m_window is not owned; the window builds this proxy with itself as QObject parent, so the
    // proxy never outlives it.
    TZoneRowsModel(const TfrmReportZones* window, QObject* parent) : QIdentityProxyModel(parent), m_window(window) {}

    QVariant data(const QModelIndex& index, int role) const override
    {
        // Zones are recognised by row number through the window's marks, so the marks must match
        // the source rows one to one.
        if (index.isValid() && m_window->isZoneRow(index.row())) {
            // Only column 0 carries the group-header kind; the other cells of a zone row return no
            // kind at all, not the source's.
            if (role == Report::RowKindRole)
                return index.column() == 0 ? QVariant(int(Report::RowKind::GroupHeader)) : QVariant();
            if (role == Report::BoldRole)
                return true;
            if (role == Qt::FontRole) {
                // A default-constructed font, the application's default, with only bold set.
                QFont f;
                f.setBold(true);
                return f;
            }
        }
        // Holder rows, and every role not handled above, pass through unchanged.
        return QIdentityProxyModel::data(index, role);
    }

private:
    const TfrmReportZones* m_window;
};

// The zone rows' background in the grid.
const QColor kZoneBackground(0xE4, 0xEC, 0xF4);

} // namespace

TfrmReportZones::TfrmReportZones(QWidget* parent)
    : TReportWindow(parent, 0, nullptr, Uid::report_zone, QString()), ui(std::make_unique<Ui::TfrmReportZones>())
{
    ui->setupUi(this);
    initReport(ui->Grid, ui->btnQuery, ui->btnPreview);
    auto* rows = new TZoneRowsModel(this, this);
    // The grid shows this proxy rather than model(); keeping it in m_rows lets reportDefinition
    // print the same marked rows.
    rows->setSourceModel(model());
    m_rows = rows;
    ui->Grid->setModel(m_rows);
    // Spans are redone on every reset, so rows that are no longer zones after a new result lose
    // their span.
    connect(model(), &QAbstractItemModel::modelReset, this, &TfrmReportZones::applySpans);
}

TfrmReportZones::~TfrmReportZones() = default;

QAbstractItemModel* TfrmReportZones::gridModel() const
{
    return m_rows;
}

bool TfrmReportZones::isZoneRow(int r) const
{
    return r >= 0 && size_t(r) < m_zoneRow.size() && m_zoneRow[size_t(r)];
}

void TfrmReportZones::showEvent(QShowEvent* e)
{
    TReportWindow::showEvent(e);
    // m_asked limits the automatic query to the first show; hiding and showing the window again
    // does not repeat it.
    if (m_asked)
        return;
    m_asked = true;
    // Asked once the window is on screen, so the busy notice has its owner.
    QTimer::singleShot(0, this, &TReportWindow::acQueryExecute);
}

void TfrmReportZones::retranslateTexts()
{
    model()->setHeaders({ResStr(Rs::ZonesColName), ResStr(Rs::ZonesColCard), ResStr(Rs::ZonesColDepartment),
                         ResStr(Rs::FamColDate)});
    ui->Grid->setColumnWidth(ColName, 200);
    ui->Grid->setColumnWidth(ColCard, 110);
    ui->Grid->setColumnWidth(ColDepartment, 160);
    ui->Grid->setColumnWidth(ColDate, 150);
}

bool TfrmReportZones::sendQuery()
{
    return ClientThread->ReportZone(handle());
}

void TfrmReportZones::showResult()
{
    std::vector<TReportTableModel::Row> rows;
    std::vector<bool> zoneRow;
    // Example: zone A with two holders and zone B with none give rows A, a1, a2, B and marks true,
    // false, false, true.
    for (const auto& z : ZoneReportList()) {
        TReportTableModel::Row zone;
        zone.cells = {z->Description(), QString(), QString(), QString()};
        zone.background = kZoneBackground;
        rows.push_back(std::move(zone));
        zoneRow.push_back(true);
        for (const auto& u : z->Users()) {
            // A LastEvent of 0 means no event: the date cell is left empty and its value is an
            // empty string instead of a date.
            const QDateTime last = u->LastEvent() != 0 ? ReadRules::ToQDateTime(u->LastEvent()) : QDateTime();
            TReportTableModel::Row row;
            row.cells = {u->MANDATORY_INFO(), QString::number(u->CARD()), u->DEPT_NAME(),
                         last.isValid() ? last.toString(QStringLiteral("yyyy-MM-dd HH:mm:ss")) : QString()};
            // values keep typed data beside the display text: the card as a number and the date as
            // a QDateTime.
            row.values = {u->MANDATORY_INFO(), qint64(u->CARD()), u->DEPT_NAME(),
                          last.isValid() ? QVariant(last) : QVariant(QString())};
            rows.push_back(std::move(row));
            zoneRow.push_back(false);
        }
    }
    // The marks first: the grid reads them as soon as the rows arrive.
    m_zoneRow = std::move(zoneRow);
    model()->setRows(std::move(rows));
}

void TfrmReportZones::applySpans()
{
    // An empty result also drops the marks, so no stale zone row survives a cleared grid.
    if (model()->rowCount() == 0)
        m_zoneRow.clear();
    ui->Grid->clearSpans();
    // Each zone row spans every column so its description reads across the whole row.
    for (int r = 0; r < model()->rowCount(); ++r)
        if (isZoneRow(r))
            ui->Grid->setSpan(r, 0, 1, model()->columnCount());
}

Report::Definition TfrmReportZones::reportDefinition() const
{
    Report::Definition def;
    def.model = m_rows;
    def.title = windowTitle();
    def.orientation = Report::Orientation::Portrait;
    // The zone's description sits in the name column, so that column supplies the group caption.
    def.groupCaptionColumn = ColName;
    // The grid's own captions, no number column.
    def.columns = {
        {model()->headers().value(ColName), 220, Qt::AlignLeft, ColName},
        {model()->headers().value(ColCard), 120, Qt::AlignLeft, ColCard},
        {model()->headers().value(ColDepartment), 200, Qt::AlignLeft, ColDepartment},
        {model()->headers().value(ColDate), 150, Qt::AlignLeft, ColDate},
    };
    return def;
}
