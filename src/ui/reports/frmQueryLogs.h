#pragma once
// The operators' audit log: who changed what and when. Filters: the operator
// ("-= Всички =-" for all), the period and one tick per audit function (all
// ticked at first). Rows: the operator's name, the function and the date and
// time. The report is built from the grid like the employee-access report.
#include "ui/reports/ReportWindow.h"

#include <memory>

namespace Ui {
class TfrmQueryLogs;
}
class QCheckBox;

class TfrmQueryLogs : public TReportWindow {
    Q_OBJECT
public:
    explicit TfrmQueryLogs(QWidget* parent);
    ~TfrmQueryLogs() override;

    static constexpr int kFunctions = 24;

    Report::Definition reportDefinition() const override;
    // The function ticks in code order.
    QList<QCheckBox*> functionBoxes() const { return m_functions; }

protected:
    bool sendQuery() override;
    void showResult() override;
    void onOtherAnswer(const QString& uid, int code) override;
    void retranslateTexts() override;

private:
    void fillOperators();

    std::unique_ptr<Ui::TfrmQueryLogs> ui;
    QList<QCheckBox*> m_functions;
};
