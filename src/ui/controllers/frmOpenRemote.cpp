/*
 * Builds one tile per controller of the signed-in operator and sends a relay-open request when a
 * tile's button is clicked. On the first show the window asks the server for the operator's
 * rights. onAnswer copies them into m_permitted, and buildFrames makes the tiles from it,
 * preferring names from the process-wide controller list. The on-line state always comes from that
 * controller list: pushed states, list changes and broadcast notices paint tiles red and disable
 * them, or restore them. Each click is checked against m_permitted again before the request goes
 * out, and a confirmed opening shows an information box.
 */
#include "ui/controllers/frmOpenRemote.h"

#include "app/DM.h"
#include "app/Settings.h"
#include "link/ClientThread.h"
#include "model/Controller.h"
#include "model/LoginUser.h"
#include "model/Store.h"
#include "platform/Dialogs.h"
#include "platform/ResStrings.h"
#include "wire/Uids.h"
#include "ui_frmOpenRemote.h"

#include <QGroupBox>
#include <QHBoxLayout>
#include <QPushButton>
#include <QVBoxLayout>

namespace {

// Tiles alternate between these two colours by their position among the tiles actually built.
const QColor kOddColor = Qt::white;
const QColor kEvenColor(255, 255, 183);
const QColor kOfflineColor = Qt::red;

} // namespace

// --- One controller's tile --------------------------------------------------------------

TframeRemoteOpenRelay::TframeRemoteOpenRelay(QWidget* parent, qint64 controllerId, quint32 hndl_,
                                             const QColor& color)
    : QFrame(parent), frameID_Controller(controllerId), hndl(hndl_), fDefaultColor(color)
{
    setObjectName(QStringLiteral("frameRemoteOpenRelay%1").arg(controllerId));
    setAutoFillBackground(true);
    auto* outer = new QVBoxLayout(this);
    outer->setContentsMargins(4, 2, 4, 2);
    m_group = new QGroupBox(this);
    m_group->setObjectName(QStringLiteral("gbController"));
    outer->addWidget(m_group);
    auto* row = new QHBoxLayout(m_group);
    for (int n = 1; n <= 4; ++n) {
        auto* b = new QPushButton(m_group);
        b->setObjectName(QStringLiteral("btnRelay%1").arg(n));
        b->setMinimumWidth(100);
        row->addWidget(b);
        // n is captured by value, so each button reports its own relay number, 1 to 4, rather than
        // the loop counter's last value.
        connect(b, &QPushButton::clicked, this, [this, n] { Q_EMIT openClicked(frameID_Controller, n); });
        m_buttons[size_t(n - 1)] = b;
    }
    // A tile starts with fOnline true, so a first setOnline(true) returns early; painting here is
    // what gives the tile its colour.
    paint(fDefaultColor);
}

void TframeRemoteOpenRelay::paint(const QColor& c)
{
    // Only the Window role changes; because autoFillBackground is set, that role fills the whole
    // tile.
    QPalette p = palette();
    p.setColor(QPalette::Window, c);
    setPalette(p);
}

QColor TframeRemoteOpenRelay::color() const
{
    return palette().color(QPalette::Window);
}

void TframeRemoteOpenRelay::setOnline(bool online)
{
    // A repeated state, such as a refresh reporting what a pushed state already set, changes
    // nothing.
    if (online == fOnline)
        return;
    fOnline = online;
    paint(online ? fDefaultColor : kOfflineColor);
    // When the tile is enabled again, a button disabled for a forbidden relay stays disabled,
    // because Qt keeps each child's own disabled setting.
    setEnabled(online);
    m_group->setEnabled(online);
}

// --- The window -----------------------------------------------------------------------------

