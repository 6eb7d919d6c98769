/*
 * Edits the camera of every controller trigger, with one TframeVideoVerification per pair kept in
 * m_frames. On the first show it asks the server for the camera list, and the answer fills the
 * frames and shows the ones with a camera type. Add opens a chooser that reveals one more frame;
 * Save sends the camera of every frame. A frame's preview request asks the server for a test
 * picture and opens it in a preview window. Every request goes through ask(), and its answer comes
 * back to onAnswer under the request's uid.
 */
#include "ui/video/frmVideoVerificationSettings.h"

#include "app/DM.h"
#include "link/ClientThread.h"
#include "model/Controller.h"
#include "model/ControllerCamera.h"
#include "model/SnapShot.h"
#include "platform/Dialogs.h"
#include "platform/ResStrings.h"
#include "ui/main/frmMain.h"
#include "ui/video/FrameVideoVerification.h"
#include "ui/video/frmSnapPreview.h"
#include "ui/video/frmVideoVerificationAdd.h"
#include "ui_frmVideoVerificationSettings.h"
#include "wire/Protocol.h"
#include "wire/Uids.h"

#include <QScrollBar>
#include <QVBoxLayout>

namespace {
// Six triggers per controller, so m_frames holds six frames for each controller, in controller
// order then this order.
constexpr int kTriggers[] = {1, 2, 11, 12, 13, 14};
constexpr int kAuditCameraSettings = 16;
// Errors of the camera requests: the server could not take a frame.
constexpr int kErrorNoFrame = 8;

// Readers 1 and 2 use the controller's own reader description, or the generic reader label when
// that is blank. Inputs are numbered trigger - 10: 12 becomes input 2.
QString triggerLabel(const TController& c, int trigger)
{
    if (trigger == 1 || trigger == 2) {
        const QString d = c.RFID_Description(trigger).trimmed();
        return d.isEmpty() ? ResStr(Rs::VideoReaderN).arg(trigger) : d;
    }
    return ResStr(Rs::VideoInputN).arg(trigger - 10);
}
} // namespace

TfrmVideoVerificationSettings::TfrmVideoVerificationSettings(QWidget* parent)
    : TWindowBase<QDialog>(parent, rightVideoSettings),
      ui(std::make_unique<Ui::TfrmVideoVerificationSettings>()),
      m_secondaryOffered((ClientVariantFlags & 0x0002) != 0)
{
    ui->setupUi(this);
    auto* column = new QVBoxLayout(ui->pnlFrames);
    column->setContentsMargins(4, 4, 4, 4);
    for (const auto& c : ControllerList()) {
        for (int trigger : kTriggers) {
            // Every frame starts hidden; fillFromCameraList or showCamera decides which ones
            // appear.
            auto* f = new TframeVideoVerification(ui->pnlFrames, c->ID(), c->IP(), trigger, m_secondaryOffered);
            f->hide();
            column->addWidget(f);
            // The frame is captured so the preview request knows which camera to test.
            connect(f, &TframeVideoVerification::previewRequested, this, [this, f] { askPreview(f); });
            m_frames << f;
        }
    }
    column->addStretch(1);
    // The flag also given to every frame sets the window width, 1070 or 685.
    resize(m_secondaryOffered ? 1070 : 685, height());
    setBusyWidgets({ui->btnSave, ui->btnAdd});
    connect(ui->btnAdd, &QPushButton::clicked, this, &TfrmVideoVerificationSettings::btnAddClick);
    connect(ui->btnSave, &QPushButton::clicked, this, &TfrmVideoVerificationSettings::btnSaveClick);
    connect(ui->btnExit, &QPushButton::clicked, this, &QDialog::reject);
    retranslateTexts();
    if (DM)
        connect(DM, &TDM::languageChanged, this, &TfrmVideoVerificationSettings::retranslateTexts);
}

TfrmVideoVerificationSettings::~TfrmVideoVerificationSettings() = default;

void TfrmVideoVerificationSettings::retranslateTexts()
{
    for (TframeVideoVerification* f : m_frames) {
        // A frame whose controller is no longer in the list keeps its old caption.
        const qsizetype at = FindControllerIndex(f->controllerId());
        if (at < 0)
            continue;
        const TController& c = *ControllerList().at(at);
        f->setCaption(QStringLiteral("%1 (%2)").arg(c.Description(), c.IP()));
        f->setTriggerLabel(triggerLabel(c, f->trigger()));
    }
}

TframeVideoVerification* TfrmVideoVerificationSettings::frameOf(quint32 controllerId, int trigger) const
{
    for (TframeVideoVerification* f : m_frames)
        if (f->controllerId() == controllerId && f->trigger() == trigger)
            return f;
    return nullptr;
}

