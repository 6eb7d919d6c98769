#pragma once
// The remote-opening permissions of one operator: a tree of controllers, each
// with its four outputs, every output marked on or off. A controller shows on
// when all four of its outputs are on, partly when some are, off when none; a
// click on a controller gives its state to all four outputs (partly becomes
// on). OK writes the marks back into the list it was opened on; Cancel
// leaves the list as it was.
#include "ui/common/WindowBase.h"

#include <QDialog>
#include <QList>
#include <QString>
#include <array>
#include <memory>

namespace Ui {
class TfrmAllowOpenRelay;
}
class QTreeWidgetItem;

// One controller with the operator's permission for each of its four relays.
struct TRelayPermission {
    qint64 id = 0;
    QString description;
    std::array<QString, 4> outputs; // descriptions of outputs 1 to 4
    std::array<bool, 4> allow{};
};

class TfrmAllowOpenRelay : public TWindowBase<QDialog> {
    Q_OBJECT
public:
    TfrmAllowOpenRelay(QWidget* parent, QList<TRelayPermission>& permissions);
    ~TfrmAllowOpenRelay() override;

    // The mark a controller shows (Qt::Checked, PartiallyChecked, Unchecked).
    Qt::CheckState controllerState(int index) const;
    void accept() override;

private:
    void fill();
    void setAll(int mode); // 0 off, 1 on, 2 invert
    QTreeWidgetItem* output(int controller, int relay) const;

    std::unique_ptr<Ui::TfrmAllowOpenRelay> ui;
    QList<TRelayPermission>& m_permissions;
};
