/*
 * A nine-page wizard that edits one controller's setup, or adds a controller when the ID is
 * negative. The setup memory is downloaded from the controller (on first show when editing),
 * checked, decoded and spread over the widgets by showSetup. m_shown keeps the decoded setup, so
 * setupFromControls changes only what the pages show. OK encodes that setup over the downloaded
 * memory, adds the record fields and sends an add or edit request. The answer stores the record
 * and broadcasts the change before the window closes.
 */
#include "ui/controllers/frmControllerAddEdit.h"
#include "platform/ResStrings.h"
#include "wire/Uids.h"

#include "app/DM.h"
#include "app/Globals.h"
#include "app/LinkTexts.h"
#include "app/Settings.h"
#include "link/ClientThread.h"
#include "model/Controller.h"
#include "model/MessageQueue.h"
#include "model/Store.h"
#include "ui_frmControllerAddEdit.h"

#include <QRegularExpressionValidator>
#include <QShowEvent>
#include <QSignalBlocker>
#include <algorithm>

using namespace ControllerSetup;

namespace {

// showPage clamps page indexes to 0..kPages-1 and treats kPages-1 as the last page, where OK takes
// the place of Next.
constexpr int kPages = 9;
// Used only as the port of a new controller.
constexpr int kDefaultPort = 1234;
// Shown when the downloaded refresh interval is 0.
constexpr int kDefaultRefresh = 60;
// Units of an output time: milliseconds, seconds, minutes.
constexpr std::array<quint32, 3> kUnitMs = {1, 1000, 60000};
// These are indexes into the unit combo, kUnitMs and kUnitMax; retranslateTexts fills the unit
// combo in this same order.
enum { UnitMs, UnitSeconds, UnitMinutes };
// The largest value of each unit that still fits the controller's 16-bit step count.
constexpr std::array<int, 3> kUnitMax = {65535, int(Limits::MaxOutputSeconds), int(Limits::MaxOutputMinutes)};

const QRegularExpression& ipPattern()
{
    static const QRegularExpression re(QStringLiteral(
        R"(^((25[0-5]|2[0-4]\d|1\d\d|[1-9]?\d)\.){0,3}(25[0-5]|2[0-4]\d|1\d\d|[1-9]?\d)?$)"));
    return re;
}

} // namespace

