#pragma once
// Zones: named groups of controllers kept by the server. The tree shows each
// zone with its controllers; the check list beside it assigns controllers to
// the zone selected. Every change is sent at once and the tree is read again,
// so it always shows the server's state; filling the check list from that
// state sends nothing.
#include "ui/common/WindowBase.h"

#include <QDialog>
#include <memory>

class QListWidgetItem;
class QTreeWidgetItem;

namespace Ui {
class TfrmZones;
}

class TfrmZones : public TWindowBase<QDialog> {
    Q_OBJECT
public:
    explicit TfrmZones(QWidget* parent = nullptr);
    ~TfrmZones() override;

    // The zone selected (0 when none).
    quint32 currentZone() const { return m_currentZone; }

protected:
    void onAnswer(const QString& uid, int code) override;
    void showEvent(QShowEvent* e) override;

private:
    void requestList();
    void rebuildTree();
    void fillControllers();
    void zoneSelected(QTreeWidgetItem* item);
    void controllerTicked(QListWidgetItem* item);
    void btnAddClick();
    void btnEditClick();
    void btnDeleteClick();
    QString zoneDescription(quint32 id) const;

    std::unique_ptr<Ui::TfrmZones> ui;
    quint32 m_currentZone = 0;
    bool m_filling = false;
    bool m_firstShow = true;
};
