#pragma once
// Weekly schedules that keep chosen relays of a controller switched on between
// a start and an end time on chosen weekdays, kept by the server.
//
// The window works on its own copies of the schedules: the server's list
// ("schedule_output_list") refills them, and a schedule added here but not yet
// saved (ID -1) is kept across every refill until it is saved or removed.
// While the shown schedule has unsaved changes another one cannot be chosen,
// none can be added and the window does not close.
#include "ui/common/WindowBase.h"

#include <QDialog>
#include <memory>
#include <vector>

namespace Ui {
class TfrmScheduleEnabledOutput;
}
class TScheduleOutput;
class QCheckBox;

class TfrmScheduleEnabledOutput : public TWindowBase<QDialog> {
    Q_OBJECT
public:
    explicit TfrmScheduleEnabledOutput(QWidget* parent = nullptr);
    ~TfrmScheduleEnabledOutput() override;

    bool isEdited() const { return FIsEdited; }
    // The schedules as the list shows them (the window's own copies).
    qsizetype scheduleCount() const { return qsizetype(m_items.size()); }
    const TScheduleOutput* schedule(qsizetype row) const;
    // Row of the shown schedule, -1 when none.
    int currentRow() const { return m_current; }

    void reject() override;

protected:
    void onAnswer(const QString& uid, int code) override;
    void closeEvent(QCloseEvent* e) override;

private:
    void requestList();
    void refill();
    void fillList(int select);
    void showSchedule(int row);
    void showNone();
    void setEditorEnabled(bool on);
    void setEdited(bool on);
    void markEdited();
    void fillControllers();
    void setRelayCaptions(qint64 controllerId);
    bool refuseWhileEdited();
    void lvSchedulesRowChanged(int row);
    void cbControllerChanged();
    void cbAllClicked(bool on);
    void btnAddClick();
    void btnSaveClick();
    void btnRemoveClick();
    QList<QCheckBox*> relayBoxes() const;
    QList<QCheckBox*> dayBoxes() const;

    std::unique_ptr<Ui::TfrmScheduleEnabledOutput> ui;
    std::vector<std::unique_ptr<TScheduleOutput>> m_items;
    int m_current = -1;
    bool FIsEdited = false;
    bool FIsLoading = false;
    // The unsaved schedule whose add is on its way; dropped once the server stored it.
    const TScheduleOutput* m_adding = nullptr;
};