TfrmControllerAddEdit::TfrmControllerAddEdit(QWidget* parent, qint64 id)
    : TWindowBase<QDialog>(parent, rightManageControllers), ui(std::make_unique<Ui::TfrmControllerAddEdit>()),
      ID_Edit(id < 0 ? -1 : id)
{
    ui->setupUi(this);
    setObjectName(QStringLiteral("frmControllerAddEdit"));

    // Finds each child by object name and asserts that it exists. The pointer type comes from the
    // referenced pointer, so one lambda serves check boxes, combos and spin boxes.
    auto child = [this](auto*& to, const QString& name) {
        to = findChild<std::remove_reference_t<decltype(*to)>*>(name);
        Q_ASSERT(to);
    };
    // Names follow the form's scheme. For n = 0 the widgets are gbRFID1, cbRFID1Role and so on,
    // and cbThermometer1, sePeriod1 and so on.
    for (int n = 0; n < 2; ++n) {
        ReaderWidgets& r = m_readers[size_t(n)];
        const QString p = QStringLiteral("RFID%1").arg(n + 1);
        child(r.config, QStringLiteral("gb") + p);
        child(r.additional, QStringLiteral("gb") + p + QStringLiteral("Additional"));
        child(r.description, QStringLiteral("e") + p + QStringLiteral("Description"));
        child(r.role, QStringLiteral("cb") + p + QStringLiteral("Role"));
        child(r.known, QStringLiteral("cb") + p + QStringLiteral("Known"));
        child(r.knownLog, QStringLiteral("cb") + p + QStringLiteral("KnownLog"));
        child(r.unknown, QStringLiteral("cb") + p + QStringLiteral("Unknown"));
        child(r.unknownLog, QStringLiteral("cb") + p + QStringLiteral("UnknownLog"));
        child(r.signal, QStringLiteral("cb") + p + QStringLiteral("Signal"));
        child(r.workTime, QStringLiteral("cb") + p + QStringLiteral("WorkTime"));
        ThermometerWidgets& t = m_thermometers[size_t(n)];
        const QString q = QString::number(n + 1);
        child(t.active, QStringLiteral("cbThermometer") + q);
        child(t.panel, QStringLiteral("pnlThermometer") + q);
        child(t.period, QStringLiteral("sePeriod") + q);
        child(t.when, QStringLiteral("cbWhen") + q);
        child(t.low, QStringLiteral("seLow") + q);
        child(t.high, QStringLiteral("seHigh") + q);
        child(t.open, QStringLiteral("cbOpen") + q);
        child(t.log, QStringLiteral("cbLog") + q);
        connect(t.active, &QCheckBox::toggled, this, &TfrmControllerAddEdit::applyRules);
    }
    for (int i = 0; i < 4; ++i) {
        const QString p = QString::number(i + 1);
        InputWidgets& in = m_inputs[size_t(i)];
        child(in.function, QStringLiteral("cbInput%1Function").arg(p));
        child(in.relay, QStringLiteral("cbInput%1Relay").arg(p));
        child(in.action, QStringLiteral("cbInput%1Action").arg(p));
        child(in.signal, QStringLiteral("cbInput%1Signal").arg(p));
        child(in.log, QStringLiteral("cbInput%1Log").arg(p));
        child(in.description, QStringLiteral("eInput%1Description").arg(p));
        OutputWidgets& o = m_outputs[size_t(i)];
        child(o.time, QStringLiteral("seOutput%1Time").arg(p));
        child(o.unit, QStringLiteral("cbOutput%1Unit").arg(p));
        child(o.description, QStringLiteral("eOutput%1Description").arg(p));
        child(o.camera, QStringLiteral("seOutput%1Camera").arg(p));
    }
    // Fills the combos first, so each unit combo has items before setCurrentIndex(UnitSeconds)
    // below.
    retranslateTexts();
    for (int i = 0; i < 4; ++i) {
        QComboBox* unit = m_outputs[size_t(i)].unit;
        unit->setCurrentIndex(UnitSeconds);
        // Sets the seconds maximum and step on each time spin box before a download can change the
        // unit.
        applyUnitLimit(i);
        connect(unit, &QComboBox::currentIndexChanged, this, [this, i] { applyUnitLimit(i); });
    }

    for (QLineEdit* e : {ui->eIP, ui->eMask, ui->eGateway, ui->eDNS})
        e->setValidator(new QRegularExpressionValidator(ipPattern(), e));
    // Allows at most nine digits, matching the nine-digit zero-padded way the PIN is shown.
    ui->ePIN->setValidator(new QRegularExpressionValidator(QRegularExpression(QStringLiteral("^\\d{0,9}$")), ui->ePIN));
    // The PIN opens the controller to whoever speaks to it: shown only while typed.
    ui->ePIN->setEchoMode(QLineEdit::PasswordEchoOnEdit);
    ui->lblVersion->setText(ResStr(Rs::CtrlVersionUnknown));

    connect(ui->btnBack, &QPushButton::clicked, this, [this] { showPage(page() - 1); });
    connect(ui->btnNext, &QPushButton::clicked, this, [this] { showPage(page() + 1); });
    connect(ui->btnOK, &QPushButton::clicked, this, &TfrmControllerAddEdit::btnOKClick);
    connect(ui->btnCancel, &QPushButton::clicked, this, &QDialog::reject);
    connect(ui->btnDownload, &QPushButton::clicked, this, &TfrmControllerAddEdit::btnDownloadClick);
    connect(ui->cbAPBLocal, &QCheckBox::toggled, this, &TfrmControllerAddEdit::applyRules);
    for (QComboBox* c : {ui->cbFireInput, ui->cbSecurityInput})
        connect(c, &QComboBox::currentIndexChanged, this, &TfrmControllerAddEdit::applyRules);

    tmrDownload.setSingleShot(true);
    tmrDownload.setInterval(DownloadTimeoutMs);
    connect(&tmrDownload, &QTimer::timeout, this, &TfrmControllerAddEdit::downloadTimedOut);

    // What the controller list knows; the download brings the rest.
    if (ID_Edit >= 0) {
        // A controller missing from the list leaves these fields empty; the download can still
        // fill them.
        const qsizetype at = FindControllerIndex(ID_Edit);
        if (at >= 0) {
            const TController* c = ControllerList().at(at);
            ui->eIP->setText(c->IP());
            ui->sePort->setValue(c->Port());
            // The PIN is shown zero-padded to nine digits, so PIN 42 shows as 000000042;
            // toLongLong reads it back without the zeros.
            ui->ePIN->setText(QStringLiteral("%1").arg(c->PIN(), 9, 10, QLatin1Char('0')));
            ui->eDescription->setText(c->Description());
        }
    } else {
        ui->eIP->setText(QStringLiteral("127.0.0.1"));
        ui->sePort->setValue(kDefaultPort);
        // The default PIN is used only when it lies in 0..MaxPin. A negative setting, or no DM,
        // leaves the PIN empty.
        const qint64 pin = DM ? DM->setting(Setting::ControllerDefaultPIN) : -1;
        if (pin >= 0 && pin <= qint64(Limits::MaxPin))
            ui->ePIN->setText(QStringLiteral("%1").arg(pin, 9, 10, QLatin1Char('0')));
    }
    m_state = ResStr(Rs::CtrlNotDownloaded);
    if (DM)
        connect(DM, &TDM::languageChanged, this, &TfrmControllerAddEdit::retranslateTexts);
    // The second call puts m_state, set just above, into the state label.
    retranslateTexts();
    ui->PageControl->setCurrentIndex(0);
    applyRules();
    // With no memory yet, Next from page 0 and OK both stay disabled.
    updateButtons();
}

