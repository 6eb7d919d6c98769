/*
 * Shows the controllers that have a camera in a list beside a video panel, and streams the
 * selected controller's camera into that panel. Each showEvent asks the server for the camera
 * settings; onResult passes the answer to setCameras, which rebuilds the owned TDahuaCamera
 * objects, a parallel trigger vector and the list rows. A row change reaches onBollardChanged,
 * which tells selectController and calls showSelected. m_shown and m_playHandle record the single
 * running stream, and m_shown points into m_cameras, so stopShown runs before the cameras are
 * cleared and whenever the view hides.
 */
#include "ui/video/BollardView.h"

#include "link/ClientThread.h"
#include "model/Controller.h"
#include "model/ControllerCamera.h"
#include "platform/ResStrings.h"
#include "ui/video/DahuaCamera.h"
#include "ui/video/VideoPanel.h"
#include "wire/Uids.h"

#include <QHBoxLayout>
#include <QListWidget>
#include <QSplitter>

TBollardView::TBollardView(QWidget* parent) : TResultWindow<QWidget>(parent)
{
    setObjectName(QStringLiteral("frameBollards"));
    auto* lay = new QHBoxLayout(this);
    lay->setContentsMargins(0, 0, 0, 0);
    m_split = new QSplitter(Qt::Horizontal, this);
    m_list = new QListWidget(m_split);
    m_list->setObjectName(QStringLiteral("lvBollards"));
    m_list->setSelectionMode(QAbstractItemView::SingleSelection);
    m_panel = new TVideoPanel(m_split);
    m_panel->setObjectName(QStringLiteral("pnlVideo"));
    m_split->addWidget(m_list);
    m_split->addWidget(m_panel);
    // Stretch 0 keeps the list at its width when the window grows, so the video panel takes all
    // the extra space.
    m_split->setStretchFactor(0, 0);
    m_split->setStretchFactor(1, 1);
    m_split->setSizes({220, 800});
    lay->addWidget(m_split);
    connect(m_list, &QListWidget::currentRowChanged, this, &TBollardView::onBollardChanged);
    m_panel->showText(ResStr(Rs::CameraNone));
}

TBollardView::~TBollardView()
{
    // The row-change link is cut first so that clearing or destroying the list later in teardown
    // cannot reach onBollardChanged; the stream is then stopped while m_shown still points into
    // m_cameras.
    disconnect(m_list, nullptr, this, nullptr);
    stopShown();
    m_cameras.clear();
}

TDahuaCamera* TBollardView::cameraOf(quint32 controllerId) const
{
    // Trigger order: reader 1, reader 2, then inputs 1 to 4 (11 to 14).
    TDahuaCamera* first = nullptr;
    // firstTrigger is only compared once first is set, so its starting 0 never wins. Example:
    // controller 7 has cameras on triggers 11 and 2, so the trigger-2 camera is returned; with
    // equal triggers the strict < keeps the earlier one.
    quint8 firstTrigger = 0;
    for (size_t i = 0; i < m_cameras.size(); ++i) {
        if (m_cameras[i]->ControllerID != controllerId)
            continue;
        if (!first || m_triggers[i] < firstTrigger) {
            first = m_cameras[i].get();
            firstTrigger = m_triggers[i];
        }
    }
    return first;
}

void TBollardView::requestCameras()
{
    if (ClientThread)
        ClientThread->GetControllerCameras(handle());
}

