/*
 * Lists the temperature readings of a period for one controller or all, and draws them in a chart
 * with one line per controller, both in the window and under the printed table. showResult fills
 * the grid; the model's reset signal runs refreshChart, which rebuilds the window's chart from the
 * grid's values through seriesOfGrid. paintChart builds a separate chart at the printed size
 * through the same fillChart. TemperatureText and TemperatureValue round to tenths in the same
 * way, so the shown text and the charted value agree.
 */
#include "ui/reports/frmReportTemperature.h"

#include "app/Settings.h"
#include "link/ClientThread.h"
#include "model/Temperature.h"
#include "platform/DateTimeText.h"
#include "ui/reports/ReportFamily7.h"
#include "wire/Uids.h"
#include "ui_frmReportTemperature.h"

#include <QChart>
#include <QChartView>
#include <QDateTimeAxis>
#include <QGraphicsLayout>
#include <QGraphicsScene>
#include <QLineSeries>
#include <QPainter>
#include <QValueAxis>
#include <QVBoxLayout>
#include <QHash>
#include <cmath>
#include <cstdlib>
#include <limits>

namespace {
enum Column { ColNo, ColController, ColDateTime, ColTemperature };
} // namespace

QString TfrmReportTemperature::TemperatureText(double degrees)
{
    // Rounded to hundredths, then to tenths with halves away from zero: 21.349 gives 2135
    // hundredths, then (2135 + 5) / 10 = 214 tenths, shown as "21.4°C".
    const qint64 hundredths = qRound64(degrees * 100.0);
    const qint64 tenths = (std::llabs(hundredths) + 5) / 10;
    // The minus sign appears only when the rounded value is non-zero, so -0.04 shows as "0.0°C".
    const QString sign = hundredths < 0 && tenths > 0 ? QStringLiteral("-") : QString();
    return QStringLiteral("%1%2.%3%4").arg(sign).arg(tenths / 10).arg(tenths % 10).arg(QStringLiteral("°C"));
}

double TfrmReportTemperature::TemperatureValue(double degrees)
{
    // The same two-step rounding as TemperatureText, returned as a number for the values column
    // and the chart.
    const qint64 hundredths = qRound64(degrees * 100.0);
    const qint64 tenths = (std::llabs(hundredths) + 5) / 10;
    return (hundredths < 0 ? -double(tenths) : double(tenths)) / 10.0;
}

TfrmReportTemperature::TfrmReportTemperature(QWidget* parent)
    : TReportWindow(parent, 0, Setting::Window::TemperatureReport, Uid::temperature_list,
                    QStringLiteral("Temperature")),
      ui(std::make_unique<Ui::TfrmReportTemperature>())
{
    ui->setupUi(this);
    setupPeriodEdit(ui->dtpFrom);
    setupPeriodEdit(ui->dtpTo);
    const auto [from, to] = ReportFamily7::monthToDate(QDate::currentDate());
    ui->dtpFrom->setDate(from);
    ui->dtpTo->setDate(to);
    ReportFamily7::fillControllerBox(ui->cbController);

    auto* chart = new QChart;
    chart->legend()->setAlignment(Qt::AlignBottom);
    chart->setMargins(QMargins(2, 2, 2, 2));
    chart->layout()->setContentsMargins(0, 0, 0, 0);
    chart->setBackgroundRoundness(0);
    // The view takes ownership of the chart.
    m_chartView = new QChartView(chart, ui->pnlChart);
    m_chartView->setObjectName(QStringLiteral("chTemperature"));
    m_chartView->setRenderHint(QPainter::Antialiasing);
    m_chartView->setFocusPolicy(Qt::NoFocus);
    auto* lay = new QVBoxLayout(ui->pnlChart);
    lay->setContentsMargins(0, 0, 0, 0);
    lay->addWidget(m_chartView);
    // The second pane gets twice the stretch of the first.
    ui->splResult->setStretchFactor(0, 1);
    ui->splResult->setStretchFactor(1, 2);

    model()->setAlignment(ColNo, Qt::AlignRight);
    model()->setAlignment(ColTemperature, Qt::AlignRight);
    // The chart follows the grid (cleared with it before each query).
    connect(model(), &QAbstractItemModel::modelReset, this, &TfrmReportTemperature::refreshChart);
    initReport(ui->Grid, ui->btnQuery, ui->btnPreview, {ui->dtpFrom, ui->dtpTo, ui->cbController});
}

