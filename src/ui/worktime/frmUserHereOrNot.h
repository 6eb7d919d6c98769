#pragma once
// Who came and who did not on one day: the present employees with the time
// of their first passage, the absent ones, the three counters, a name search
// that hides rows in both grids (the counters stay), and two printed forms:
// version 1 (came yes/no) and version 2, a signature sheet with a column per
// absence category.
//
// The report prints the answer as it came, whatever the search hides, and
// names the day, department and job position the answer was asked for.
#include "ui/reports/ReportWindow.h"

#include <QDate>
#include <memory>

namespace Ui {
class TfrmUserHereOrNot;
}

class TfrmUserHereOrNot : public TReportWindow {
    Q_OBJECT
public:
    explicit TfrmUserHereOrNot(QWidget* parent);
    ~TfrmUserHereOrNot() override;

    // Version 1 (the grids' preview, double click).
    Report::Definition reportDefinition() const override { return reportDefinition(1); }
    // Version 1 or 2 over reportModel(), filled from the last answer.
    Report::Definition reportDefinition(int version) const;
    const TReportTableModel* reportModel() const { return m_report; }
    TReportTableModel* absentModel() const { return m_absent; }

    // Opens the preview of version 1 or 2.
    void preview(int version);
    // Hides, in both grids, every row whose name does not contain text
    // (ignoring case); an empty text shows every row.
    void applySearch(const QString& text);

    int hereCount() const { return m_hereCount; }
    int absentCount() const { return m_absentCount; }

protected:
    bool prepareQuery() override;
    bool sendQuery() override;
    void showResult() override;
    void onOtherAnswer(const QString& uid, int code) override;
    void retranslateTexts() override;

private:
    void fillDepartments();
    void fillJobPositions();
    void setupAbsentGrid();
    void showAbsentMenu(const QPoint& pos);

    std::unique_ptr<Ui::TfrmUserHereOrNot> ui;
    TReportTableModel* m_absent = nullptr;
    TReportTableModel* m_report = nullptr;
    bool m_departmentsLoaded = false;
    int m_hereCount = 0;
    int m_absentCount = 0;
    // The filters of the answer shown (the boxes may change after the query)
    // and of the query on its way.
    QDate m_pendingDay;
    QString m_pendingDepartment;
    QString m_pendingJobPosition;
    QDate m_askedDay;
    QString m_askedDepartment;
    QString m_askedJobPosition;
};
