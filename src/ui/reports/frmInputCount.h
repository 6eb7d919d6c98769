#pragma once
// Passage counter: how often each of a controller's four inputs became active
// per day in a period (a turnstile or door sensor counting passes), divided
// by "раздели на" (1 to 10) where one pass gives several pulses. A modal
// report window; "Бърз избор" sets the period to the current month, the
// previous calendar month or today.
#include "ui/reports/ReportWindow.h"

#include <memory>
#include <utility>

namespace Ui {
class TfrmInputCount;
}

class TfrmInputCount : public TReportWindow {
    Q_OBJECT
public:
    enum QuickChoice { CurrentMonth = 0, PreviousMonth = 1, Today = 2 };
    // The period of a quick choice on the given day: the current month from
    // its first day to today, the whole previous calendar month, or today.
    static std::pair<QDate, QDate> QuickPeriod(int choice, const QDate& today);

    explicit TfrmInputCount(QWidget* parent);
    ~TfrmInputCount() override;

    Report::Definition reportDefinition() const override;

protected:
    bool sendQuery() override;
    void showResult() override;
    void retranslateTexts() override;

private:
    void applyQuickChoice(int choice);

    std::unique_ptr<Ui::TfrmInputCount> ui;
};
