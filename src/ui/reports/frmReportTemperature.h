#pragma once
// Temperature report: the thermometer readings of a period, of one controller
// or all, as a table and as a chart over time (one line per thermometer), the
// chart printed with the report. A modal report window.
#include "ui/reports/ReportWindow.h"

#include <QList>
#include <QPointF>
#include <memory>

namespace Ui {
class TfrmReportTemperature;
}
QT_BEGIN_NAMESPACE
class QChart;
class QChartView;
class QPainter;
class QRectF;
QT_END_NAMESPACE

class TfrmReportTemperature : public TReportWindow {
    Q_OBJECT
public:
    // A reading as shown: one decimal and "°C", rounded half away from zero
    // from the hundredths the server keeps (36.55 shows "36.6°C"; a binary
    // double would print 36.5).
    static QString TemperatureText(double degrees);
    // The same value as a number with one decimal (the spreadsheet's cell).
    static double TemperatureValue(double degrees);

    explicit TfrmReportTemperature(QWidget* parent);
    ~TfrmReportTemperature() override;

    Report::Definition reportDefinition() const override;

    // The chart of the window (one series per thermometer, in the order they
    // first appear in the grid).
    QChart* chart() const;
    // Paints a chart of the grid's readings into rect (the printed report's figure).
    void paintChart(QPainter& painter, const QRectF& rect) const;

protected:
    bool sendQuery() override;
    void showResult() override;
    void retranslateTexts() override;

private:
    struct TSeries {
        QString name;
        QList<QPointF> points; // x: ms since the epoch, y: degrees
    };
    QList<TSeries> seriesOfGrid() const;
    void fillChart(QChart* chart, const QList<TSeries>& series, bool forPrint) const;
    void refreshChart();

    std::unique_ptr<Ui::TfrmReportTemperature> ui;
    QChartView* m_chartView = nullptr;
};
