#pragma once
// Door activity: card events per minute over the last hour, for all
// controllers together or for one. TDoorActivity counts in 60 fixed
// one-minute buckets per controller (nothing grows with the events);
// TDoorActivityChart draws one series of it and redraws at most once a
// second, only while it is visible.
#include <QHash>
#include <QString>
#include <QTimer>
#include <QWidget>
#include <array>
#include <functional>

class QChart;
class QChartView;
class QLineSeries;
class QValueAxis;

class TDoorActivity {
public:
    static constexpr int kMinutes = 60;
    using TCounts = std::array<int, kMinutes>; // oldest minute first, the current one last

    // One card event of this controller at msSinceEpoch.
    void add(quint32 controller, qint64 msSinceEpoch);
    // The last hour up to the minute of now; controller 0: all controllers.
    TCounts counts(quint32 controller, qint64 nowMs) const;
    void clear();

private:
    struct TBuckets {
        std::array<int, kMinutes> count{};
        std::array<qint64, kMinutes> minute{}; // the minute each bucket counts (stale ones are skipped)
    };
    static void bump(TBuckets& b, qint64 minute);
    static TCounts read(const TBuckets& b, qint64 nowMinute);
    TBuckets m_all;
    QHash<quint32, TBuckets> m_byController;
};

class TDoorActivityChart : public QWidget {
    Q_OBJECT
public:
    explicit TDoorActivityChart(QWidget* parent = nullptr);
    ~TDoorActivityChart() override;

    // A card event of this controller, now.
    void cardRead(quint32 controller);
    // Which series is drawn: 0 all controllers, else the controller with its
    // description for the title.
    void showController(quint32 controller, const QString& description);
    quint32 shownController() const { return m_controller; }
    // The texts in the current language.
    void retranslate();
    // Draws now (the timer does it otherwise).
    void redraw();

    TDoorActivity& activity() { return m_activity; }
    // The time source (milliseconds since the epoch); tests replace it.
    std::function<qint64()> now;
    // The counts drawn last (oldest minute first).
    const TDoorActivity::TCounts& drawn() const { return m_drawn; }

protected:
    void showEvent(QShowEvent* e) override;

private:
    void tick();

    TDoorActivity m_activity;
    TDoorActivity::TCounts m_drawn{};
    quint32 m_controller = 0;
    QString m_description;
    bool m_dirty = true;
    qint64 m_drawnMinute = -1;
    QTimer m_timer;
    QChart* m_chart = nullptr;
    QChartView* m_view = nullptr;
    QLineSeries* m_series = nullptr;
    QValueAxis* m_x = nullptr;
    QValueAxis* m_y = nullptr;
};
