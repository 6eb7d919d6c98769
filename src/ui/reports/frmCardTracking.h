#pragma once
// Following a card: every pass of one card holder (any period) or of all
// (a period of at most 60 days), newest last, refused passes in red; with
// automatic refresh the query runs every N seconds over today.
#include "ui/reports/ReportWindow.h"

#include <memory>

namespace Ui {
class TfrmCardTracking;
}

class TfrmCardTracking : public TReportWindow {
    Q_OBJECT
public:
    explicit TfrmCardTracking(QWidget* parent);
    ~TfrmCardTracking() override;

    // The longest period over all card holders, in days between the dates.
    static constexpr int kMaxDays = 60;
    // The grid's hidden column: 1 allowed, 0 refused.
    static constexpr int ColAllowed = 5;

    // Selects a card holder in the user box (the main list's selection).
    void selectUser(quint64 id);
    TAutoRefresh* autoRefresh() const { return m_refresh; }
    Report::Definition reportDefinition() const override;

protected:
    bool prepareQuery() override;
    bool sendQuery() override;
    void showResult() override;
    void retranslateTexts() override;

private:
    void applyAutoRefresh();

    std::unique_ptr<Ui::TfrmCardTracking> ui;
    TAutoRefresh* m_refresh = nullptr;
};