TfrmControllerAddEdit::~TfrmControllerAddEdit()
{
    // Closes the progress notice opened by btnDownloadClick if the window goes away while a
    // download is pending.
    if (m_downloading)
        CloseProgressNotice();
}

namespace {
// New items in the current language; the choice made stays.
void fillCombo(QComboBox* c, const QStringList& items)
{
    // The old index is clamped to the new list, so a shorter list still has a valid choice, and an
    // empty combo (index -1) gets its first item. Signals are blocked, so refilling runs neither
    // applyRules nor applyUnitLimit.
    const int at = c->currentIndex();
    const QSignalBlocker block(c);
    c->clear();
    c->addItems(items);
    c->setCurrentIndex(std::clamp(at, 0, int(items.size()) - 1));
}
// Builds five items: index 0 is the "none" text and indexes 1 to 4 carry their number. A combo
// index therefore equals the relay, output or input number, with 0 meaning none.
QStringList numbered(quint32 none, quint32 each)
{
    QStringList out{ResStr(none)};
    for (int i = 1; i <= 4; ++i)
        out << ResStr(each).arg(i);
    return out;
}
} // namespace

void TfrmControllerAddEdit::retranslateTexts()
{
    const QStringList outputs = numbered(Rs::CtrlNotUsed, Rs::CtrlOutputRelay);
    const QStringList relays = numbered(Rs::CtrlNotUsed, Rs::CtrlRelay);
    for (const ReaderWidgets& r : m_readers) {
        fillCombo(r.role, {ResStr(Rs::CtrlRoleEntrance), ResStr(Rs::CtrlRoleExit)});
        fillCombo(r.known, outputs);
        fillCombo(r.unknown, outputs);
    }
    for (const InputWidgets& in : m_inputs) {
        fillCombo(in.function, {ResStr(Rs::CtrlInputButton), ResStr(Rs::CtrlInputSensor)});
        fillCombo(in.relay, relays);
        fillCombo(in.action, {ResStr(Rs::CtrlActionOpen), ResStr(Rs::CtrlActionClose)});
        fillCombo(in.signal, {ResStr(Rs::CtrlSignalApplied), ResStr(Rs::CtrlSignalDropped)});
    }
    for (const OutputWidgets& o : m_outputs)
        fillCombo(o.unit, {ResStr(Rs::CtrlUnitMs), ResStr(Rs::CtrlUnitSeconds), ResStr(Rs::CtrlUnitMinutes)});
    for (const ThermometerWidgets& t : m_thermometers) {
        fillCombo(t.when, {ResStr(Rs::CtrlInside), ResStr(Rs::CtrlOutside)});
        fillCombo(t.open, relays);
    }
    const QStringList inputs = numbered(Rs::CtrlAlarmNotUsed, Rs::CtrlInput);
    const QStringList triggers{ResStr(Rs::CtrlOnSignalApplied), ResStr(Rs::CtrlOnSignalDropped)};
    fillCombo(ui->cbFireInput, inputs);
    fillCombo(ui->cbSecurityInput, inputs);
    fillCombo(ui->cbFireTrigger, triggers);
    fillCombo(ui->cbSecurityTrigger, triggers);
    setWindowTitle(ResStr(ID_Edit < 0 ? Rs::CtrlCaptionAdd : Rs::CtrlCaptionEdit));
    // Rewrites the state label from m_state, which holds the last state text set by the download
    // steps.
    ui->lblDownloadState->setText(m_state);
}

