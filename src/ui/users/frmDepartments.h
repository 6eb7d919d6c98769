#pragma once
// Departments: the tree the server keeps, the card holders of the selected
// department beside those without one, and (second mode) the shifts a
// department may be given automatically. Every change is sent at once and the
// tree is read again, so the window always shows the server's state.
//
// The tree sent with a change is built from the whole tree the server last
// sent, never from what a filter or a sort shows. While a change is on its way
// the editing commands and both grids are disabled; its answer, an error or a
// time-out enables them again. Moved card holders are listed again 500 ms
// after the server's pushed user change that follows the move, once the main
// window has put the change into the user list.
#include "ui/common/WindowBase.h"

#include <QDialog>
#include <QTime>
#include <QTimer>
#include <functional>
#include <memory>
#include <optional>

class QAction;
class TDepartmentTreeModel;
class TDepartmentFilterModel;
class THolderGridModel;
struct TReqDepartmentNode;

namespace Ui {
class TfrmDepartments;
}

class TfrmDepartments : public TWindowBase<QDialog> {
    Q_OBJECT
public:
    explicit TfrmDepartments(QWidget* parent = nullptr);
    ~TfrmDepartments() override;

    // Picks the access template for the departments (the template list as a
    // chooser by default); nothing when cancelled. Tests replace it.
    static std::function<std::optional<qint64>(QWidget* parent)>& templateChooser();
    // The time of day a new department's ID is made from. Tests replace it.
    static std::function<QTime()>& idClock();

    // Before the window is shown: the mode it opens in and the department
    // selected once the tree arrives.
    void startWith(qint64 department, bool shifts)
    {
        m_current = department;
        m_startInShifts = shifts;
    }
    bool shiftMode() const { return m_shiftMode; }
    // The department selected; -1 when none.
    qint64 currentDepartment() const { return m_current; }
    bool selectDepartment(qint64 id);
    TDepartmentTreeModel* treeModel() const { return m_tree; }
    TDepartmentFilterModel* filterModel() const { return m_filter; }
    THolderGridModel* freeModel() const { return m_free; }
    THolderGridModel* assignedModel() const { return m_assigned; }

    // What a drag ends in (the views' drops land here through the models).
    void dropDepartment(qint64 id, qint64 target);
    void dropRowsOnDepartment(int source, const QList<qint64>& ids, qint64 target);
    void dropRowsOnGrid(int grid, int source, const QList<qint64>& ids);

protected:
    void onAnswer(const QString& uid, int code) override;
    void onNotice(const QString& name, int code) override;
    void showEvent(QShowEvent* e) override;

private:
    void retranslateTexts();
    void setMode(bool shifts);
    void requestStream();
    void requestScheduleList();
    void buildTree();
    void filterChanged();
    void selectionChanged();
    void showSelection();
    void fillLeft();
    void fillShifts();
    void search(const QString& text);
    bool isTopNode(qint64 id) const;
    bool busy() const { return waiting(); }
    QList<qint64> selectedIds(int grid) const;

    void acAddExecute();
    void acEditExecute();
    void acDeleteExecute();
    void acAssignExecute();
    void acUnassignExecute();
    void btnTemplateClick();
    void btnRescheduleClick();

    // Sends a changed tree (DepartmentChange); false when nothing was sent.
    bool sendTree(const QList<TReqDepartmentNode>& nodes);
    void moveUsers(const QList<qint64>& users, qint64 department, bool add);
    void moveShifts(const QList<qint64>& shifts, qint64 department, bool add);
    qint64 newDepartmentId() const;

    std::unique_ptr<Ui::TfrmDepartments> ui;
    TDepartmentTreeModel* m_tree;
    TDepartmentFilterModel* m_filter;
    THolderGridModel* m_free;
    THolderGridModel* m_assigned;
    QAction* m_acAdd;
    QAction* m_acEdit;
    QAction* m_acDelete;
    QAction* m_acAssign;
    QAction* m_acUnassign;
    QTimer m_refresh;
    qint64 m_current = -1;
    bool m_shiftMode = false;
    bool m_userChangePending = false;
    bool m_firstShow = true;
    bool m_startInShifts = false;
};
