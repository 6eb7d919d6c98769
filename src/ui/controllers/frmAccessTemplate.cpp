/*
 * Edits which controllers an access template covers, one TFrameAccessTemplate per controller. On
 * first show, an existing template (id_edit 1 or more) asks the server for its entries, and
 * rebuildFrames() builds frames from TemplateControllerList(). Add opens a chooser that is given
 * the controllers already shown. Save sends the entries that have a reader on the same UID, so
 * m_saving tells onAnswer() whether an answer is the list or the save's echo.
 */
#include "ui/controllers/frmAccessTemplate.h"

#include "link/ClientThread.h"
#include "model/Controller.h"
#include "model/TemplateAccess.h"
#include "platform/Dialogs.h"
#include "ui/controllers/FrameAccessTemplate.h"
#include "ui/controllers/frmAccessTemplateAdd.h"
#include "ui_frmAccessTemplate.h"
#include "wire/Protocol.h"
#include "wire/Uids.h"

#include <QSet>

TfrmAccessTemplate::TfrmAccessTemplate(QWidget* parent, qint64 id_edit_)
    : TWindowBase<QDialog>(parent, rightAccessTemplates), ui(std::make_unique<Ui::TfrmAccessTemplate>()),
      id_edit(id_edit_)
{
    ui->setupUi(this);
    connect(ui->btnAdd, &QPushButton::clicked, this, &TfrmAccessTemplate::btnAddClick);
    connect(ui->btnSave, &QPushButton::clicked, this, &TfrmAccessTemplate::btnSaveClick);
    connect(ui->btnExit, &QPushButton::clicked, this, &QDialog::reject);
}

TfrmAccessTemplate::~TfrmAccessTemplate() = default;

void TfrmAccessTemplate::showEvent(QShowEvent* e)
{
    TWindowBase<QDialog>::showEvent(e);
    // Qt sends a show event each time the window is shown; this flag makes the load run only on
    // the first one.
    if (m_activated)
        return;
    m_activated = true;
    // Add and Save are enabled only once the list has loaded, or straight away for a new template.
    if (id_edit >= 1) {
        ask(QLatin1String(Uid::template_access_controller_list), [&] {
            return ClientThread && ClientThread->TemplateAccessController(0, id_edit, {}, handle());
        });
        return;
    }
    ui->btnAdd->setEnabled(true);
    ui->btnSave->setEnabled(true);
}

void TfrmAccessTemplate::onAnswer(const QString& uid, int code)
{
    if (uid != QLatin1String(Uid::template_access_controller_list))
        return;
    if (code != ResultCode::Ready) {
        CloseProgressNotice();
        showFailure(code);
        if (m_saving) {
            m_saving = false;
            ui->btnSave->setEnabled(true);
            ui->btnAdd->setEnabled(true);
        }
        return;
    }
    if (m_saving) {
        // The server's echo of the entries stored.
        m_saving = false;
        accept();
        return;
    }
    // If the received list is not valid, no frames are built and Add and Save are not enabled.
    if (!TemplateListValid)
        return;
    rebuildFrames();
    ui->btnAdd->setEnabled(true);
    ui->btnSave->setEnabled(true);
}

void TfrmAccessTemplate::clearFrames()
{
    // Deleting a frame also removes it from the layout.
    for (TFrameAccessTemplate* f : m_frames)
        delete f;
    m_frames.clear();
}

TFrameAccessTemplate* TfrmAccessTemplate::addFrame()
{
    auto* f = new TFrameAccessTemplate(ui->wFrames);
    f->setObjectName(QStringLiteral("frame%1").arg(m_frames.size() + 1));
    // Stacked from the top, above the closing stretch.
    ui->layFrames->insertWidget(int(m_frames.size()), f);
    m_frames.append(f);
    return f;
}

void TfrmAccessTemplate::rebuildFrames()
{
    clearFrames();
    for (const auto& e : TemplateControllerList()) {
        TFrameAccessTemplate* f = addFrame();
        f->setController(e->ID_Controller(), e->IP(), e->Port(), e->Description(), e->RFID_1_Description(),
                         e->RFID_2_Description());
        f->setValues(e->RFID1(), e->RFID2(), e->WT1(), e->WT2(), e->TimeZone());
    }
}

void TfrmAccessTemplate::btnAddClick()
{
    QSet<qint64> present;
    for (const TFrameAccessTemplate* f : m_frames)
        present.insert(f->ID_Controller());
    // The chooser is given the IDs already shown and deletes itself when closed.
    auto* chooser = new TfrmAccessTemplateAdd(this, present);
    chooser->setAttribute(Qt::WA_DeleteOnClose);
    connect(chooser, &QDialog::accepted, this, [this, chooser] {
        const qint64 id = chooser->selectedController();
        // The chosen ID is looked up in ControllerList() for its address and reader names; if it
        // is not found, no frame is added.
        for (const auto& c : ControllerList()) {
            if (qint64(c->ID()) != id)
                continue;
            TFrameAccessTemplate* f = addFrame();
            f->setController(id, c->IP(), c->Port(), c->Description(), c->RFID_Description(1),
                             c->RFID_Description(2));
            // A new frame starts with no reader and zone 1, so it is left out of a save until a
            // reader is checked.
            f->setValues(false, false, false, false, 1);
            f->setFocus();
            return;
        }
    });
    chooser->open();
}

void TfrmAccessTemplate::btnSaveClick()
{
    if (m_saving)
        return;
    // Controllers on which no reader admits the card are left out.
    QList<TReqTemplateController> list;
    for (const TFrameAccessTemplate* f : m_frames)
        if (f->hasReader())
            list.append(f->entry());
    const bool sent = ask(QLatin1String(Uid::template_access_controller_list), [&] {
        // The first argument is 1 for a new template (id_edit -1) and 2 otherwise.
        return ClientThread && ClientThread->TemplateAccessController(id_edit == -1 ? 1 : 2, id_edit, list, handle());
    });
    if (!sent)
        return;
    // Set only after the request is queued, so a failed send leaves the buttons usable, and the
    // next answer is read as the save's echo.
    m_saving = true;
    ui->btnSave->setEnabled(false);
    ui->btnAdd->setEnabled(false);
}
