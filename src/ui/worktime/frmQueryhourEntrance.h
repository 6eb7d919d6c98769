#pragma once
// The lateness report: for a period and a time-of-day window, the employees
// whose first entry (or last exit) of a day fell inside the window, by
// controller and reader, department and job position.
//
// Reader box: with "-= Всички =-" as controller it holds only "-= Всички =-"
// and is disabled; with a controller it holds "-= Всички =-" and that
// controller's readers 1 and 2 with their names, the first item chosen. The
// request carries the reader box's index (0 all, 1, 2).
//
// The report names the period, window, kind, controller, reader, department
// and job position the answer was asked for, whatever the boxes show later.
#include "ui/reports/ReportWindow.h"

#include <QDate>
#include <QTime>
#include <memory>
#include <utility>

namespace Ui {
class TfrmQueryhourEntrance;
}

class TfrmQueryhourEntrance : public TReportWindow {
    Q_OBJECT
public:
    explicit TfrmQueryhourEntrance(QWidget* parent);
    ~TfrmQueryhourEntrance() override;

    // The period proposed on opening: the current month from its first to its
    // last day; on the first day of a month the whole previous month.
    static std::pair<QDate, QDate> defaultPeriod(const QDate& today);
    // Sets the period pickers from defaultPeriod(today) (tests).
    void proposePeriod(const QDate& today);

    Report::Definition reportDefinition() const override;

protected:
    bool prepareQuery() override;
    bool sendQuery() override;
    void showResult() override;
    void onOtherAnswer(const QString& uid, int code) override;
    void retranslateTexts() override;

private:
    struct TAsked {
        QDate from, to;
        QTime timeFrom, timeTo;
        QString kind, controller, reader, department, jobPosition;
    };

    TAsked currentFilters() const;
    void fillControllers();
    void fillReaders();
    void fillDepartments();
    void fillJobPositions();

    std::unique_ptr<Ui::TfrmQueryhourEntrance> ui;
    bool m_departmentsLoaded = false;
    TAsked m_pending;
    TAsked m_asked;
};
