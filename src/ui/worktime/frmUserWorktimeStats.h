#pragma once
// The absences of one employee over a year: the reason he was away on each
// day, chosen day by day or laid over a period, stored on "Запис".
//
// Loading: choosing an employee clears the days and loads his year after a
// short pause; quick steps through the list load only the last employee
// chosen, and an answer for an employee (or a year) no longer shown is
// dropped. Until his days have arrived nothing can be changed or stored, so
// a day is never written for an employee it was not read for.
//
// Saving sends only the days whose reason changed. The days stay changed (and
// the window says so) until the server confirms them: a time-out, a lost link
// or a refusal loses nothing. Another employee, another year or closing the
// window with unsaved changes asks first.
#include "ui/common/WindowBase.h"

#include <QDate>
#include <QDialog>
#include <QList>
#include <QTimer>
#include <memory>

class TAbsenceDayModel;

namespace Ui {
class TfrmUserWorktimeStats;
}

class TfrmUserWorktimeStats : public TWindowBase<QDialog> {
    Q_OBJECT
public:
    explicit TfrmUserWorktimeStats(QWidget* parent = nullptr);
    ~TfrmUserWorktimeStats() override;

    // Milliseconds between choosing an employee and loading his year.
    inline static int loadDelayMs = 500;
    // How far from the current year the year box goes.
    static constexpr int kYearsAround = 5;
    // The year a typed year stands for: itself within the current year plus
    // or minus kYearsAround, otherwise the current year.
    static int AcceptedYear(int typed, int current);

    TAbsenceDayModel* dayModel() const { return m_days; }
    int year() const { return m_year; }
    // The employee selected in the list (0 when none).
    quint32 selectedUser() const;
    // The employee the day grid belongs to, and whether his days have arrived.
    quint32 gridUser() const { return m_gridUser; }
    bool loaded() const { return m_loaded; }
    bool reasonsLoaded() const { return m_reasonsLoaded; }
    // Unsaved changes ("Запис" enabled).
    bool hasPendingChanges() const;

    // "Приложи": the status box's reason over the period of the pickers.
    void btnApplyClick();
    // "Запис".
    void btnSaveClick();

public Q_SLOTS:
    void reject() override;

protected:
    void onAnswer(const QString& uid, int code) override;
    void showEvent(QShowEvent* e) override;
    bool eventFilter(QObject* watched, QEvent* e) override;

private:
    struct TLoad {
        quint32 user;
        int year;
    };
    void retranslateTexts();
    void fillUsers();
    void fillReasons();
    void yearEdited(int typed);
    void setYear(int year);
    // Today's day selected, with two days after it in view (current year).
    void scrollToToday();
    void userRowChanged(int row);
    void employeeSelected();
    void startLoad();
    void showLoaded();
    void search(const QString& text);
    bool saving() const;
    void updateCommands();
    // False when the operator chose to stay with the unsaved changes.
    bool mayDiscardChanges();

    std::unique_ptr<Ui::TfrmUserWorktimeStats> ui;
    TAbsenceDayModel* m_days = nullptr;
    QTimer m_loadTimer;
    QList<TLoad> m_loads; // loads on their way, oldest first
    QList<QPair<QDate, qint32>> m_sent; // the days of the save on its way
    quint32 m_gridUser = 0;
    int m_year = 0;
    int m_userRow = -1; // the list row the grid belongs to
    bool m_loaded = false;
    bool m_reasonsLoaded = false;
    bool m_reverting = false;
    bool m_firstShow = true;
};
