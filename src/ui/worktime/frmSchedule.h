#pragma once
// Shifts and working time: the shift list, and for the selected shift its
// weekdays with start and end, its rest intervals and the attributes that
// tell the server how to count lateness, earliness, overtime, work on a rest
// day and a floating rest. Adding and removing a shift are sent at once;
// every other change is collected in edit mode and sent whole by "Приложи".
//
// Browse mode: the list and add, edit, remove are usable, the shift's
// controls are not. Edit mode: the reverse, plus "Приложи" and "Отказ".
//
// What is sent is what the operator sees or left untouched: a percentage or
// a minute count the spin edits cannot show exactly (12.5 %, 300 minutes) is
// sent back as stored unless the operator changes it, and the pickers show
// the shift's own start and end, so applying a shift never carries another
// shift's values. Times are shown as "hh:nn" but go back with the seconds
// they were read with while their hour and minute are unchanged. A shift joins the shared shift list only once the server
// confirmed it.
#include "ui/common/WindowBase.h"

#include <QDialog>
#include <QHash>
#include <QTime>
#include <functional>
#include <memory>

class QAction;
class QSpinBox;
class QCheckBox;
class TSchedule;

namespace Ui {
class TfrmSchedule;
}

class TfrmSchedule : public TWindowBase<QDialog> {
    Q_OBJECT
public:
    explicit TfrmSchedule(QWidget* parent = nullptr);
    ~TfrmSchedule() override;

    // Opens the shift templates window modally ("Шаблони", shown only for the
    // customer variants with shift templates). Tests replace it.
    static std::function<void(QWidget* parent)>& templatesOpener();

    qint64 SelectedScheduleID() const { return m_selectedScheduleId; }
    bool IsScheduleEdited() const { return m_edited; }
    // Enters or leaves edit mode; does nothing while a shift is being shown
    // or when the mode is already the one asked for.
    void setScheduleEdited(bool on);
    // The shift as "Приложи" would send it now; null without a selected row.
    std::unique_ptr<TSchedule> scheduleFromControls() const;

    void acAddExecute();
    void acEditExecute();
    void acDeleteExecute();
    void acRestExecute();
    void btnApplyAllClick();
    void btnApplyClick();
    void btnCancelClick();

protected:
    void onAnswer(const QString& uid, int code) override;
    void showEvent(QShowEvent* e) override;
    void reject() override;

private:
    void retranslateTexts();
    bool templatesVariant() const;
    void requestList();
    void fillList();
    void selectRow(int row);
    void showSchedule(int row);
    void applyEditState();
    void updateAttribDependents();
    void changed();
    int currentRow() const;
    qint64 rowId(int row) const;
    void setDayRow(int day, bool ticked, const QTime& start, const QTime& end);
    void setRestRows(const QList<std::pair<QTime, QTime>>& rests);
    // The value to send for a spin edit: the stored one while untouched.
    double attribValue(const QSpinBox* spin) const;

    std::unique_ptr<Ui::TfrmSchedule> ui;
    QAction* m_acAdd = nullptr;
    QAction* m_acEdit = nullptr;
    QAction* m_acDelete = nullptr;
    QAction* m_acRest = nullptr;
    QList<QSpinBox*> m_spins;
    // Stored attribute values of the shift shown, per spin edit, until the
    // operator changes that spin edit.
    QHash<const QSpinBox*, double> m_held;
    // The shift sent with "Приложи", put into the shared list once confirmed.
    std::unique_ptr<TSchedule> m_pending;
    // The shift's own start and end as read (with their seconds).
    QTime m_exactStart;
    QTime m_exactEnd;

    qint64 m_selectedScheduleId = -1;
    bool m_edited = false;
    bool m_loading = false;  // IsLoadingSchedule
    bool m_filling = false;  // the list is being rebuilt
    bool m_listAgain = false; // the list changed while its request was on the way
    bool m_firstShow = true;
};
