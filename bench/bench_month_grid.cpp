// The monthly schedule grid with 500 employees over 40 days: opening (the
// employees read from the answer, the grid rebuilt and first painted), filling
// a range for all employees from the context menu (edit and repaint), and
// scrolling to the end and back a page at a time, each step painted. Prints
// the time of each part and the longest single step (the target is 16 ms).
#include "app/ScheduleManager.h"
#include "model/DaySchedule.h"
#include "model/Schedule.h"
#include "model/User.h"
#include "model/UserList.h"
#include "ui/worktime/MonthGridModel.h"
#include "ui/worktime/fmrMonthSchedule.h"
#include "wire/JsonValue.h"

#include <QAbstractItemModel>
#include <QApplication>
#include <QDateEdit>
#include <QSignalBlocker>
#include <QElapsedTimer>
#include <QMenu>
#include <QScrollBar>
#include <QTableView>
#include <algorithm>
#include <cstdio>

namespace {

// With 40 days per employee the grid holds 500 × 40 = 20,000 day cells, which the final line
// prints back from the model itself.
constexpr int kEmployees = 500;
constexpr int kDays = 40;

// Converts the timer's nanoseconds to fractional milliseconds, so 2,500,000 ns gives 2.5.
double ms(const QElapsedTimer& t)
{
    return double(t.nsecsElapsed()) / 1e6;
}

// Paints the grid now, as the next frame would.
double paint(QTableView* grid)
{
    // Events already queued, such as layout and update requests, are handled first and the
    // viewport is then repainted synchronously; both are counted, so the figure is the whole cost
    // of one frame.
    QElapsedTimer t;
    t.start();
    QCoreApplication::processEvents();
    grid->viewport()->repaint();
    return ms(t);
}

} // namespace

