#pragma once
// Which readers count for each employee's work time: the employees on the
// left, one frame per controller (in the controller list's order) with its
// reader boxes on the right.
//
// Selecting an employee asks the server for that employee's points; the grid
// waits (disabled) until they arrive, and the boxes then show them (a reader
// the answer does not tick stays unticked). "Запис" sends one entry per
// controller frame with the audit code 6. "Запис" is offered only while the
// boxes show the selected employee's points as last read or saved: after a
// failed read the boxes are not that employee's, and saving them would
// overwrite the points with someone else's.
#include "ui/common/WindowBase.h"

#include <QDialog>
#include <memory>

namespace Ui {
class TfrmWorkTimeAccessPoint;
}
class QStandardItemModel;
class TframeWorkTimePoint;

class TfrmWorkTimeAccessPoint : public TWindowBase<QDialog> {
    Q_OBJECT
public:
    // The audit code of a change of the points.
    static constexpr int kAuditSetPoints = 6;

    explicit TfrmWorkTimeAccessPoint(QWidget* parent = nullptr);
    ~TfrmWorkTimeAccessPoint() override;

    const QList<TframeWorkTimePoint*>& frames() const { return m_frames; }
    // The employee of the selected row, 0 when none.
    quint32 selectedUser() const;
    void selectUser(quint32 id);
    // Whether the boxes show the selected employee's stored points.
    bool pointsLoaded() const { return m_loadedUser != 0 && m_loadedUser == selectedUser(); }

    // "Търсене" (from the first row), "Напред" (below the selected row) and
    // "Назад" (above it): selects the next employee whose name contains the text.
    void btnSearchClick();
    void btnForwardClick();
    void btnBackClick();
    // "Запис".
    void btnSaveClick();

protected:
    void onAnswer(const QString& uid, int code) override;
    void keyPressEvent(QKeyEvent* e) override;

private:
    void retranslateTexts();
    void fillUsers();
    void buildFrames();
    void onUserSelected();
    void search(int from, int step);
    void setGridEnabled(bool on);

    std::unique_ptr<Ui::TfrmWorkTimeAccessPoint> ui;
    QStandardItemModel* m_users = nullptr;
    QList<TframeWorkTimePoint*> m_frames;
    quint32 m_loadedUser = 0;  // whose points the boxes show
    quint32 m_askedUser = 0;   // whose points are on their way
};