TfrmReportTemperature::~TfrmReportTemperature() = default;

QChart* TfrmReportTemperature::chart() const
{
    return m_chartView->chart();
}

void TfrmReportTemperature::retranslateTexts()
{
    if (ui->cbController->count() > 0)
        ui->cbController->setItemText(0, ResStr(Rs::FamAllControllers));
    model()->setHeaders({ResStr(Rs::FamColNo), ResStr(Rs::FamColController), ResStr(Rs::FamColDateTime),
                         ResStr(Rs::TemperatureColTemperature)});
    ui->Grid->setColumnWidth(ColNo, 50);
    ui->Grid->setColumnWidth(ColController, 200);
    ui->Grid->setColumnWidth(ColDateTime, 140);
    ui->Grid->setColumnWidth(ColTemperature, 100);
    refreshChart();
}

bool TfrmReportTemperature::sendQuery()
{
    // The controller box's data is the ID sent; its first entry is the all-controllers item.
    return ClientThread->GetTemperatureList(handle(), ui->dtpFrom->date(), ui->dtpTo->date(),
                                            ui->cbController->currentData().toLongLong());
}

void TfrmReportTemperature::showResult()
{
    std::vector<TReportTableModel::Row> rows;
    rows.reserve(size_t(TemperatureList().size()));
    for (const auto& t : TemperatureList()) {
        const QDateTime at = ReadRules::ToQDateTime(t->DateTime());
        TReportTableModel::Row row;
        const int n = int(rows.size()) + 1;
        // The cell shows formatted text while the values column keeps the QDateTime and the
        // rounded number that the chart reads.
        row.cells = {QString::number(n), t->ControllerName(), DateTimeText::formatDateTime(at),
                     TemperatureText(t->Value())};
        row.values = {n, t->ControllerName(), at, TemperatureValue(t->Value())};
        rows.push_back(std::move(row));
    }
    model()->setRows(std::move(rows));
}

QList<TfrmReportTemperature::TSeries> TfrmReportTemperature::seriesOfGrid() const
{
    QList<TSeries> out;
    // Maps each controller name to its index in out, so series keep the order in which controllers
    // first appear.
    QHash<QString, qsizetype> byName;
    const TReportTableModel* m = model();
    for (int r = 0; r < m->rowCount(); ++r) {
        const QString name = m->cell(r, ColController);
        const QDateTime at = m->index(r, ColDateTime).data(Report::ValueRole).toDateTime();
        // A row without a valid time has no place on the time axis and is left out.
        if (!at.isValid())
            continue;
        auto it = byName.constFind(name);
        if (it == byName.cend()) {
            it = byName.insert(name, out.size());
            out.append({name, {}});
        }
        // x is the time in milliseconds since the epoch, as the date-time axis expects.
        out[*it].points.append(
            QPointF(double(at.toMSecsSinceEpoch()), m->index(r, ColTemperature).data(Report::ValueRole).toDouble()));
    }
    return out;
}

