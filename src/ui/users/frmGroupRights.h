#pragma once
// Group access rights: gives every checked card holder access at one
// controller (its readers and a time zone) with one enrolment request.
//
// All holders of the main user list are listed, sorted by name; those still
// employed start checked, those who have left start unchecked. The page "by
// departments" checks exactly the holders of the department chosen in its
// tree (again leaving out those who have left).
#include "ui/common/WindowBase.h"

#include <QDialog>
#include <memory>

class TDepartmentTreeModel;
class TGroupUserModel;
class THolderGridModel;

namespace Ui {
class TfrmGroupRights;
}

class TfrmGroupRights : public TWindowBase<QDialog> {
    Q_OBJECT
public:
    explicit TfrmGroupRights(QWidget* parent = nullptr);
    ~TfrmGroupRights() override;

    // The users checked, in grid order.
    QList<qint64> checkedUsers() const;
    void setChecked(qint64 user, bool on);
    TDepartmentTreeModel* treeModel() const { return m_tree; }
    THolderGridModel* departmentUsersModel() const { return m_deptUsers; }
    // Selects a department on the page "by departments" (false when unknown).
    bool selectDepartment(qint64 id);

protected:
    void onAnswer(const QString& uid, int code) override;
    void showEvent(QShowEvent* e) override;

private:
    void retranslateTexts();
    void fillControllers();
    void controllerChanged();
    void fillUsers();
    void departmentSelected();
    void search(const QString& text);
    void btnSaveClick();

    std::unique_ptr<Ui::TfrmGroupRights> ui;
    TGroupUserModel* m_users;
    TDepartmentTreeModel* m_tree;
    THolderGridModel* m_deptUsers;
    bool m_firstShow = true;
};
