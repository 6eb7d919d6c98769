#pragma once
// Job positions: the ordered list the server keeps, and the card holders of
// the selected position beside those without one. Every change is sent at
// once and the list is read again. Positions are reordered by dragging one
// onto another (it takes that one's place in the whole list, whatever the
// filter shows); card holders move by the commands or by dragging rows onto a
// position or between the grids.
#include "ui/common/WindowBase.h"

#include <QDialog>
#include <QTimer>
#include <memory>

class QAction;
class THolderGridModel;
class TPositionListModel;

namespace Ui {
class TfrmJobPositions;
}

class TfrmJobPositions : public TWindowBase<QDialog> {
    Q_OBJECT
public:
    explicit TfrmJobPositions(QWidget* parent = nullptr);
    ~TfrmJobPositions() override;

    // The position selected; 0 when none.
    qint64 currentPosition() const { return m_current; }
    bool selectPosition(qint64 id);
    THolderGridModel* freeModel() const { return m_free; }
    THolderGridModel* assignedModel() const { return m_assigned; }

    // What a drag ends in.
    void dropPosition(qint64 id, qint64 target);
    void dropRowsOnPosition(const QList<qint64>& users, qint64 target);
    void dropRowsOnGrid(int grid, int source, const QList<qint64>& users);

protected:
    void onAnswer(const QString& uid, int code) override;
    void onNotice(const QString& name, int code) override;
    void showEvent(QShowEvent* e) override;

private:
    void retranslateTexts();
    void requestList();
    void rebuildList();
    void selectionChanged();
    void fillLeft();
    void fillRight();
    void search(const QString& text);
    QList<qint64> selectedIds(int grid) const;
    QString positionName(qint64 id) const;
    void moveUsers(const QList<qint64>& users, qint64 position);

    void acAddExecute();
    void acEditExecute();
    void acDeleteExecute();
    void acAssignExecute();
    void acUnassignExecute();

    std::unique_ptr<Ui::TfrmJobPositions> ui;
    TPositionListModel* m_positions;
    THolderGridModel* m_free;
    THolderGridModel* m_assigned;
    QAction* m_acAssign;
    QAction* m_acUnassign;
    QTimer m_refresh;
    qint64 m_current = 0;
    bool m_userChangePending = false;
    bool m_firstShow = true;
};
