// The chronological report's result grid with 100,000 stays: grouping into
// totals and separators (the model's fill), the first paint of the grid, and
// scrolling to the end and back, as the operator meets them.
#include "model/QueryChronological.h"
#include "ui/reports/ChronologicalModels.h"
#include "wire/JsonValue.h"

#include <QApplication>
#include <QElapsedTimer>
#include <QHeaderView>
#include <QScrollBar>
#include <QTableView>
#include <cstdio>
#include <memory>
#include <vector>

namespace {

// With kPerHolder at 40, the stays fall to 100,000 / 40 = 2,500 card holders, each holder's 40
// stays lying next to each other in the vector.
constexpr int kStays = 100000;
constexpr int kPerHolder = 40; // about two months of a card holder's stays

// Milliseconds as a double, taken from the nanosecond count so that a short step keeps its
// fraction.
double ms(const QElapsedTimer& t)
{
    return double(t.nsecsElapsed()) / 1e6;
}

} // namespace

int main(int argc, char** argv)
{
    // A platform the caller has already set is kept, and offscreen is used otherwise, so the grid
    // paints without a display. This must happen before QApplication is built.
    qputenv("QT_QPA_PLATFORM", qgetenv("QT_QPA_PLATFORM").isEmpty() ? "offscreen" : qgetenv("QT_QPA_PLATFORM"));
    QApplication app(argc, argv);

    std::vector<std::unique_ptr<TQueryChronological>> records;
    records.reserve(kStays);
    for (int i = 0; i < kStays; ++i) {
        // Stay i belongs to holder i / 40 and gets minute i % 60 padded to two digits (i = 65
        // gives "05"). Every 97th stay (i = 0, 97, 194, ...) is marked HAND_LOG_IN.
        const QByteArray js = QString::fromUtf8(R"x({"UNAME":"Служител %1 Иванов (С%1)","RFID_IN":"Главен вход - Вход",)x"
                                                R"x("DATE_TIME_IN":"02.03.2026 08:%2:00","RFID_OUT":"Главен вход - Изход",)x"
                                                R"x("DATE_TIME_OUT":"02.03.2026 17:%2:00","HOUR_MINS":"9:00",)x"
                                                R"x("TOTAL_TIME_MINS":540,"HAND_LOG_IN":%3})x")
                                  .arg(i / kPerHolder)
                                  .arg(i % 60, 2, 10, QLatin1Char('0'))
                                  .arg(i % 97 == 0 ? 1 : 0)
                                  .toUtf8();
        const JsonDocument doc = JsonDocument::parse(js);
        records.push_back(std::make_unique<TQueryChronological>(doc.root()));
    }
    // The records own the stays, and fillStays takes raw pointers to them in the same order.
    std::vector<const TQueryChronological*> view;
    for (const auto& r : records)
        view.push_back(r.get());

    TChronologicalModel model(0);
    QElapsedTimer t;
    t.start();
    // The fill is timed alone, before any view is attached. It returns the holder count that goes
    // into the report.
    const int holders = model.fillStays(view, QStringLiteral("Сумарно време"));
    const double fill = ms(t);

    QTableView grid;
    grid.verticalHeader()->setSectionResizeMode(QHeaderView::Fixed);
    grid.verticalHeader()->setDefaultSectionSize(22);
    grid.verticalHeader()->hide();
    grid.resize(1000, 500);
    t.restart();
    // setModel, show and grab are timed together, so the first paint includes layout and headers.
    // grab forces the render offscreen.
    grid.setModel(&model);
    grid.show();
    (void)grid.grab();
    const double firstPaint = ms(t);

    t.restart();
    // Each grab renders the rows at that scroll position, first the last page and then the first.
    grid.verticalScrollBar()->setValue(grid.verticalScrollBar()->maximum());
    (void)grid.grab();
    grid.verticalScrollBar()->setValue(0);
    (void)grid.grab();
    const double scroll = ms(t);

    // A second fill over a full grid (the next query of the same period).
    t.restart();
    // The same stays are filled again while the grid is attached. The time includes the grid's
    // repaint through grab.
    model.fillStays(view, QStringLiteral("Сумарно време"));
    (void)grid.grab();
    const double refill = ms(t);

    // rowCount counts the grouped rows, totals and separators, not the stays.
    std::printf("chronological grid, %d stays of %d card holders -> %d rows\n", kStays, holders, model.rowCount());
    std::printf("  group and total (fill)     %8.1f ms\n", fill);
    std::printf("  first paint of the grid    %8.1f ms\n", firstPaint);
    std::printf("  scroll to end and back     %8.1f ms\n", scroll);
    std::printf("  refill of a shown grid     %8.1f ms\n", refill);
    return 0;
}