void TfrmControllerAddEdit::showEvent(QShowEvent* e)
{
    TWindowBase<QDialog>::showEvent(e);
    // Runs only once per dialog. Spontaneous shows and every show after the first are skipped, and
    // the shownOnce property marks that the first has happened.
    if (e->spontaneous() || property("shownOnce").toBool())
        return;
    setProperty("shownOnce", true);
    showPage(page());
    ui->eIP->setFocus();
    // When editing, the download starts by itself on first show.
    if (ID_Edit >= 0)
        btnDownloadClick();
}

int TfrmControllerAddEdit::page() const { return ui->PageControl->currentIndex(); }

void TfrmControllerAddEdit::showPage(int p)
{
    // Pages asked for by Back on page 0 or Next on the last page are clamped; for example, -1
    // becomes 0.
    p = std::clamp(p, 0, kPages - 1);
    ui->PageControl->setCurrentIndex(p);
    updateButtons();
    if (p == kPages - 1 && ui->btnOK->isEnabled())
        ui->btnOK->setFocus();
    else if (ui->btnNext->isVisible() && ui->btnNext->isEnabled())
        ui->btnNext->setFocus();
}

void TfrmControllerAddEdit::updateButtons()
{
    const int p = page();
    const bool last = p == kPages - 1;
    // A save is pending while AllCast is set and BroadCasted is not yet; saved() sets BroadCasted
    // just before it accepts.
    const bool saving = AllCast && !BroadCasted;
    ui->btnBack->setEnabled(p > 0 && !m_downloading && !saving);
    // The first page leads on only once a valid memory has arrived.
    ui->btnNext->setEnabled(!m_downloading && !saving && (p > 0 || m_memory.has_value()));
    ui->btnNext->setVisible(!last);
    ui->btnOK->setVisible(last);
    ui->btnOK->setEnabled(m_memory.has_value() && !m_downloading && !saving);
    ui->btnDownload->setEnabled(!m_downloading && !saving);
    (last ? ui->btnOK : ui->btnNext)->setDefault(true);
    (last ? ui->btnNext : ui->btnOK)->setDefault(false);
}

void TfrmControllerAddEdit::applyUnitLimit(int output)
{
    OutputWidgets& o = m_outputs[size_t(output)];
    // currentIndex is -1 on an empty combo; max keeps the array index in range.
    const int unit = std::max(0, o.unit->currentIndex());
    o.time->setMaximum(kUnitMax[size_t(unit)]);
    // Milliseconds move by Limits::StepMs; seconds and minutes move by 1.
    o.time->setSingleStep(unit == UnitMs ? int(Limits::StepMs) : 1);
}

void TfrmControllerAddEdit::applyRules()
{
    // The reader and global anti-passback choices can be edited only while local anti-passback is
    // on.
    const bool local = ui->cbAPBLocal->isChecked();
    for (QCheckBox* c : {ui->cbAPBReader1, ui->cbAPBReader2, ui->cbAPBGlobal})
        c->setEnabled(local);
    for (const ThermometerWidgets& t : m_thermometers)
        t.panel->setEnabled(t.active->isChecked());
    ui->cbFireTrigger->setEnabled(ui->cbFireInput->currentIndex() > 0);
    ui->cbSecurityTrigger->setEnabled(ui->cbSecurityInput->currentIndex() > 0);
    // An alarm input does nothing else: its own choices would not be written.
    for (int i = 0; i < 4; ++i) {
        // Alarm combo index i+1 means input i, because index 0 means not used.
        const bool alarm = ui->cbFireInput->currentIndex() == i + 1 || ui->cbSecurityInput->currentIndex() == i + 1;
        const InputWidgets& in = m_inputs[size_t(i)];
        for (QWidget* w : std::initializer_list<QWidget*>{in.relay, in.action, in.signal, in.log})
            w->setEnabled(!alarm);
    }
}

// --- Download ----------------------------------------------------------------------------