void TfrmReportTemperature::fillChart(QChart* chart, const QList<TSeries>& series, bool forPrint) const
{
    // Old axes are removed and deleted before new ones are made, so repeated refreshes leave none
    // behind.
    chart->removeAllSeries();
    for (QAbstractAxis* a : chart->axes()) {
        chart->removeAxis(a);
        delete a;
    }
    auto* x = new QDateTimeAxis;
    auto* y = new QValueAxis;
    if (forPrint) {
        x->setTitleText(ResStr(Rs::TemperatureAxisTime));
        y->setTitleText(ResStr(Rs::TemperatureAxisDegrees));
        y->setLabelFormat(QStringLiteral("%.1f"));
    } else {
        // The window's chart is small: the unit alone beside the scale (the
        // axis' number format is not Unicode, so "°" cannot go in the labels).
        QFont small = x->labelsFont();
        small.setPointSizeF(qMax(6.0, small.pointSizeF() - 1));
        x->setLabelsFont(small);
        y->setLabelsFont(small);
        y->setTitleFont(small);
        y->setTitleText(QStringLiteral("°C"));
        y->setLabelFormat(QStringLiteral("%.0f"));
    }
    chart->addAxis(x, Qt::AlignBottom);
    chart->addAxis(y, Qt::AlignLeft);
    // The bounds start at the extremes so the first point sets them; first > last after the loop
    // means there was no point at all.
    double lo = std::numeric_limits<double>::max(), hi = std::numeric_limits<double>::lowest();
    qint64 first = std::numeric_limits<qint64>::max(), last = std::numeric_limits<qint64>::min();
    for (const TSeries& s : series) {
        auto* line = new QLineSeries;
        line->setName(s.name);
        line->replace(s.points);
        if (forPrint) {
            QPen pen = line->pen();
            pen.setWidthF(1.0);
            line->setPen(pen);
        }
        chart->addSeries(line);
        line->attachAxis(x);
        line->attachAxis(y);
        for (const QPointF& p : s.points) {
            lo = qMin(lo, p.y());
            hi = qMax(hi, p.y());
            first = qMin(first, qint64(p.x()));
            last = qMax(last, qint64(p.x()));
        }
    }
    // Example: with no readings the time axis spans the chosen dates and the scale runs 0..30,
    // which the margin below widens to -2..32.
    if (series.isEmpty() || first > last) {
        // An empty chart shows the chosen period.
        first = ui->dtpFrom->date().startOfDay().toMSecsSinceEpoch();
        last = QDateTime(ui->dtpTo->date(), QTime(23, 59, 59)).toMSecsSinceEpoch();
        lo = 0;
        hi = 30;
    }
    // A span under one hour is widened to an hour, so a single reading still has an axis.
    if (last - first < 3600 * 1000)
        last = first + 3600 * 1000;
    x->setRange(QDateTime::fromMSecsSinceEpoch(first), QDateTime::fromMSecsSinceEpoch(last));
    // Labels by the span: times within a day, dates over a longer period.
    x->setFormat(last - first <= qint64(36) * 3600 * 1000 ? QStringLiteral("HH:mm") : QStringLiteral("dd.MM"));
    x->setTickCount(forPrint ? 9 : 5);
    y->setTickCount(forPrint ? 7 : 3);
    // The margin is 5% of the spread but at least half a degree, then the range is rounded outward
    // to whole degrees: readings 18.2..24.6 give margin 0.5 and a scale of 17..26.
    const double margin = qMax(0.5, (hi - lo) * 0.05);
    y->setRange(std::floor(lo - margin), std::ceil(hi + margin));
    // The legend shows only when there is a line to name.
    chart->legend()->setVisible(!series.isEmpty());
}

void TfrmReportTemperature::refreshChart()
{
    fillChart(chart(), seriesOfGrid(), false);
}

void TfrmReportTemperature::paintChart(QPainter& painter, const QRectF& rect) const
{
    // A chart of its own, laid out at the size it is printed at.
    QGraphicsScene scene;
    // The scene owns the chart once it is added and deletes it when the scene goes out of scope at
    // the end of this method.
    auto* printed = new QChart;
    scene.addItem(printed);
    printed->setBackgroundVisible(false);
    printed->setMargins(QMargins(0, 0, 0, 0));
    printed->legend()->setAlignment(Qt::AlignBottom);
    printed->setAnimationOptions(QChart::NoAnimation);
    fillChart(printed, seriesOfGrid(), true);
    // The geometry is set after filling, so the chart lays out at the printed size rather than a
    // default one.
    printed->setGeometry(QRectF(QPointF(0, 0), rect.size()));
    scene.setSceneRect(QRectF(QPointF(0, 0), rect.size()));
    painter.save();
    painter.setRenderHint(QPainter::Antialiasing);
    // The whole scene is drawn into the target rectangle.
    scene.render(&painter, rect, scene.sceneRect());
    painter.restore();
}

Report::Definition TfrmReportTemperature::reportDefinition() const
{
    Report::Definition def;
    def.model = model();
    def.title = windowTitle();
    def.periodLines = {ReportFamily7::periodWithController(ui->dtpFrom->date(), ui->dtpTo->date(),
                                                           ui->cbController->currentText())};
    def.orientation = Report::Orientation::Portrait;
    def.columns = {
        {model()->headers().value(ColNo), 50, Qt::AlignRight, ColNo},
        {model()->headers().value(ColController), 250, Qt::AlignLeft, ColController},
        {ResStr(Rs::FamColDate), 160, Qt::AlignLeft, ColDateTime},
        {model()->headers().value(ColTemperature), 110, Qt::AlignRight, ColTemperature},
    };
    // The chart of the readings under the table.
    def.figure = [this](QPainter& p, const QRectF& r) { paintChart(p, r); };
    def.figureHeight = 330;
    return def;
}
