#pragma once
// The operator editor: name, a new password with its confirmation, the 35
// rights, the remote-opening permissions (with right 20) and the users or
// departments the operator coordinates.
//
// Passwords: the editor never shows a stored password; a new one is typed
// twice (both boxes masked). Editing with both boxes empty keeps the
// operator's password. Typed passwords are cleared once the answer is in.
//
// Saving a new operator first asks the server whether the name is taken; only
// an answer that the name is free goes on (a time-out or a refusal stops).
// When the signed-in operator edits their own record, the session's name,
// password and rights change only after the server confirmed the change.
#include "ui/admin/frmAllowOpenRelay.h"
#include "ui/common/WindowBase.h"

#include <QDialog>
#include <QList>
#include <QString>
#include <QTimer>
#include <memory>

namespace Ui {
class TfrmSoftwareUserAddEdit;
}
class QCheckBox;
class QPushButton;
class QTableView;
class TCoordinatorGrid;

class TfrmSoftwareUserAddEdit : public TWindowBase<QDialog> {
    Q_OBJECT
public:
    // ID_Edit -1 adds an operator.
    TfrmSoftwareUserAddEdit(QWidget* parent, qint64 ID_Edit);
    ~TfrmSoftwareUserAddEdit() override;

    // The rights text the 35 check boxes give ("1" granted, "0" not).
    QString rightsText() const;
    void setRightsText(const QString& rights);
    // The relay permissions sent with the operator.
    const QList<TRelayPermission>& relayPermissions() const { return m_relays; }
    // Opens the relay-permission dialog (the edit link of right 20).
    void editRelays();
    // 0 users, 1 departments: the coordinator page shown.
    int coordinatorKind() const;
    // IDs in the right-hand (coordinated) grid of a page.
    QList<qint64> coordinated(int kind) const;

protected:
    void onAnswer(const QString& uid, int code) override;

private:
    void buildRights();
    void setTexts();
    void showKind(int kind);
    void move(int kind, bool attach);
    void btnOKClick();
    void save();
    void clearPasswords();
    void fillRelaysFromControllers();

    std::unique_ptr<Ui::TfrmSoftwareUserAddEdit> ui;
    qint64 ID_Edit;
    QString rights; // the text built on save
    // The edited operator as the server gave it (never its password).
    struct {
        qint64 id = 0;
        QString name;
        QString access;
    } fUser;
    QList<QCheckBox*> m_rightBoxes;
    QPushButton* m_relayLink = nullptr;
    QList<TRelayPermission> m_relays;
    TCoordinatorGrid* m_usersFree = nullptr;
    TCoordinatorGrid* m_usersCoord = nullptr;
    TCoordinatorGrid* m_departmentsFree = nullptr;
    TCoordinatorGrid* m_departmentsCoord = nullptr;
    // The name check is sent to no window in particular, so the link's own
    // time-out reaches nobody: the editor watches the check's time itself.
    QTimer m_checkWatch;
    quint32 m_checkSent = 0;
    void checkWatchTick();
    // What is being saved, until the answer.
    QString m_savedName;
    QString m_savedPassword;
};
