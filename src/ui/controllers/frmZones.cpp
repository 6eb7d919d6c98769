/*
 * Shows the server's zones in a tree and lets the operator add, rename and delete zones and tick
 * the controllers that belong to the selected zone. Every request goes through ask with a uid, and
 * onAnswer handles the reply. A zone_list reply rebuilds the tree; any other successful reply asks
 * for the list again, so the tree is redrawn from the server's data. m_currentZone carries the
 * selection across rebuilds, and m_filling keeps the check list from sending anything while it is
 * being filled.
 */
#include "ui/controllers/frmZones.h"

#include "link/ClientThread.h"
#include "model/Controller.h"
#include "model/Zone.h"
#include "platform/Dialogs.h"
#include "platform/ResStrings.h"
#include "ui/common/InputBox.h"
#include "ui_frmZones.h"
#include "wire/Protocol.h"
#include "wire/Uids.h"

#include <QKeySequence>
#include <QListWidgetItem>
#include <QTreeWidgetItem>

namespace {
// The zone ID on each top-level tree item, and the controller ID on each check-list item.
constexpr int kIdRole = Qt::UserRole;
} // namespace

TfrmZones::TfrmZones(QWidget* parent)
    : TWindowBase<QDialog>(parent, rightSettingsMenu), ui(std::make_unique<Ui::TfrmZones>())
{
    ui->setupUi(this);
    ui->btnAdd->setShortcut(QKeySequence(Qt::Key_Insert));
    ui->btnEdit->setShortcut(QKeySequence(Qt::Key_F2));
    ui->btnDelete->setShortcut(QKeySequence(Qt::CTRL | Qt::Key_Delete));
    connect(ui->btnAdd, &QPushButton::clicked, this, &TfrmZones::btnAddClick);
    connect(ui->btnEdit, &QPushButton::clicked, this, &TfrmZones::btnEditClick);
    connect(ui->btnDelete, &QPushButton::clicked, this, &TfrmZones::btnDeleteClick);
    connect(ui->btnExit, &QPushButton::clicked, this, &QDialog::reject);
    // The lambda drops the previous-item argument of the signal.
    connect(ui->tvZones, &QTreeWidget::currentItemChanged, this,
            [this](QTreeWidgetItem* item) { zoneSelected(item); });
    connect(ui->clbControllers, &QListWidget::itemChanged, this, &TfrmZones::controllerTicked);
    setBusyWidgets({ui->btnAdd, ui->btnEdit, ui->btnDelete, ui->clbControllers});
}

TfrmZones::~TfrmZones() = default;

// The list is requested only on the first show; every later change refreshes the tree through
// onAnswer.
void TfrmZones::showEvent(QShowEvent* e)
{
    TWindowBase<QDialog>::showEvent(e);
    if (m_firstShow) {
        m_firstShow = false;
        requestList();
    }
}

void TfrmZones::requestList()
{
    // The lambda returns false when there is no ClientThread, so nothing can be sent.
    ask(QLatin1String(Uid::zone_list), [&] { return ClientThread && ClientThread->GetZonesList(handle()); });
}

// On any code other than Ready the progress notice is closed and the failure is shown, and the
// tree keeps what it had.
void TfrmZones::onAnswer(const QString& uid, int code)
{
    if (code != ResultCode::Ready) {
        CloseProgressNotice();
        showFailure(code);
        return;
    }
    if (uid == QLatin1String(Uid::zone_list))
        rebuildTree();
    else
        requestList(); // a change: the tree shows what the server keeps
}

// A linear search of ZoneList; an unknown ID gives an empty string, which then fills the rename
// box or the delete question.
QString TfrmZones::zoneDescription(quint32 id) const
{
    for (const auto& z : ZoneList())
        if (z->ID() == id)
            return z->Description();
    return QString();
}

void TfrmZones::rebuildTree()
{
    QTreeWidgetItem* select = nullptr;
    {
        // Signals are blocked so that clearing and refilling the tree does not call zoneSelected
        // for each item in between; the selection is applied once, after the block.
        const QSignalBlocker block(ui->tvZones);
        ui->tvZones->clear();
        for (const auto& z : ZoneList()) {
            const qsizetype n = z->Controllers().size();
            auto* top = new QTreeWidgetItem(ui->tvZones);
            // A zone "North" with 3 controllers reads "North (3)"; with none it reads just
            // "North".
            top->setText(0, n > 0 ? QStringLiteral("%1 (%2)").arg(z->Description()).arg(n) : z->Description());
            top->setData(0, kIdRole, z->ID());
            for (const auto& c : z->Controllers()) {
                auto* child = new QTreeWidgetItem(top);
                child->setText(0, c->Description());
                // Only zones can be chosen.
                child->setFlags(Qt::ItemIsEnabled);
            }
            if (z->ID() == m_currentZone)
                select = top;
        }
        ui->tvZones->expandAll();
        // If the zone selected before is gone, the first zone is chosen; with an empty tree
        // nothing is chosen.
        if (!select)
            select = ui->tvZones->topLevelItem(0);
        if (select)
            ui->tvZones->setCurrentItem(select);
    }
    ui->tvZones->setFocus();
    // Set here by hand because the blocker stopped currentItemChanged; with no zones it becomes 0,
    // and fillControllers then leaves the check list empty.
    m_currentZone = select ? select->data(0, kIdRole).toUInt() : 0;
    fillControllers();
}