void TBollardView::setCameras(const TOwnerList<TControllerCamera>& settings)
{
    quint32 selected = 0;
    // The selection is saved as a controller ID before the list is cleared, so it can be restored
    // when that controller still has a camera after the rebuild.
    const bool hadSelection = m_list->currentItem() != nullptr;
    if (hadSelection)
        selected = m_list->currentItem()->data(Qt::UserRole).toUInt();
    // This must come before m_cameras.clear(), since m_shown points to one of those cameras.
    stopShown();
    m_cameras.clear();
    m_triggers.clear();
    for (qsizetype i = 0; i < settings.size(); ++i) {
        const TControllerCamera* s = settings.at(i);
        // Null entries and camera type 0 are skipped, so m_cameras and m_triggers line up index by
        // index with each other, not with settings.
        if (!s || s->CameraType() == 0)
            continue;
        auto camera = std::make_unique<TDahuaCamera>(s->ID_Controller(), s->IP(), s->Port(), s->CameraNum(), s->User(),
                                                     s->Pass(), s->CameraType());
        // The lambda reads log at each call, so log may be assigned after the cameras are built.
        connect(camera.get(), &TDahuaCamera::logLine, this, [this](const QString& text, int level) {
            if (log)
                log(text, level);
        });
        m_cameras.push_back(std::move(camera));
        m_triggers.push_back(s->ID_Reader());
    }
    // One bollard per controller with a camera, in the order of the camera list.
    m_filling = true;
    m_list->clear();
    QList<quint32> listed;
    for (const auto& c : m_cameras) {
        if (listed.contains(c->ControllerID))
            continue;
        listed.append(c->ControllerID);
        // A controller missing from the controller list is shown by its bare ID.
        const qsizetype at = FindControllerIndex(c->ControllerID);
        QString text = QString::number(c->ControllerID);
        if (at >= 0) {
            const TController* ctl = ControllerList().at(at);
            text = ctl->Description() + QStringLiteral(" (") + ctl->IP() + QLatin1Char(')');
        }
        auto* item = new QListWidgetItem(text, m_list);
        item->setData(Qt::UserRole, c->ControllerID);
    }
    // The first row is the default, the previous bollard wins when it is still listed, and -1
    // leaves nothing selected. Example: 9 was selected and the listed controllers are {4, 9}, so
    // row 1 is chosen.
    int row = listed.isEmpty() ? -1 : 0;
    if (hadSelection && listed.contains(selected))
        row = int(listed.indexOf(selected));
    m_list->setCurrentRow(row);
    m_filling = false;
    if (listed.isEmpty())
        m_panel->showText(ResStr(Rs::CameraNone));
    else if (isVisible())
        showSelected();
}

bool TBollardView::selectBollard(quint32 controllerId)
{
    for (int i = 0; i < m_list->count(); ++i) {
        if (m_list->item(i)->data(Qt::UserRole).toUInt() == controllerId) {
            // setCurrentRow on the row already current emits no change, so the stream is restarted
            // directly.
            if (m_list->currentRow() == i)
                showSelected();
            else
                m_list->setCurrentRow(i);
            return true;
        }
    }
    return false;
}

void TBollardView::onBollardChanged()
{
    if (m_filling)
        return;
    // A row change also moves the controller grid to the same controller.
    if (QListWidgetItem* item = m_list->currentItem(); item && selectController)
        selectController(item->data(Qt::UserRole).toUInt());
    if (isVisible())
        showSelected();
}

void TBollardView::stopShown()
{
    if (m_shown)
        m_shown->StopStream(m_playHandle);
    m_shown = nullptr;
    m_playHandle = 0;
}

void TBollardView::showSelected()
{
    // Stop what the panel shows, then stream the first camera of the
    // selected bollard's controller into it.
    stopShown();
    QListWidgetItem* item = m_list->currentItem();
    if (!item) {
        m_panel->setVideoSize(QSize(1024, 768));
        m_panel->showText(ResStr(m_cameras.empty() ? Rs::CameraNone : Rs::CameraChooseBollard));
        return;
    }
    // cameraOf picks this controller's camera with the lowest trigger.
    m_shown = cameraOf(item->data(Qt::UserRole).toUInt());
    if (!m_shown) {
        m_panel->setVideoSize(QSize(1024, 768));
        m_panel->showText(ResStr(Rs::CameraNone));
        return;
    }
    m_panel->showText(ResStr(Rs::CameraConnecting).arg(m_shown->displayName()));
    // Stream returns 0 when the camera cannot play; its own state text then replaces the
    // connecting text.
    m_playHandle = m_shown->Stream(m_panel);
}

void TBollardView::onResult(const QString& name, int code)
{
    // Answers are matched on the request name as a prefix; every other answer is ignored here.
    if (!name.startsWith(QLatin1String(Uid::controller_camera_list_get)))
        return;
    if (code != 0) {
        // The view keeps the cameras it had; the log tells why nothing changed.
        if (log)
            log(QStringLiteral("%1: %2").arg(QLatin1String(Uid::controller_camera_list_get)).arg(code), 3);
        return;
    }
    setCameras(ControllerCameraList());
}

void TBollardView::retranslate()
{
    // While a stream runs, the panel's text belongs to the camera, so only the idle text is
    // redone.
    if (!m_shown)
        m_panel->showText(ResStr(m_list->count() == 0 ? Rs::CameraNone : Rs::CameraChooseBollard));
}

void TBollardView::showEvent(QShowEvent* e)
{
    TResultWindow<QWidget>::showEvent(e);
    // The camera settings are read again on each show; the stream starts when the answer reaches
    // setCameras.
    requestCameras();
}

void TBollardView::hideEvent(QHideEvent* e)
{
    // Streaming stops before the base handler runs, so nothing plays into a hidden panel.
    stopShown();
    TResultWindow<QWidget>::hideEvent(e);
}