void TfrmControllerAddEdit::btnDownloadClick()
{
    // Ignored while a download is pending or when there is no client thread.
    if (m_downloading || !ClientThread)
        return;
    // A new download replaces whatever was downloaded before, also when it fails.
    m_memory.reset();
    ui->lblVersion->setText(ResStr(Rs::CtrlVersionUnknown));
    const QString ip = ui->eIP->text().trimmed();
    const int port = ui->sePort->value();
    // An empty PIN field reads as 0.
    const qint64 pin = ui->ePIN->text().toLongLong();
    const bool sent = ask(QLatin1String(Uid::getsinglecontroller),
                          [&] { return ClientThread->GetControllerSetup(ID_Edit, ip, port, pin, handle()); });
    if (!sent) {
        downloadFailed(ResStr(Rs::RequestAlreadySent));
        return;
    }
    m_downloading = true;
    ShowProgressNotice(this, ResStr(Rs::CtrlConnecting));
    m_state = ResStr(Rs::CtrlConnecting);
    ui->lblDownloadState->setText(m_state);
    // The single-shot timer bounds the wait: downloadTimedOut runs if no answer comes within
    // DownloadTimeoutMs.
    tmrDownload.start();
    updateButtons();
}

void TfrmControllerAddEdit::downloadTimedOut()
{
    if (!m_downloading)
        return;
    // The answer may still come; it is not used.
    ++m_staleDownloads;
    m_downloading = false;
    unsetCursor();
    CloseProgressNotice();
    downloadFailed(ResStr(Rs::CtrlSetupNotReceived));
}

void TfrmControllerAddEdit::downloadFailed(const QString& text)
{
    // With no memory, updateButtons disables Next from page 0 and OK.
    m_memory.reset();
    m_state = ResStr(Rs::CtrlNotDownloaded);
    ui->lblDownloadState->setText(m_state);
    updateButtons();
    MessageBox::show(ResStr(Rs::CaptionError), text, MessageBox::Kind::Error);
}

void TfrmControllerAddEdit::downloadArrived()
{
    // SingleController holds the controller the download answer brought; none means nothing usable
    // arrived.
    const TController* c = SingleController().get();
    if (!c) {
        downloadFailed(ResStr(Rs::CtrlSetupNotReceived));
        return;
    }
    ui->lblVersion->setText(c->FirmwareVersion().isEmpty() ? ResStr(Rs::CtrlVersionUnknown) : c->FirmwareVersion());
    // A memory of another controller, or one the controller reports as unusable, is
    // never shown nor written back.
    const bool other = ID_Edit >= 0 && c->ID() != 0 && qint64(c->ID()) != ID_Edit;
    if (other || !IsValid(c->SetupMemory())) {
        downloadFailed(ResStr(Rs::CtrlSetupInvalid));
        return;
    }
    m_memory = c->SetupMemory();
    // The record fields are filled before the decoded setup, and showSetup ends with applyRules,
    // so the enabled states match the loaded choices.
    fillFromRecord(*c);
    showSetup(Decode(*m_memory));
    m_state = ResStr(Rs::CtrlDownloadDone);
    ui->lblDownloadState->setText(m_state);
    updateButtons();
    ui->btnNext->setFocus();
}

void TfrmControllerAddEdit::fillFromRecord(const TController& c)
{
    ui->eIP->setText(c.IP());
    // The minimum drops to the downloaded port when that port is below 1025, so setValue does not
    // clamp it; for example, port 80 sets the minimum to 80.
    ui->sePort->setMinimum(std::min<int>(1025, c.Port()));
    ui->sePort->setValue(c.Port());
    ui->ePIN->setText(QStringLiteral("%1").arg(c.PIN(), 9, 10, QLatin1Char('0')));
    for (int n = 0; n < 2; ++n)
        m_readers[size_t(n)].workTime->setChecked(c.RFID_WorkTime(n + 1));
    for (int i = 0; i < 4; ++i)
        m_inputs[size_t(i)].description->setText(c.Input_Description(i + 1));
    // The controller, reader and output descriptions come from the record only when editing, so a
    // new controller keeps the typed ones. Input descriptions are always taken from the record.
    if (ID_Edit >= 0) {
        ui->eDescription->setText(c.Description());
        for (int n = 0; n < 2; ++n)
            m_readers[size_t(n)].description->setText(c.RFID_Description(n + 1));
        for (int k = 0; k < 4; ++k)
            m_outputs[size_t(k)].description->setText(c.Output_Description(k + 1));
    }
    // Kept from the record; no widget here shows it.
    configPort = c.ConfigPort();
    const quint32 refresh = c.Temperature_Refresh_Interval();
    // 0 shows the default of 60, and larger values are capped at 3600; for example, 5000 shows as
    // 3600.
    ui->seRefresh->setValue(refresh == 0 ? kDefaultRefresh : int(std::min<quint32>(refresh, 3600)));
    for (int k = 0; k < 4; ++k)
        m_outputs[size_t(k)].camera->setValue(std::clamp(c.Cam(k + 1), 0, 65535));
}