void TfrmZones::zoneSelected(QTreeWidgetItem* item)
{
    // A controller row can still become current; the current item is moved back to the top item of
    // m_currentZone, or to the row's parent if that zone is not found, and the check list stays as
    // it was.
    if (item && item->parent()) {
        // A controller node: the zone stays selected.
        QTreeWidgetItem* zone = nullptr;
        for (int i = 0; i < ui->tvZones->topLevelItemCount(); ++i)
            if (ui->tvZones->topLevelItem(i)->data(0, kIdRole).toUInt() == m_currentZone)
                zone = ui->tvZones->topLevelItem(i);
        // Blocked so that moving the current item back does not call this method again.
        const QSignalBlocker block(ui->tvZones);
        ui->tvZones->setCurrentItem(zone ? zone : item->parent());
        return;
    }
    m_currentZone = item ? item->data(0, kIdRole).toUInt() : 0;
    fillControllers();
}

void TfrmZones::fillControllers()
{
    // setCheckState on each new item emits itemChanged; the flag makes controllerTicked ignore
    // those signals so no requests go out.
    m_filling = true;
    ui->clbControllers->clear();
    const TZone* zone = nullptr;
    for (const auto& z : ZoneList())
        if (z->ID() == m_currentZone)
            zone = z.get();
    if (zone) {
        // Every known controller gets a row, ticked when its ID is among the selected zone's
        // controllers.
        for (const auto& c : ControllerList()) {
            bool inZone = false;
            for (const auto& member : zone->Controllers())
                inZone = inZone || member->ID() == c->ID();
            auto* item = new QListWidgetItem(c->Description(), ui->clbControllers);
            item->setFlags(Qt::ItemIsEnabled | Qt::ItemIsSelectable | Qt::ItemIsUserCheckable);
            item->setData(kIdRole, c->ID());
            item->setCheckState(inZone ? Qt::Checked : Qt::Unchecked);
        }
    }
    m_filling = false;
}

void TfrmZones::controllerTicked(QListWidgetItem* item)
{
    // Ticks made while the list is being filled, or while no zone is selected, send nothing.
    if (m_filling || !item || m_currentZone == 0)
        return;
    const qint64 controller = item->data(kIdRole).toLongLong();
    // Ticked sends 1 and unticked sends 0; the server's reply then leads to a fresh list and a
    // refilled check list.
    const int value = item->checkState() == Qt::Checked ? 1 : 0;
    ask(QLatin1String(Uid::zone_assign_controller), [&] {
        return ClientThread && ClientThread->ZoneAssignController(m_currentZone, controller, value, handle());
    });
}

void TfrmZones::btnAddClick()
{
    const auto name = InputBox::ask(ResStr(Rs::TemplateEnter), ResStr(Rs::ZoneNamePrompt));
    // A cancelled box or a blank name sends nothing; the name is sent trimmed, so "  Hall " goes
    // out as "Hall".
    if (!name || name->trimmed().isEmpty())
        return;
    const QString text = name->trimmed();
    ask(QLatin1String(Uid::zone_add), [&] { return ClientThread && ClientThread->ZoneAdd(text, handle()); });
}

void TfrmZones::btnEditClick()
{
    if (m_currentZone == 0)
        return;
    const quint32 id = m_currentZone;
    // The box opens with the zone's current description already in it.
    const auto name = InputBox::ask(ResStr(Rs::TemplateEnter), ResStr(Rs::ZoneNamePrompt), zoneDescription(id));
    if (!name || name->trimmed().isEmpty())
        return;
    const QString text = name->trimmed();
    ask(QLatin1String(Uid::zone_edit), [&] { return ClientThread && ClientThread->ZoneEdit(id, text, handle()); });
}

void TfrmZones::btnDeleteClick()
{
    if (m_currentZone == 0)
        return;
    const quint32 id = m_currentZone;
    // The zone is deleted only if the operator confirms the question, which names the zone.
    if (!MessageBox::show(ResStr(Rs::CaptionWarning), ResStr(Rs::ZoneDeleteAsk).arg(zoneDescription(id)),
                          MessageBox::Kind::Question))
        return;
    ask(QLatin1String(Uid::zone_delete), [&] { return ClientThread && ClientThread->ZoneDelete(id, handle()); });
}
