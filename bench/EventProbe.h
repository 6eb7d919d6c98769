#pragma once
// For the window benchmarks: an application that times what it delivers, to
// say where the event loop's time goes (--where). Each delivery is charged to
// its receiver (class and object name) and event type; deliveries nested in
// another (a window's paint sends one paint event per widget) are charged
// apart and counted inside their outer one as well. The longest outermost
// deliveries are kept with the nested ones that took a millisecond or more.
#include <QApplication>
#include <atomic>
#include <QElapsedTimer>
#include <QEvent>
#include <QHash>
#include <QMetaEnum>
#include <QString>
#include <QThread>
#include <QTimer>
#include <QWidget>
#include <algorithm>
#include <cstdio>
#include <vector>

class TProbeApplication : public QApplication {
public:
    using QApplication::QApplication;

    std::atomic<bool> probing{false};

    bool notify(QObject* receiver, QEvent* event) override
    {
        // Only the event loop of the windows' thread.
        if (!probing || QThread::currentThread() != thread())
            return QApplication::notify(receiver, event);
        ++m_depth;
        const qsizetype nestedFrom = qsizetype(m_nested.size());
        const int type = int(event->type());
        // Named before: the receiver may be gone after (a deferred delete).
        const QString key = nameOf(receiver) + QLatin1Char(' ') + typeName(type);
        QElapsedTimer t;
        t.start();
        const bool result = QApplication::notify(receiver, event);
        --m_depth;
        const qint64 ns = t.nsecsElapsed();
        Total& total = m_totals[key];
        total.ns += ns;
        ++total.count;
        if (m_depth == 0) {
            total.outerNs += ns;
            if (ns >= 2'000'000)
                m_long.push_back({ns, key, {m_nested.begin() + nestedFrom, m_nested.end()}});
            m_nested.clear();
        } else if (ns >= 1'000'000) {
            m_nested.push_back(QStringLiteral("%1 %2 ms").arg(key).arg(double(ns) / 1e6, 0, 'f', 1));
        }
        return result;
    }

    void reset()
    {
        m_totals.clear();
        m_long.clear();
        m_nested.clear();
    }

    // The receivers and event types that took the most time, and the longest
    // outermost deliveries.
    void print(double wallSeconds, int top = 25) const
    {
        std::vector<std::pair<QString, Total>> rows;
        for (auto it = m_totals.cbegin(); it != m_totals.cend(); ++it)
            rows.emplace_back(it.key(), it.value());
        std::sort(rows.begin(), rows.end(), [](const auto& a, const auto& b) { return a.second.ns > b.second.ns; });
        std::printf("where the event loop's time went (ms per second of the run; inclusive; count per second):\n");
        for (int i = 0; i < int(rows.size()) && i < top; ++i)
            std::printf("  %7.2f  %7.1f/s  %s%s\n", double(rows[size_t(i)].second.ns) / 1e6 / wallSeconds,
                        double(rows[size_t(i)].second.count) / wallSeconds, qPrintable(rows[size_t(i)].first),
                        rows[size_t(i)].second.outerNs == rows[size_t(i)].second.ns ? "" : "  (nested)");
        std::vector<Long> longest = m_long;
        std::sort(longest.begin(), longest.end(), [](const Long& a, const Long& b) { return a.ns > b.ns; });
        std::printf("longest deliveries:\n");
        for (int i = 0; i < int(longest.size()) && i < 8; ++i) {
            std::printf("  %6.1f ms  %s\n", double(longest[size_t(i)].ns) / 1e6, qPrintable(longest[size_t(i)].key));
            for (const QString& n : longest[size_t(i)].nested)
                std::printf("             in it: %s\n", qPrintable(n));
        }
    }

private:
    struct Total {
        qint64 ns = 0;
        qint64 outerNs = 0;
        qint64 count = 0;
    };
    struct Long {
        qint64 ns;
        QString key;
        std::vector<QString> nested;
    };

    static QString nameOf(QObject* o)
    {
        if (!o)
            return QStringLiteral("-");
        QString name = QString::fromLatin1(o->metaObject()->className());
        if (!o->objectName().isEmpty())
            name += QLatin1Char('[') + o->objectName() + QLatin1Char(']');
        else if (auto* timer = qobject_cast<QTimer*>(o); timer && timer->parent())
            name += QStringLiteral(" of ") + QString::fromLatin1(timer->parent()->metaObject()->className());
        else if (o->parent() && !o->isWidgetType())
            name += QStringLiteral(" of ") + QString::fromLatin1(o->parent()->metaObject()->className());
        else if (auto* w = qobject_cast<QWidget*>(o); w && w->parentWidget())
            name += QStringLiteral(" in ") + QString::fromLatin1(w->parentWidget()->metaObject()->className()) +
                    (w->parentWidget()->objectName().isEmpty() ? QString()
                                                               : QLatin1Char('[') + w->parentWidget()->objectName() +
                                                                     QLatin1Char(']'));
        return name;
    }

    static QString typeName(int type)
    {
        const char* key = QMetaEnum::fromType<QEvent::Type>().valueToKey(type);
        return key ? QString::fromLatin1(key) : QString::number(type);
    }

    int m_depth = 0;
    QHash<QString, Total> m_totals;
    std::vector<Long> m_long;
    std::vector<QString> m_nested;
};