void TfrmControllerAddEdit::showSetup(const TSetup& s)
{
    m_shown = s;
    ui->eGateway->setText(OctetsText(s.gateway));
    ui->eMask->setText(OctetsText(s.mask));
    ui->eDNS->setText(OctetsText(s.dns));
    ui->eMAC->setText(MacText(s.mac));

    for (int k = 0; k < 4; ++k) {
        OutputWidgets& o = m_outputs[size_t(k)];
        // Each time is shown as follows: 0 as 0 ms, up to 60000 ms in milliseconds, whole minutes
        // in minutes, and anything else in whole seconds. For example, 45000 ms shows 45000 ms,
        // 90000 ms shows 90 s, and 120000 ms shows 2 min.
        const quint32 ms = StepsToMs(s.outputSteps[size_t(k)]);
        int unit = UnitSeconds;
        quint32 value = 0;
        if (ms == 0)
            unit = UnitMs;
        else if (ms <= 60000)
            unit = UnitMs, value = ms;
        else if (ms % 60000 == 0)
            unit = UnitMinutes, value = ms / 60000;
        else
            value = ms / 1000; // finer parts stay as downloaded unless the time is changed
        // The unit is set first, so applyUnitLimit raises the maximum before the value arrives;
        // otherwise 45000 ms would be clamped to the seconds maximum.
        o.unit->setCurrentIndex(unit);
        o.time->setValue(int(value));
        // The pair is stored as read back from the spin box, after any clamp, so setupFromControls
        // sees an untouched time as unchanged.
        m_outputShownAs[size_t(k)] = {o.time->value(), unit};
    }

    ui->cbAPBLocal->setChecked(s.antiPassback.local);
    ui->cbAPBGlobal->setChecked(s.antiPassback.global);
    ui->cbAPBReader1->setChecked(s.antiPassback.reader1);
    ui->cbAPBReader2->setChecked(s.antiPassback.reader2);

    bool anyReader = false;
    for (int n = 0; n < 2; ++n) {
        const TReader& r = s.readers[size_t(n)];
        ReaderWidgets& w = m_readers[size_t(n)];
        // The panels of an unused reader are hidden, and lblNoReaders shows when neither reader is
        // used.
        w.config->setVisible(r.used);
        w.additional->setVisible(r.used);
        anyReader = anyReader || r.used;
        // Combo indexes follow the setup's numbering: role 0 is entrance and 1 is exit; relay 0 is
        // none and 1 to 4 are relay numbers.
        w.role->setCurrentIndex(r.exit ? 1 : 0);
        w.known->setCurrentIndex(r.known.relay);
        w.knownLog->setChecked(r.known.log);
        w.unknown->setCurrentIndex(r.unknown.relay);
        w.unknownLog->setChecked(r.unknown.log);
        w.signal->setChecked(s.readerSignal[size_t(n)]);
    }
    ui->lblNoReaders->setVisible(!anyReader);
    ui->lblNoReadersAdditional->setVisible(!anyReader);
    ui->cbTimeZones->setChecked(s.timeZones);

    for (int n = 0; n < 2; ++n) {
        const TThermometer& t = s.thermometers[size_t(n)];
        ThermometerWidgets& w = m_thermometers[size_t(n)];
        w.active->setChecked(t.active);
        w.period->setValue(t.periodSeconds);
        w.when->setCurrentIndex(t.outside ? 1 : 0);
        w.low->setValue(t.low);
        w.high->setValue(t.high);
        w.open->setCurrentIndex(t.relay);
        w.log->setChecked(t.log);
    }

    for (int i = 0; i < 4; ++i) {
        const TInput& in = s.inputs[size_t(i)];
        InputWidgets& w = m_inputs[size_t(i)];
        w.function->setCurrentIndex(in.button ? 0 : 1);
        w.relay->setCurrentIndex(in.action.relay);
        w.log->setChecked(in.action.log);
        w.action->setCurrentIndex(in.close ? 1 : 0);
        w.signal->setCurrentIndex(in.dropped ? 1 : 0);
    }
    ui->cbFireInput->setCurrentIndex(s.fireAlarm.input);
    ui->cbFireTrigger->setCurrentIndex(s.fireAlarm.dropped ? 1 : 0);
    ui->cbSecurityInput->setCurrentIndex(s.securityAlarm.input);
    ui->cbSecurityTrigger->setCurrentIndex(s.securityAlarm.dropped ? 1 : 0);
    // Runs last, because the combos and check boxes set above decide which widgets are enabled.
    applyRules();
}