TfrmOpenRemote::TfrmOpenRemote(QWidget* parent)
    : TWindowBase<QDialog>(parent, rightRemoteOpening), ui(std::make_unique<Ui::TfrmOpenRemote>())
{
    ui->setupUi(this);
    setObjectName(QStringLiteral("frmOpenRemote"));
    connect(ui->cbShowAll, &QCheckBox::clicked, this, &TfrmOpenRemote::cbShowAllClick);
    connect(ui->btnExit, &QPushButton::clicked, this, &QDialog::reject);
    // The controller list patched by pushed states (applied by the main window).
    connect(&Store(), &TStore::controllerStateChanged, this,
            [this](quint32 id, quint8 online) { setFrameOnline(id, online != 0); });
    connect(&Store(), &TStore::controllersChanged, this, &TfrmOpenRemote::refreshOnline);
    setBusyWidgets({ui->pnlControllers, ui->cbShowAll});
}

TfrmOpenRemote::~TfrmOpenRemote()
{
    // The child widgets outlive this class while the base destroys them: their
    // last signals must not reach it.
    for (QObject* child : findChildren<QObject*>())
        child->disconnect(this);
}

void TfrmOpenRemote::showEvent(QShowEvent* e)
{
    TWindowBase<QDialog>::showEvent(e);
    // Only the first show fetches the rights; later shows keep the tiles already built.
    if (m_started)
        return;
    m_started = true;
    {
        const QSignalBlocker block(ui->cbShowAll);
        ui->cbShowAll->setChecked(DM && DM->Options.OpenRemoteShowAll);
    }
    if (!ClientThread || !DM)
        return;
    ShowProgressNotice(this, ResStr(Rs::RemoteFetchingControllers));
    const qint64 me = DM->LoggedUser.ID;
    // If the request could not be sent, no answer will come to close the notice, so it is closed
    // here.
    if (!ask(QLatin1String(Uid::software_user_rights),
             [&] { return ClientThread->GetSoftwareUserRights(handle(), me); }))
        CloseProgressNotice();
}

void TfrmOpenRemote::onAnswer(const QString& uid, int code)
{
    // Any failed answer, whether for the rights fetch or for an opening, closes the notice and
    // reports the code.
    if (code != ResultCode::Ready) {
        CloseProgressNotice();
        showFailure(code);
        return;
    }
    if (uid == QLatin1String(Uid::software_user_rights)) {
        ShowProgressNotice(this, ResStr(Rs::RemoteLoadingControllers));
        // Each rights answer replaces the earlier permissions.
        m_permitted.clear();
        // Only an answer about exactly one operator says what this operator may open.
        const auto& ops = SoftwareUserRightsList();
        // With no operator or several operators in the answer, m_permitted stays empty and
        // buildFrames shows no tiles.
        if (ops.size() == 1 && ops.first()->Controllers()) {
            for (const auto& c : *ops.first()->Controllers()) {
                TPermitted p;
                p.id = c->ID();
                p.description = c->Description();
                p.ip = c->IP();
                for (int n = 1; n <= 4; ++n) {
                    // Relay numbers 1 to 4 are stored at indices 0 to 3.
                    p.allow[size_t(n - 1)] = c->ALLOW_OPEN_RELAY(n);
                    p.outputs[size_t(n - 1)] = c->Output_Description(n);
                }
                m_permitted.append(p);
            }
        }
        buildFrames();
        CloseProgressNotice();
        return;
    }
    // A confirmed opening only informs; the tiles stay as they are.
    if (uid == QLatin1String(Uid::cardoperation))
        MessageBox::show(ResStr(Rs::CaptionInformation), ResStr(Rs::RelayOpenDone), MessageBox::Kind::Information);
}

void TfrmOpenRemote::onNotice(const QString& name, int code)
{
    // A pushed controller state has already been written into the controller list.
    if (code == ResultCode::Ready && name.startsWith(QLatin1String(Uid::uid_broadcast)))
        refreshOnline();
}