void TfrmVideoVerificationSettings::showEvent(QShowEvent* e)
{
    TWindowBase<QDialog>::showEvent(e);
    // Texts are rebuilt on every show, so controller and reader descriptions changed while the
    // window was hidden appear.
    retranslateTexts();
    // The camera list is asked for only once, so returning to the window keeps the operator's
    // edits.
    if (!m_firstShow)
        return;
    m_firstShow = false;
    if (ClientThread)
        ask(QLatin1String(Uid::controller_camera_list_get),
            [this] { return ClientThread->GetControllerCameras(handle()); });
}

void TfrmVideoVerificationSettings::fillFromCameraList()
{
    for (TframeVideoVerification* f : m_frames) {
        const TControllerCamera* found = nullptr;
        for (const auto& c : ControllerCameraList())
            if (c->ID_Controller() == f->controllerId() && c->ID_Reader() == f->trigger()) {
                found = c.get();
                break;
            }
        // A frame without a camera is hidden but is still sent by Save.
        if (!found) {
            f->hide();
            continue;
        }
        f->setCamera(*found);
        // A camera with type 0 or less is loaded but stays hidden.
        f->setVisible(found->CameraType() > 0);
    }
}

void TfrmVideoVerificationSettings::showCamera(quint32 controllerId, int trigger)
{
    TframeVideoVerification* f = frameOf(controllerId, trigger);
    if (!f)
        return;
    f->show();
    // Placed once the layout has made room for it.
    ui->sbFrames->widget()->adjustSize();
    ui->sbFrames->ensureWidgetVisible(f, 0, 0);
    f->focusFirstField();
}

void TfrmVideoVerificationSettings::btnAddClick()
{
    // Only one chooser at a time; m_chooser is cleared when it finishes.
    if (m_chooser)
        return;
    auto* chooser = new TfrmVideoVerificationAdd(this);
    chooser->setAttribute(Qt::WA_DeleteOnClose);
    m_chooser = chooser;
    connect(chooser, &QDialog::finished, this, [this, chooser](int result) {
        m_chooser = nullptr;
        if (result == QDialog::Accepted)
            showCamera(chooser->controllerId(), chooser->trigger());
    });
    // open() returns at once; the choice arrives through finished.
    chooser->open();
}

void TfrmVideoVerificationSettings::btnSaveClick()
{
    if (!ClientThread)
        return;
    QList<TReqCamera> cameras;
    // Hidden frames are included, so the server gets every trigger.
    cameras.reserve(m_frames.size());
    for (const TframeVideoVerification* f : m_frames)
        cameras << f->camera();
    // Set before the request is queued.
    ClientThread->setLogFunction(kAuditCameraSettings);
    ask(QLatin1String(Uid::controller_camera_list_set),
        [this, cameras] { return ClientThread->SetControllerCameras(handle(), cameras); });
}

void TfrmVideoVerificationSettings::askPreview(TframeVideoVerification* frame)
{
    // A frame without a camera type asks for nothing.
    if (!ClientThread || frame->cameraType() <= 0)
        return;
    // A copy is taken now, so the request uses the values as they were when asked.
    const TReqCamera c = frame->camera();
    ask(QLatin1String(Uid::get_camera_preview_snapshot), [this, c] {
        return ClientThread->GetCameraTestSnapShot(handle(), c.IP, c.Port, c.User, c.Pass, c.CameraNum, c.CameraType);
    });
}

void TfrmVideoVerificationSettings::onAnswer(const QString& uid, int code)
{
    // Any result other than Ready shows an error and ends handling. A missing frame and codes 4, 5
    // and Timeout get their own texts; any other code shows the request's uid.
    if (code != ResultCode::Ready) {
        QString text;
        if (code == kErrorNoFrame)
            text = ResStr(Rs::VideoNoFrame);
        else if (code == 4 || code == 5 || code == ResultCode::Timeout)
            text = ResultFailureText(code);
        else
            text = uid;
        MessageBox::show(ResStr(Rs::CaptionError), text, MessageBox::Kind::Error);
        return;
    }
    if (uid == QLatin1String(Uid::controller_camera_list_get)) {
        fillFromCameraList();
    } else if (uid == QLatin1String(Uid::controller_camera_list_set)) {
        MessageBox::show(ResStr(Rs::CaptionInformation), ResStr(Rs::VideoSettingsSaved),
                         MessageBox::Kind::Information);
        // A successful save closes the window as accepted.
        accept();
    } else if (uid == QLatin1String(Uid::get_camera_preview_snapshot)) {
        // No picture: nothing to show.
        if (!SnapShotCurrent() || SnapShotCurrent()->Picture().isNull())
            return;
        // The picture comes from the current snapshot that the answer left behind; the preview
        // deletes itself when closed.
        auto* preview = new TfrmSnapPreview(this, SnapShotCurrent()->Picture());
        preview->setAttribute(Qt::WA_DeleteOnClose);
        preview->open();
    }
}