TSetup TfrmControllerAddEdit::setupFromControls() const
{
    TSetup s = m_shown; // what no page shows stays as downloaded
    s.ip = OctetsFromText(ui->eIP->text());
    s.port = quint16(ui->sePort->value());
    // An empty PIN becomes 0.
    s.pin = ui->ePIN->text().toUInt();
    s.gateway = OctetsFromText(ui->eGateway->text());
    s.mask = OctetsFromText(ui->eMask->text());
    s.dns = OctetsFromText(ui->eDNS->text());

    for (int n = 0; n < 2; ++n) {
        const ReaderWidgets& w = m_readers[size_t(n)];
        TReader& r = s.readers[size_t(n)];
        s.readerSignal[size_t(n)] = w.signal->isChecked();
        // An unused reader keeps its downloaded settings; only its signal flag is taken from the
        // check box.
        if (!r.used)
            continue;
        r.exit = w.role->currentIndex() == 1;
        // max turns the -1 of an empty combo into 0, which means none.
        r.known = {std::max(0, w.known->currentIndex()), w.knownLog->isChecked()};
        r.unknown = {std::max(0, w.unknown->currentIndex()), w.unknownLog->isChecked()};
    }
    s.timeZones = ui->cbTimeZones->isChecked();

    for (int n = 0; n < 2; ++n) {
        const ThermometerWidgets& w = m_thermometers[size_t(n)];
        TThermometer& t = s.thermometers[size_t(n)];
        t.active = w.active->isChecked();
        t.relay = std::max(0, w.open->currentIndex());
        t.low = w.low->value();
        t.high = w.high->value();
        t.outside = w.when->currentIndex() == 1;
        t.log = w.log->isChecked();
        t.periodSeconds = w.period->value();
    }

    for (int i = 0; i < 4; ++i) {
        const InputWidgets& w = m_inputs[size_t(i)];
        TInput& in = s.inputs[size_t(i)];
        in.button = w.function->currentIndex() == 0;
        in.action = {std::max(0, w.relay->currentIndex()), w.log->isChecked()};
        in.close = w.action->currentIndex() == 1;
        in.dropped = w.signal->currentIndex() == 1;
    }
    s.fireAlarm = {std::max(0, ui->cbFireInput->currentIndex()), ui->cbFireTrigger->currentIndex() == 1};
    s.securityAlarm = {std::max(0, ui->cbSecurityInput->currentIndex()), ui->cbSecurityTrigger->currentIndex() == 1};

    s.antiPassback = {ui->cbAPBLocal->isChecked(), ui->cbAPBGlobal->isChecked(), ui->cbAPBReader1->isChecked(),
                      ui->cbAPBReader2->isChecked()};

    for (int k = 0; k < 4; ++k) {
        const OutputWidgets& o = m_outputs[size_t(k)];
        const int unit = std::max(0, o.unit->currentIndex());
        const std::pair<int, int> now{o.time->value(), unit};
        // Only a time whose value or unit differs from the way it was shown is rewritten, so
        // untouched times keep their exact downloaded steps.
        if (now != m_outputShownAs[size_t(k)])
            s.outputSteps[size_t(k)] = MsToSteps(quint32(now.first) * kUnitMs[size_t(unit)]);
    }
    return s;
}

// --- Saving ---------------------------------------------------------------------------------