int main(int argc, char** argv)
{
    // A platform already named in the environment is kept; otherwise "offscreen" lets the run work
    // without a display. This has to happen before QApplication is built, because that is when the
    // platform is chosen.
    qputenv("QT_QPA_PLATFORM", qgetenv("QT_QPA_PLATFORM").isEmpty() ? "offscreen" : qgetenv("QT_QPA_PLATFORM"));
    QApplication app(argc, argv);

    const QStringList shifts = {QStringLiteral("Дневна"), QStringLiteral("Нощна"), QStringLiteral("Първа смяна"),
                                QStringLiteral("Втора смяна"), QStringLiteral("8"), QStringLiteral("Д")};
    // The shifts get IDs 1 to 6 in list order, and the day records below refer to them only by
    // these IDs.
    for (int i = 0; i < shifts.size(); ++i)
        ScheduleList().append(std::make_unique<TSchedule>(quint32(i + 1), shifts[i], nullptr, 0.3, 0.7));
    // Each employee comes from a JSON record parsed the way an answer is parsed. The department is
    // 1 + u % 12, so u = 12 gives department 1 and u = 13 gives department 2.
    for (int u = 1; u <= kEmployees; ++u) {
        const QByteArray js = QString::fromUtf8(R"({"ID":%1,"FIRST_NAME":"Служител","SUR_NAME":"%1","LAST_NAME":"Иванов",)"
                                                R"("MANDATORY_INFO":"С%1","ID_DEPARTMENT":%2,"DEPT_NAME":"Отдел %2","ENABLED":1})")
                                  .arg(u)
                                  .arg(1 + u % 12)
                                  .toUtf8();
        UserList().append(std::make_unique<TUser>(JsonDocument::parse(js).root()));
    }
    const QDate from(2026, 3, 2);
    // The end date is the first date plus 39 days, so the inclusive period has exactly kDays
    // dates.
    const QDate to = from.addDays(kDays - 1);
    for (int u = 1; u <= kEmployees; ++u)
        for (int d = 0; d < kDays; ++d) {
            const QByteArray js = QStringLiteral(R"({"ID_USER":%1,"DATE":"%2","ID_SCHEDULE":%3})")
                                      .arg(u)
                                      .arg(from.addDays(d).toString(QStringLiteral("dd.MM.yyyy")))
                                      .arg((u + d) % 7 < 5 ? 1 + (u % 4) : 0)
                                      .toUtf8();
            DaySchedulesList().append(std::make_unique<TScheduleDayUser>(JsonDocument::parse(js).root()));
        }

    TfmrMain w;
    w.resize(1366, 768);
    w.show();
    // The window's own first show is finished here, so it does not fall inside the timed open.
    QCoreApplication::processEvents();
    auto* grid = w.findChild<QTableView*>(QStringLiteral("Grid"));
    double worst = 0;

    // The pickers show the period loaded, as after a real load.
    for (const auto& [name, date] : {std::pair{"dtpFrom", from}, std::pair{"dtpTo", to}})
        if (auto* picker = w.findChild<QDateEdit*>(QString::fromLatin1(name))) {
            // The picker's signals are blocked while its date is set, so nothing connected to a
            // date change runs here; the load below is started explicitly and timed instead.
            const QSignalBlocker block(picker);
            picker->setDate(date);
        }
    QElapsedTimer t;
    t.start();
    // The timed "read" covers setting the period and loading the day schedules, and the first
    // paint is added to it as one step.
    w.manager()->setFromDate(from);
    w.manager()->setToDate(to);
    w.manager()->LoadDaySchedules(from, to);
    const double load = ms(t);
    const double firstPaint = paint(grid);
    const double open = load + firstPaint;
    worst = std::max(worst, open);

    // "All employees" from the third day: the rotation with the second shift.
    t.restart();
    // The menu is built for row 0 on the third day column. Its construction falls inside the edit
    // time, because the timer was restarted just before.
    const std::unique_ptr<QMenu> menu = w.contextMenuFor(w.model()->index(0, TMonthGridModel::FirstDayColumn + 2));
    // The action is reached purely by position: second entry's submenu, its first entry's submenu,
    // and that submenu's third entry. Reordering the menu changes what is triggered.
    menu->actions().value(1)->menu()->actions().value(0)->menu()->actions().value(2)->trigger();
    const double edit = ms(t);
    const double editPaint = paint(grid);
    worst = std::max(worst, edit + editPaint);

    double scrollWorst = 0, scrollTotal = 0;
    int steps = 0;
    // The vertical bar is run to its end and back, and then the horizontal one.
    for (QScrollBar* bar : {grid->verticalScrollBar(), grid->horizontalScrollBar()}) {
        for (int dir : {1, -1}) {
            for (;;) {
                const int before = bar->value();
                QElapsedTimer s;
                s.start();
                // setValue clamps to the bar's range, so the last step forward may be shorter than
                // a page.
                bar->setValue(before + dir * bar->pageStep());
                const double step = ms(s) + paint(grid);
                scrollWorst = std::max(scrollWorst, step);
                scrollTotal += step;
                ++steps;
                // The loop stops when the value did not move or has reached the limit in this
                // direction. With a maximum of 1000 and a page of 400, the forward pass takes 0 →
                // 400 → 800 → 1000, three steps.
                if (bar->value() == before || bar->value() == (dir > 0 ? bar->maximum() : bar->minimum()))
                    break;
            }
        }
    }
    worst = std::max(worst, scrollWorst);

    std::printf("month grid: %d employees x %d days (%d cells)\n", w.model()->rowCount(), w.model()->dayCount(),
                w.model()->rowCount() * w.model()->dayCount());
    std::printf("  open: read %.2f ms + first paint %.2f ms = %.2f ms\n", load, firstPaint, open);
    std::printf("  fill a range for all: edit %.2f ms + paint %.2f ms\n", edit, editPaint);
    std::printf("  scroll to the end and back: %d steps, %.2f ms total, longest step %.2f ms\n", steps, scrollTotal,
                scrollWorst);
    std::printf("  longest single step: %.2f ms (target 16 ms) %s\n", worst, worst <= 16.0 ? "OK" : "OVER");
    // The exit code is 0 even when the result is OVER.
    return 0;
}
