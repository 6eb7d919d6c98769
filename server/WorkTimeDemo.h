#pragma once
// The work-time part of the demo data, made at first start after the demo
// history: the demo shifts' weekdays, rests and attributes (one over
// midnight, one with two rests), two shift templates, this year's public
// holidays, night passes for two guards (when there is a demo history), and a day plan for every employee
// from the start of the history to the end of next month that matches how
// they come to work.
#include <QDateTime>

class TServerDatabase;

namespace WorkTimeDemo {

bool Fill(TServerDatabase& db, const QDateTime& now);

} // namespace WorkTimeDemo
