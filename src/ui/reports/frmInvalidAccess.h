#pragma once
// Attempts with cards no holder has: controller, reader, date and time and
// the card, the newest selected. The period counts only when "Филтър по
// дата" is ticked (otherwise 1 January 2000 goes as both dates: no period);
// with automatic refresh the query runs every N seconds over today.
#include "ui/reports/ReportWindow.h"

#include <memory>

namespace Ui {
class TfrmInvalidAccess;
}

class TfrmInvalidAccess : public TReportWindow {
    Q_OBJECT
public:
    explicit TfrmInvalidAccess(QWidget* parent);
    ~TfrmInvalidAccess() override;

    // The dates sent without a date filter.
    static QDate noPeriodDate() { return QDate(2000, 1, 1); }
    // Hidden grid columns.
    static constexpr int ColControllerId = 5;
    static constexpr int ColCard = 6;

    TAutoRefresh* autoRefresh() const { return m_refresh; }
    Report::Definition reportDefinition() const override;
    // The report's period line: empty without the date filter.
    QString periodLine() const;

protected:
    bool prepareQuery() override;
    bool sendQuery() override;
    void showResult() override;
    void retranslateTexts() override;

private:
    void applyAutoRefresh();
    void showPeriod(bool on);

    std::unique_ptr<Ui::TfrmInvalidAccess> ui;
    TAutoRefresh* m_refresh = nullptr;
};