void TfrmControllerAddEdit::btnOKClick()
{
    // Saving needs a downloaded memory and no pending download or save.
    if (!m_memory || m_downloading || AllCast || !ClientThread)
        return;
    const bool adding = ID_Edit < 0;
    // Encode writes the setup over the downloaded memory; the address is written only when editing
    // an existing controller.
    const TMemoryBytes bytes = Encode(setupFromControls(), *m_memory, {.writeAddress = !adding});
    TReqController r;
    r.ROM_Setup = QByteArray(reinterpret_cast<const char*>(bytes.data()), qsizetype(bytes.size()));
    r.description_controller = ui->eDescription->text();
    r.description_rfid_1 = m_readers[0].description->text();
    r.description_rfid_2 = m_readers[1].description->text();
    for (int i = 0; i < 4; ++i) {
        r.description_input[size_t(i)] = m_inputs[size_t(i)].description->text();
        r.description_output[size_t(i)] = m_outputs[size_t(i)].description->text();
        r.cam[size_t(i)] = m_outputs[size_t(i)].camera->value();
    }
    r.worktime_rfid_1 = m_readers[0].workTime->isChecked();
    r.worktime_rfid_2 = m_readers[1].workTime->isChecked();
    // Role index 0 (entrance) is sent as 1, and exit as 0.
    r.role_rfid_1 = m_readers[0].role->currentIndex() == 0 ? 1 : 0;
    r.role_rfid_2 = m_readers[1].role->currentIndex() == 0 ? 1 : 0;
    const bool thermometers = m_thermometers[0].active->isChecked() || m_thermometers[1].active->isChecked();
    // With no active thermometer the scan interval is sent as 0, whatever the refresh box shows.
    r.Temperature_Scan_Interval = thermometers ? quint32(ui->seRefresh->value()) : 0;

    ClientThread->setLogFunction(adding ? 11 : 12);
    // AllCast records whether the request went out. While it is set, updateButtons locks the
    // wizard and btnOKClick refuses another save.
    AllCast = ask(QLatin1String(Uid::controlleroperation), [&] {
        return adding ? ClientThread->AddController(r, handle(), QStringLiteral("addcontroller"))
                      : ClientThread->EditController(ID_Edit, r, handle(), QStringLiteral("editcontroller"));
    });
    updateButtons();
}

void TfrmControllerAddEdit::onAnswer(const QString& uid, int code)
{
    if (uid.startsWith(QLatin1String(Uid::getsinglecontroller))) {
        // Answers to downloads that timed out are dropped, one for each timeout.
        if (m_staleDownloads > 0) {
            --m_staleDownloads;
            return;
        }
        tmrDownload.stop();
        m_downloading = false;
        CloseProgressNotice();
        if (code == ResultCode::Ready)
            return downloadArrived();
        // A timeout gets the same text as a missing setup; other failures get the text for their
        // code.
        downloadFailed(code == ResultCode::Timeout ? ResStr(Rs::CtrlSetupNotReceived) : ResultFailureText(code));
        return;
    }
    if (uid.startsWith(QLatin1String(Uid::controlleroperation))) {
        CloseProgressNotice();
        // A failed save clears AllCast, so the user can change values and save again.
        if (code != ResultCode::Ready) {
            AllCast = false;
            updateButtons();
            showFailure(code);
            return;
        }
        saved();
    }
}

void TfrmControllerAddEdit::saved()
{
    const bool adding = ID_Edit < 0;
    // The controller as the server stored it, handed over by the answer's reader.
    std::unique_ptr<TController> record;
    auto& queue = ObjectQueueList();
    // The queue is searched from the newest entry. Only the first match is taken out, and it is
    // removed even when it holds no controller.
    for (qsizetype i = queue.size() - 1; i >= 0; --i) {
        if (!queue.at(i)->fuid.startsWith(QLatin1String(Uid::controlleroperation)))
            continue;
        auto entry = queue.takeAt(i);
        if (auto* c = dynamic_cast<TController*>(entry->fobj.get()))
            record = c->Clone();
        break;
    }
    qint64 id = ID_Edit;
    if (adding) {
        // For an add, the new ID comes from the current notice's count, or else from the returned
        // record. When neither gives a positive ID, no broadcast is sent.
        id = currentNotice() ? qint64(currentNotice()->data.count) : 0;
        if (id <= 0 && record)
            id = record->ID();
    }
    if (record && record->ID() != 0) {
        // The local store gets the record as an add or an edit, depending on whether the
        // controller list already has its ID.
        const TQueueAction action = FindControllerIndex(record->ID()) < 0 ? qaAdd : qaEdit;
        Store().applyControllerChange(action, *record);
    }
    if (id > 0 && ClientThread)
        ClientThread->BroadcastController(id, adding ? 1 : 2, QStringLiteral("operationaddedit"));
    // Set even when no broadcast went out; once it is set, updateButtons no longer treats the save
    // as pending.
    BroadCasted = true;
    accept();
}