void TfrmOpenRemote::buildFrames()
{
    // Every rebuild, including each toggle of "show all", deletes the old tiles; deleting a widget
    // also takes it out of the layout.
    qDeleteAll(m_frames);
    m_frames.clear();
    auto* lay = static_cast<QVBoxLayout*>(ui->pnlControllers->layout());
    const bool all = ui->cbShowAll->isChecked();
    for (const TPermitted& p : std::as_const(m_permitted)) {
        // A controller with no allowed relay, such as allow {false, false, false, false}, gets a
        // tile only while "show all" is checked.
        const bool any = p.allow[0] || p.allow[1] || p.allow[2] || p.allow[3];
        if (!all && !any)
            continue;
        // A controller missing from the main list (index -1) falls back to the names kept in
        // m_permitted.
        const qsizetype at = FindControllerIndex(p.id);
        const TController* known = at >= 0 ? ControllerList().at(at) : nullptr;
        // The colour follows the count of tiles already built, so skipped controllers do not break
        // the alternation: the first tile is white, the second yellow, the third white.
        const QColor color = m_frames.size() % 2 == 0 ? kOddColor : kEvenColor;
        auto* f = new TframeRemoteOpenRelay(ui->pnlControllers, p.id, handle(), color);
        const QString description = known ? known->Description() : p.description;
        const QString ip = known ? known->IP() : p.ip;
        f->group()->setTitle(description + QStringLiteral(" (") + ip + QLatin1Char(')'));
        for (int n = 1; n <= 4; ++n) {
            QString text = known ? known->Output_Description(n) : p.outputs[size_t(n - 1)];
            // An output without a description gets a numbered caption.
            if (text.isEmpty())
                text = ResStr(Rs::RemoteOutputN).arg(n);
            f->button(n)->setText(text);
            f->button(n)->setEnabled(p.allow[size_t(n - 1)]);
        }
        connect(f, &TframeRemoteOpenRelay::openClicked, this, &TfrmOpenRemote::relayClick);
        // Above the spacer that keeps the tiles at the top.
        lay->insertWidget(lay->count() - 1, f);
        m_frames.append(f);
    }
    // New tiles start on-line; this sets their real state from the controller list straight away.
    refreshOnline();
}

void TfrmOpenRemote::setFrameOnline(qint64 id, bool online)
{
    for (TframeRemoteOpenRelay* f : std::as_const(m_frames))
        if (f->frameID_Controller == id)
            f->setOnline(online);
}

void TfrmOpenRemote::refreshOnline()
{
    for (TframeRemoteOpenRelay* f : std::as_const(m_frames)) {
        const qsizetype at = FindControllerIndex(f->frameID_Controller);
        // A controller the main list does not know has no known state: it stays usable.
        f->setOnline(at < 0 || ControllerList().at(at)->Online() != 0);
    }
}

void TfrmOpenRemote::cbShowAllClick(bool on)
{
    if (!DM)
        return;
    // The option is kept for later windows; the rebuild itself reads the check box.
    DM->Options.OpenRemoteShowAll = on;
    buildFrames();
    DM->writeSetting(Setting::OpenRemoteShowAll, on);
}

bool TfrmOpenRemote::mayOpen(qint64 controllerId, int relay) const
{
    // Relay numbers outside 1 to 4 are refused before they can index allow.
    if (relay < 1 || relay > 4)
        return false;
    // The first entry with the matching ID decides; a controller missing from m_permitted is
    // refused.
    for (const TPermitted& p : m_permitted)
        if (p.id == controllerId)
            return p.allow[size_t(relay - 1)];
    return false;
}

void TfrmOpenRemote::relayClick(qint64 controllerId, int relay)
{
    // This repeats the check behind the buttons' enabled state, so a click that reaches here for a
    // forbidden relay sends nothing.
    if (!ClientThread || !mayOpen(controllerId, relay))
        return;
    ask(QLatin1String(Uid::cardoperation),
        [&] { return ClientThread->ControllerRelayOpen(controllerId, relay, handle()); });
}
