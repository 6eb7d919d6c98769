/*
 * Counts card events into one-minute buckets keyed by the minute since the epoch, and draws the
 * last hour of them as an area chart. cardRead stamps each event with now() and passes it to
 * TDoorActivity::add, which bumps both the all-controllers buckets and that controller's own
 * buckets. redraw reads back 60 counts for the shown controller, ending at the current minute, and
 * rescales the y axis. A one-second timer calls tick, which redraws only while the chart is
 * visible and only when events arrived or the minute turned. showEvent redraws on becoming
 * visible, so counts gathered while hidden are not left stale.
 */
#include "ui/main/DoorActivityChart.h"
#include "platform/ResStrings.h"

#include <QAreaSeries>
#include <QChart>
#include <QChartView>
#include <QDateTime>
#include <QLineSeries>
#include <QValueAxis>
#include <QVBoxLayout>

namespace {
constexpr qint64 kMinuteMs = 60'000;

qint64 minuteOf(qint64 ms)
{
    // Floor division, so times before the epoch round toward minus infinity: -1 ms gives (-1 -
    // 60000 + 1) / 60000 = -1, not 0.
    return ms >= 0 ? ms / kMinuteMs : (ms - kMinuteMs + 1) / kMinuteMs;
}

int slotOf(qint64 minute)
{
    // C++ % keeps the sign of a negative minute, so kMinutes is added and % taken again to land in
    // 0..59; minute -1 maps to slot 59.
    return int(((minute % TDoorActivity::kMinutes) + TDoorActivity::kMinutes) % TDoorActivity::kMinutes);
}
} // namespace

void TDoorActivity::bump(TBuckets& b, qint64 minute)
{
    const int s = slotOf(minute);
    // The slot still holds a minute at least an hour older that shares the same slot, so it is
    // reset before counting and old counts never add to the new minute.
    if (b.minute[size_t(s)] != minute) {
        b.minute[size_t(s)] = minute;
        b.count[size_t(s)] = 0;
    }
    ++b.count[size_t(s)];
}

void TDoorActivity::add(quint32 controller, qint64 msSinceEpoch)
{
    const qint64 minute = minuteOf(msSinceEpoch);
    bump(m_all, minute);
    bump(m_byController[controller], minute);
}

TDoorActivity::TCounts TDoorActivity::read(const TBuckets& b, qint64 nowMinute)
{
    TCounts out{};
    for (int i = 0; i < kMinutes; ++i) {
        // i = 0 is nowMinute - 59 and i = 59 is nowMinute, which matches the oldest-first order of
        // TCounts.
        const qint64 minute = nowMinute - (kMinutes - 1) + i;
        const int s = slotOf(minute);
        // A slot whose stored minute differs is stale, or lies later than nowMinute, and reads as
        // 0.
        out[size_t(i)] = b.minute[size_t(s)] == minute ? b.count[size_t(s)] : 0;
    }
    return out;
}

TDoorActivity::TCounts TDoorActivity::counts(quint32 controller, qint64 nowMs) const
{
    const qint64 minute = minuteOf(nowMs);
    // ID 0 reads the combined buckets, never a controller's own.
    if (controller == 0)
        return read(m_all, minute);
    const auto it = m_byController.constFind(controller);
    // An unknown controller yields all zeros, and constFind adds no entry to the hash.
    return it == m_byController.constEnd() ? TCounts{} : read(*it, minute);
}

void TDoorActivity::clear()
{
    m_all = {};
    m_byController.clear();
}

TDoorActivityChart::TDoorActivityChart(QWidget* parent) : QWidget(parent)
{
    now = [] { return QDateTime::currentMSecsSinceEpoch(); };
    m_chart = new QChart;
    m_chart->legend()->hide();
    m_chart->setMargins(QMargins(4, 2, 4, 2));
    m_chart->setBackgroundRoundness(0);
    QFont f = font();
    f.setBold(true);
    m_chart->setTitleFont(f);
    m_series = new QLineSeries(m_chart);
    auto* area = new QAreaSeries(m_series);
    area->setColor(QColor(0x5b, 0x9b, 0xd5, 160));
    area->setBorderColor(QColor(0x2e, 0x6d, 0xa4));
    m_chart->addSeries(area);
    m_x = new QValueAxis(m_chart);
    m_x->setRange(-TDoorActivity::kMinutes, 0);
    m_x->setTickCount(7);
    m_x->setLabelFormat(QStringLiteral("%d"));
    m_y = new QValueAxis(m_chart);
    m_y->setLabelFormat(QStringLiteral("%d"));
    m_y->setRange(0, 4);
    m_y->setTickCount(3);
    m_chart->addAxis(m_x, Qt::AlignBottom);
    m_chart->addAxis(m_y, Qt::AlignLeft);
    area->attachAxis(m_x);
    area->attachAxis(m_y);
    m_view = new QChartView(m_chart, this);
    m_view->setObjectName(QStringLiteral("cvDoorActivity"));
    m_view->setRenderHint(QPainter::Antialiasing);
    auto* lay = new QVBoxLayout(this);
    lay->setContentsMargins(0, 0, 0, 0);
    lay->addWidget(m_view);
    m_timer.setInterval(1000);
    connect(&m_timer, &QTimer::timeout, this, &TDoorActivityChart::tick);
    m_timer.start();
    retranslate();
    redraw();
}

TDoorActivityChart::~TDoorActivityChart() = default;

void TDoorActivityChart::cardRead(quint32 controller)
{
    // Only marks the chart dirty; the next tick draws it, so a burst of events costs at most one
    // redraw a second.
    m_activity.add(controller, now());
    m_dirty = true;
}

void TDoorActivityChart::showController(quint32 controller, const QString& description)
{
    // Same controller and title text: nothing to redo.
    if (controller == m_controller && description == m_description)
        return;
    m_controller = controller;
    m_description = description;
    retranslate();
    redraw();
}

void TDoorActivityChart::retranslate()
{
    m_chart->setTitle(m_controller == 0 ? ResStr(Rs::ActivityAll) : ResStr(Rs::ActivityController).arg(m_description));
    m_x->setTitleText(ResStr(Rs::ActivityMinutes));
}

void TDoorActivityChart::showEvent(QShowEvent* e)
{
    QWidget::showEvent(e);
    redraw();
}

// Once a second: drawn again when events came or the minute turned, and only while seen.
void TDoorActivityChart::tick()
{
    if (!isVisible())
        return;
    // m_drawnMinute starts at -1, so the first visible tick redraws even when no events have
    // arrived.
    if (m_dirty || minuteOf(now()) != m_drawnMinute)
        redraw();
}

void TDoorActivityChart::redraw()
{
    const qint64 t = now();
    m_drawn = m_activity.counts(m_controller, t);
    m_drawnMinute = minuteOf(t);
    m_dirty = false;
    QList<QPointF> points;
    points.reserve(TDoorActivity::kMinutes);
    int top = 0;
    for (int i = 0; i < TDoorActivity::kMinutes; ++i) {
        // Point i sits at x = i - 59: the oldest minute at -59, the current minute at 0.
        points.append(QPointF(i - (TDoorActivity::kMinutes - 1), m_drawn[size_t(i)]));
        top = qMax(top, m_drawn[size_t(i)]);
    }
    m_series->replace(points);
    // Whole numbers on the axis: an even top, labelled at 0, the middle and the top.
    const int roof = qMax(4, (top + 1) / 2 * 2);
    // The range is set only when it changes, which avoids a relayout on every redraw.
    if (int(m_y->max()) != roof)
        m_y->setRange(0, roof);
}
