#pragma once
// How often each card holder's card was used in a period (the current month
// at first): number, full name and count.
#include "ui/reports/ReportWindow.h"

#include <memory>

namespace Ui {
class TfrmCardUseTimes;
}

class TfrmCardUseTimes : public TReportWindow {
    Q_OBJECT
public:
    explicit TfrmCardUseTimes(QWidget* parent);
    ~TfrmCardUseTimes() override;

    Report::Definition reportDefinition() const override;

protected:
    bool sendQuery() override;
    void showResult() override;
    void retranslateTexts() override;

private:
    std::unique_ptr<Ui::TfrmCardUseTimes> ui;
};
