/*
 * Drives the access page of a holder: one TframeController per controller in ControllerList
 * holding reader, subscription and time-zone choices, plus the card number, an access template and
 * the subscription settings (validity, count, start, days). loadFromUser and applyCardList fill it
 * from a holder. The scan and hand-entry buttons set the new card number, and handleNotice and
 * linkChanged take the link's answers to the scan and template requests. When saving, fillUser
 * writes card, template and subscription into the request, and buildCardOperations turns each
 * frame into an enroll, update or delete entry in the shared card lists that sendCardOperations
 * hands to ClientThread. m_loading and m_dayGuard keep the checkbox handlers from reacting to
 * changes the page makes itself.
 */
#include "ui/users/UserAccessPage.h"

#include "app/DM.h"
#include "app/LinkTexts.h"
#include "link/ClientThread.h"
#include "link/LinkStatus.h"
#include "model/Card.h"
#include "model/CardController.h"
#include "model/Controller.h"
#include "model/Holders.h"
#include "model/TemplateAccess.h"
#include "model/User.h"
#include "platform/Dialogs.h"
#include "platform/IniFile.h"
#include "platform/ResStrings.h"
#include "ui/common/InputBox.h"
#include "ui/controllers/frmAccessTemplateList.h"
#include "ui/users/frameController.h"
#include "ui_UserAccessPage.h"
#include "wire/Protocol.h"
#include "wire/Uids.h"

#include <QFile>
#include <QPainter>
#include <QScrollBar>
#include <QTimer>
#include <QWheelEvent>

namespace {

// Indexes in cbValidityType: 0 hour, 1 day; index 2 is the month entry fillUnitCombo adds.
constexpr int kUnitHour = 0;
constexpr int kUnitDay = 1;
// Pixels scrolled per wheel notch, for both the scroll bar's single step and eventFilter.
constexpr int kWheelStep = 50;

// The four bytes of a number in reverse order.
quint32 reverseBytes(quint32 v)
{
    // Example: 0x00123456 becomes 0x56341200.
    return ((v & 0xFFu) << 24) | ((v & 0xFF00u) << 8) | ((v >> 8) & 0xFF00u) | (v >> 24);
}

// The 36×24 card icon: green after a card was read, red otherwise, with a dark stripe and a chip.
QPixmap cardPixmap(bool green)
{
    QPixmap pm(36, 24);
    pm.fill(Qt::transparent);
    QPainter p(&pm);
    p.setRenderHint(QPainter::Antialiasing);
    const QColor c = green ? QColor(0x2e, 0x9d, 0x3a) : QColor(0xc6, 0x28, 0x28);
    p.setPen(c.darker(130));
    p.setBrush(c);
    p.drawRoundedRect(QRectF(1.5, 1.5, 33, 21), 3, 3);
    p.fillRect(QRectF(2, 6, 32, 4), c.darker(160));
    p.setBrush(QColor(0xf0, 0xd0, 0x60));
    p.drawRoundedRect(QRectF(5, 12, 8, 6), 1, 1);
    return pm;
}

} // namespace

TUserAccessPage::TUserAccessPage(QWidget* parent)
    : QWidget(parent), ui(std::make_unique<Ui::TUserAccessPage>())
{
    ui->setupUi(this);
    // Single-shot with no interval of its own: btnScanClick starts it with scanTimeoutMs to limit
    // the wait for a scan answer.
    m_scanTimer = new QTimer(this);
    m_scanTimer->setObjectName(QStringLiteral("tmrScan"));
    m_scanTimer->setSingleShot(true);
    connect(m_scanTimer, &QTimer::timeout, this, &TUserAccessPage::scanTimerFired);
    m_searchTimer = new QTimer(this);
    m_searchTimer->setObjectName(QStringLiteral("tmrSearch"));
    m_searchTimer->setSingleShot(true);
    // Each key press restarts the timer, so the search runs once, 500 ms after the last change of
    // the text.
    m_searchTimer->setInterval(500);
    connect(m_searchTimer, &QTimer::timeout, this, &TUserAccessPage::searchTimerFired);
    connect(ui->edSearch, &QLineEdit::textChanged, this, [this] { m_searchTimer->start(); });

    connect(ui->btnMarkAll, &QPushButton::clicked, this, [this] { setAllReaders(1); });
    connect(ui->btnUnmarkAll, &QPushButton::clicked, this, [this] { setAllReaders(0); });
    connect(ui->btnInvert, &QPushButton::clicked, this, [this] { setAllReaders(2); });
    connect(ui->btnScan, &QPushButton::clicked, this, &TUserAccessPage::btnScanClick);
    connect(ui->btnHandEntry, &QPushButton::clicked, this, &TUserAccessPage::btnHandEntryClick);
    connect(ui->btnRemove, &QPushButton::clicked, this, &TUserAccessPage::btnRemoveClick);
    connect(ui->btnAccessTemplate, &QPushButton::clicked, this, &TUserAccessPage::btnTemplateClick);
    // Index -1 comes from clearing the combo and is not remembered.
    connect(ui->cbController, &QComboBox::currentIndexChanged, this, [this](int i) {
        if (i < 0)
            return;
        rememberedController = i;
        fillReaderCombo();
    });
    connect(ui->cbReader, &QComboBox::currentIndexChanged, this, [this](int i) {
        if (i >= 0)
            rememberedReader = i;
    });

    connect(ui->cbAbonamentActive, &QCheckBox::toggled, this, &TUserAccessPage::activeToggled);
    connect(ui->cbValidity, &QCheckBox::toggled, this, &TUserAccessPage::validityToggled);
    connect(ui->cbCount, &QCheckBox::toggled, this, &TUserAccessPage::countToggled);
    connect(ui->cbValidityType, &QComboBox::currentIndexChanged, this, &TUserAccessPage::unitChanged);
    connect(ui->seValidity, &QSpinBox::valueChanged, this, &TUserAccessPage::fillUnitCombo);
    connect(ui->cbAllDays, &QCheckBox::toggled, this, &TUserAccessPage::allDaysToggled);
    for (QCheckBox* b : dayBoxes())
        connect(b, &QCheckBox::toggled, this, &TUserAccessPage::dayToggled);

    // Wheel events over the frames area and over each time zone box (added in buildFrames) pass
    // through eventFilter.
    ui->sbFrames->viewport()->installEventFilter(this);
    ui->sbFrames->verticalScrollBar()->setSingleStep(kWheelStep);
    connect(&LinkStatus(), &TLinkStatus::connectionChanged, this, &TUserAccessPage::linkChanged);
    if (DM)
        connect(DM, &TDM::languageChanged, this, &TUserAccessPage::retranslateTexts);

    fillUnitCombo();
    updateSubscriptionStates();
    setCardIcon(false);
}

TUserAccessPage::~TUserAccessPage()
{
    // The window goes with the page: only the busy notice of a scan is left to close.
    if (m_scanPending)
        CloseProgressNotice();
    // The card lists are shared, so entries built by this page are not left behind for another
    // user of them.
    CardEnrollList().clear();
    CardUpdateList().clear();
    CardDeleteList().clear();
}

void TUserAccessPage::retranslateTexts()
{
    fillReaderCombo();
    fillUnitCombo();
}

QList<QCheckBox*> TUserAccessPage::dayBoxes() const
{
    return {ui->cbDay1, ui->cbDay2, ui->cbDay3, ui->cbDay4, ui->cbDay5, ui->cbDay6, ui->cbDay7};
}

// --- Frames ---------------------------------------------------------------------------

void TUserAccessPage::buildFrames()
{
    // Rebuilds from scratch: old frames are deleted, and controller combo signals are blocked so
    // clearing and refilling do not overwrite rememberedController.
    qDeleteAll(m_frames);
    m_frames.clear();
    const QSignalBlocker block(ui->cbController);
    ui->cbController->clear();
    int i = 0;
    for (const auto& c : ControllerList()) {
        auto* f = new TframeController(ui->wFrames);
        f->setObjectName(QStringLiteral("fr%1").arg(i++));
        f->setController(c->ID(), c->IP(), c->Port(), c->PIN(), c->Description(), c->RFID_Description(1),
                         c->RFID_Description(2));
        // Stacked from the top, above the closing stretch.
        ui->layFrames->insertWidget(int(m_frames.size()), f);
        connect(f, &TframeController::operatorChanged, this, &TUserAccessPage::frameClicked);
        f->zoneBox()->installEventFilter(this);
        m_frames.append(f);
        // The combo entries follow ControllerList order, so fillReaderCombo can index
        // ControllerList with the combo's index.
        ui->cbController->addItem(c->IP() + QStringLiteral(": ") + c->Description(), qint64(c->ID()));
    }
    // The controller and reader last chosen for scanning, else the first.
    int ctrl = rememberedController;
    if (ctrl < 0 || ctrl >= ui->cbController->count())
        ctrl = 0;
    ui->cbController->setCurrentIndex(ui->cbController->count() > 0 ? ctrl : -1);
    if (ui->cbController->count() > 0)
        rememberedController = ctrl;
    // Saved first, because fillReaderCombo overwrites rememberedReader. Example: remembered 1 with
    // an empty reader combo, so fillReaderCombo picks 0; the saved 1 is then restored.
    const int reader = rememberedReader;
    fillReaderCombo();
    if (reader >= 0 && reader < ui->cbReader->count())
        ui->cbReader->setCurrentIndex(reader);
}

void TUserAccessPage::fillReaderCombo()
{
    // Only index 1 survives a refill; -1 or 0 becomes 0. Signals are blocked, so rememberedReader
    // is set by hand afterwards.
    const int keep = ui->cbReader->currentIndex();
    const QSignalBlocker block(ui->cbReader);
    ui->cbReader->clear();
    const int i = ui->cbController->currentIndex();
    if (i < 0 || i >= ControllerList().size())
        return;
    const TController& c = *ControllerList()[i];
    // Readers 1 and 2 of the controller, matching the reader number btnScanClick sends as index +
    // 1.
    for (int n : {1, 2})
        ui->cbReader->addItem(ResStr(Rs::AccessScanReader).arg(n).arg(c.RFID_Description(n)));
    ui->cbReader->setCurrentIndex(keep == 1 ? 1 : 0);
    rememberedReader = ui->cbReader->currentIndex();
}

TframeController* TUserAccessPage::frameOf(qint64 idController) const
{
    for (TframeController* f : m_frames)
        if (f->ID_Controller() == idController)
            return f;
    return nullptr;
}

void TUserAccessPage::prepareForAdd()
{
    m_adding = true;
    // A new holder starts with every reader on and no card; the reader memory file then overrides
    // the controllers it lists.
    for (TframeController* f : m_frames)
        f->setReaders(true);
    m_cardOld = 0;
    m_cardNew = 0;
    showCardNumber(0);
    setCardIcon(false);
    applyReaderMemory();
}

void TUserAccessPage::prepareForEdit()
{
    m_adding = false;
    for (TframeController* f : m_frames)
        f->setReaders(false);
}

void TUserAccessPage::activated()
{
    m_cardHandEntered = false;
}

// how: 0 all readers off, 1 all on, 2 each frame inverted.
void TUserAccessPage::setAllReaders(int how)
{
    for (TframeController* f : m_frames) {
        if (how == 2)
            f->invertReaders();
        else
            f->setReaders(how == 1);
    }
    frameClicked();
}

void TUserAccessPage::frameClicked()
{
    // The frames no longer show the template: the holder's own access counts.
    if (m_dataLoaded)
        zeroAccessTemplate();
}

void TUserAccessPage::zeroAccessTemplate()
{
    ui->lblAccessTemplate->setText(QStringLiteral("---"));
    m_templateId = 0;
}

QString TUserAccessPage::accessTemplateName() const
{
    return ui->lblAccessTemplate->text();
}

void TUserAccessPage::searchTimerFired()
{
    const QString text = ui->edSearch->text();
    if (text.isEmpty())
        return;
    // Every match is brought into view in turn: the last one stays in view.
    for (TframeController* f : m_frames)
        if (f->title().contains(text, Qt::CaseInsensitive))
            ui->sbFrames->ensureWidgetVisible(f, 0, 0);
}

bool TUserAccessPage::eventFilter(QObject* watched, QEvent* e)
{
    if (e->type() == QEvent::Wheel) {
        auto* spin = qobject_cast<QSpinBox*>(watched);
        // A time zone box changes under the wheel only while it has the focus.
        if (spin && spin->hasFocus())
            return false;
        if (spin || watched == ui->sbFrames->viewport()) {
            const auto* we = static_cast<QWheelEvent*>(e);
            QScrollBar* bar = ui->sbFrames->verticalScrollBar();
            const int notches = we->angleDelta().y() / 120;
            bar->setValue(bar->value() - notches * kWheelStep);
            return true;
        }
    }
    return QWidget::eventFilter(watched, e);
}

// --- Reader memory file ------------------------------------------------------------------

QString TUserAccessPage::readerMemoryPath()
{
    // Joined directly onto DM->LPath; without DM the bare name is used.
    return (DM ? DM->LPath : QString()) + QStringLiteral("tmpCheck.dat");
}

void TUserAccessPage::applyReaderMemory()
{
    const TIniFile ini(readerMemoryPath());
    if (!ini.exists())
        return;
    for (TframeController* f : m_frames) {
        const QString section = QString::number(f->ID_Controller());
        // A controller with none of the five keys keeps its frame as prepareForAdd set it.
        if (!ini.value(section, QStringLiteral("Chk1")) && !ini.value(section, QStringLiteral("Chk2")) &&
            !ini.value(section, QStringLiteral("TZ")) && !ini.value(section, QStringLiteral("Ab1")) &&
            !ini.value(section, QStringLiteral("Ab2")))
            continue;
        // Ab1/Ab2 are not written by writeReaderMemory, so from a file it wrote they read as
        // false. Readers default to on and the time zone to 1, clamped to 0..99.
        f->setAbonament(1, ini.ReadBool(section, QStringLiteral("Ab1"), false));
        f->setAbonament(2, ini.ReadBool(section, QStringLiteral("Ab2"), false));
        f->setReader(1, ini.ReadBool(section, QStringLiteral("Chk1"), true));
        f->setReader(2, ini.ReadBool(section, QStringLiteral("Chk2"), true));
        f->setTimeZone(int(qBound(qint64(0), ini.ReadInteger(section, QStringLiteral("TZ"), 1), qint64(99))));
    }
}

void TUserAccessPage::writeReaderMemory() const
{
    const QString path = readerMemoryPath();
    // The old file is removed first so sections of controllers no longer listed do not linger. If
    // removal fails the old file stays and nothing is written. With no frames the file is only
    // removed.
    if (QFile::exists(path) && !QFile::remove(path)) {
        qWarning("reader memory file %s could not be replaced", qPrintable(path));
        return;
    }
    TIniFile ini(path);
    for (const TframeController* f : m_frames) {
        const QString section = QString::number(f->ID_Controller());
        ini.WriteBool(section, QStringLiteral("Chk1"), f->reader(1));
        ini.WriteBool(section, QStringLiteral("Chk2"), f->reader(2));
        ini.WriteInteger(section, QStringLiteral("TZ"), f->timeZone());
    }
    if (!m_frames.isEmpty() && !ini.UpdateFile())
        qWarning("reader memory file %s not written: %s", qPrintable(path), qPrintable(ini.errorString()));
}

// --- The holder and the card list ---------------------------------------------------------

void TUserAccessPage::loadFromUser(const TUser& u)
{
    m_adding = false;
    // m_cardOld keeps the stored card so buildCardOperations can tell the controllers which card
    // to replace or delete.
    m_cardOld = quint32(u.CARD());
    m_cardNew = m_cardOld;

    // Set while the controls are filled, so the toggle handlers only update enabling and do not
    // set start times, repeat or the other checkbox.
    m_loading = true;
    const bool active = u.abonament_enabled() != 0;
    ui->cbAbonamentActive->setChecked(active);
    const bool validity = u.abonament_validitycount() >= 1;
    ui->cbValidity->setChecked(validity);
    // At least 1 even when validity is off, so the plural choice in fillUnitCombo and the spin box
    // stay valid.
    ui->seValidity->setValue(qMax(1, u.abonament_validitycount()));
    fillUnitCombo();
    {
        const QSignalBlocker block(ui->cbValidityType);
        // Signals blocked: a unit change here must not run applyUnitValues over the loaded start.
        ui->cbValidityType->setCurrentIndex(qBound(0, int(u.abonament_validitytype()), 2));
    }
    const QDateTime start = ReadRules::ToQDateTime(u.abonament_start());
    // The loaded start date is shown only for an active subscription with validity; otherwise
    // today.
    ui->dtStartDate->setDate(active && validity && start.date().isValid() ? start.date() : QDate::currentDate());
    ui->dtStartTime->setTime(start.time().isValid() ? QTime(start.time().hour(), start.time().minute(),
                                                            start.time().second())
                                                    : QTime(0, 0));
    const QList<QCheckBox*> days = dayBoxes();
    m_dayGuard = true;
    for (int d = 0; d < 7; ++d)
        days[d]->setChecked((u.abonament_dow() >> d) & 1);
    ui->cbAllDays->setChecked((u.abonament_dow() & 0x7F) == 0x7F);
    m_dayGuard = false;
    ui->cbCount->setChecked(u.abonament_count() >= 1);
    ui->seCount->setValue(qMax(1, u.abonament_count()));
    ui->cbRepeat->setChecked(u.abonament_repeat() != 0);
    // One of validity and count is always in force.
    if (!ui->cbValidity->isChecked() && !ui->cbCount->isChecked())
        ui->cbValidity->setChecked(true);
    m_loading = false;
    updateSubscriptionStates();
    // Taken after every control is settled; fillUser compares against it to tell whether the
    // subscription was touched.
    m_loadedChecksum = abonamentChecksum();

    m_templateId = u.AccessTemplateId();
    ui->lblAccessTemplate->setText(m_templateId != 0 && !u.AccessTemplate().isEmpty() ? u.AccessTemplate()
                                                                                       : QStringLiteral("---"));
    showCardNumber(m_cardNew);
    setCardIcon(m_cardNew != 0);
}

void TUserAccessPage::applyCardList()
{
    // A holder being added has no cards: a list left from another holder is not shown.
    if (m_adding)
        return;
    // Cards whose controller has no frame are skipped.
    for (const auto& card : CardList()) {
        TframeController* f = frameOf(qint64(card->ID_CONTROLLER()));
        if (!f)
            continue;
        f->setAbonament(1, card->Abonament1() != 0);
        f->setAbonament(2, card->Abonament2() != 0);
        f->setReader(1, card->RFID_READER(1) != 0);
        f->setReader(2, card->RFID_READER(2) != 0);
        f->setTimeZone(card->TimeZone());
    }
    // Reapplies the no-card rule of showCardNumber to the states just loaded.
    showCardNumber(m_cardShown);
}

void TUserAccessPage::showCardNumber(quint32 n)
{
    m_cardShown = n;
    ui->pnlCardNumber->setText(QString::number(n));
    // Without a card no reader admits the holder.
    if (n != 0 || m_adding)
        return;
    for (const auto& card : CardList()) {
        TframeController* f = frameOf(qint64(card->ID_CONTROLLER()));
        if (!f)
            continue;
        f->setReaders(false);
        f->setTimeZone(card->TimeZone());
        f->setAbonament(1, card->Abonament1() != 0);
        f->setAbonament(2, card->Abonament2() != 0);
    }
}

void TUserAccessPage::setCardIcon(bool green)
{
    m_iconGreen = green;
    ui->imgCard->setPixmap(cardPixmap(green));
}

// --- The card number ----------------------------------------------------------------------

void TUserAccessPage::btnScanClick()
{
    // Without a controller or frame there is nothing to scan with, so only a notice is shown.
    if (ui->cbController->count() == 0 || m_frames.isEmpty()) {
        MessageBox::show(ResStr(Rs::CaptionInformation), ResStr(Rs::AccessNoControllers),
                         MessageBox::Kind::Information);
        return;
    }
    m_cardHandEntered = false;
    ShowProgressNotice(this, ResStr(Rs::AccessConnecting).arg(ui->cbController->currentText()));
    const qint64 id = ui->cbController->currentData().toLongLong();
    // The reader combo index 0 or 1 becomes reader 1 or 2.
    const int reader = ui->cbReader->currentIndex() + 1;
    // A request that could not be sent closes the notice at once; the window stays enabled and no
    // timer runs.
    if (!ClientThread || !ClientThread->ScanCard(id, reader, m_hostHandle, QStringLiteral("scancard"))) {
        CloseProgressNotice();
        return;
    }
    m_scanPending = true;
    m_scanTimer->start(scanTimeoutMs);
    StepProgressNotice(false, 0, ResStr(Rs::AccessHoldCard).arg(reader));
    // The whole window stays disabled until endScan runs, which happens on the answer, the timer,
    // a timeout notice, a lost link or its own ending.
    if (QWidget* w = window())
        w->setEnabled(false);
    Q_EMIT scanBusyChanged(true);
}

// The one place that undoes what btnScanClick set, whichever way the wait ends.
void TUserAccessPage::endScan()
{
    m_scanTimer->stop();
    m_scanPending = false;
    CloseProgressNotice();
    if (QWidget* w = window())
        w->setEnabled(true);
    Q_EMIT scanBusyChanged(false);
}

void TUserAccessPage::scanTimerFired()
{
    // An answer that already ended the wait leaves the timer's stale firing with nothing to do.
    if (!m_scanPending)
        return;
    endScan();
    setCardIcon(false);
    Q_EMIT scanTimedOut();
}

void TUserAccessPage::btnHandEntryClick()
{
    // Twelve zeros are offered when there is no card.
    const QString start = m_cardShown == 0 ? QStringLiteral("000000000000") : QString::number(m_cardShown);
    const std::optional<QString> typed =
        InputBox::ask(ResStr(Rs::AccessEnterCaption), ResStr(Rs::AccessCardPrompt), start);
    if (!typed)
        return;
    bool ok = false;
    // Text that is no number at all gives 0, which removes the card as btnRemoveClick does.
    qint64 value = typed->trimmed().toLongLong(&ok);
    if (!ok) {
        // A number past 64 bits still counts by its low 24 bits.
        const quint64 u = typed->trimmed().toULongLong(&ok);
        value = ok ? qint64(u) : 0;
    }
    // Only 24 bits are kept. Example: 16777217 (0x1000001) becomes 1.
    quint32 card = quint32(value) & 0xFFFFFFu;
    // Customer variant 11 stores a typed number with its bytes reversed; done
    // here, once, so every later use takes the stored form as it stands.
    if (ClientVariant == 11)
        card = reverseBytes(card);
    m_cardNew = card;
    showCardNumber(m_cardNew);
    m_cardHandEntered = true;
    Q_EMIT cardChanged(m_cardNew);
}

void TUserAccessPage::btnRemoveClick()
{
    // With m_cardOld set, buildCardOperations now puts each controller into the delete list.
    m_cardNew = 0;
    showCardNumber(0);
    setCardIcon(false);
    Q_EMIT cardChanged(0);
}

// --- Answers ------------------------------------------------------------------------------

bool TUserAccessPage::handleNotice(const QString& name, int code)
{
    // Returns true when the notice belongs to this page, false to let others handle it. Names are
    // matched by prefix.
    if (name.startsWith(QLatin1String(Uid::scan_card))) {
        if (code == ResultCode::Duplicate || !m_scanPending)
            return true; // the first scan is still on its way / the wait has ended already
        endScan();
        if (code != ResultCode::Ready) {
            setCardIcon(false);
            MessageBox::show(ResStr(Rs::CaptionError), ResultFailureText(code), MessageBox::Kind::Error);
            return true;
        }
        // ScannedCard is read only on a ready answer; a zero there means no card number came back,
        // so the icon turns red and the number stays.
        if (ScannedCard != 0) {
            m_cardNew = ScannedCard;
            setCardIcon(true);
            showCardNumber(m_cardNew);
            Q_EMIT cardChanged(m_cardNew);
        } else {
            setCardIcon(false);
        }
        return true;
    }
    if (name.startsWith(QLatin1String(Uid::template_access_controller_list))) {
        // A template list the page did not ask for is left to other handlers.
        if (!m_templateLoading)
            return false;
        if (code == ResultCode::Duplicate)
            return true;
        if (code != ResultCode::Ready) {
            endTemplateLoading();
            MessageBox::show(ResStr(Rs::CaptionError), ResultFailureText(code), MessageBox::Kind::Error);
            return true;
        }
        applyTemplateList();
        endTemplateLoading();
        return true;
    }
    // A timeout ends the template wait first; a scan wait is ended only when no template load is
    // pending.
    if (name == QLatin1String("timeout")) {
        // A request of the page that the link gave up on.
        if (m_templateLoading) {
            endTemplateLoading();
            return true;
        }
        if (m_scanPending) {
            endScan();
            setCardIcon(false);
            return true;
        }
    }
    return false;
}

void TUserAccessPage::linkChanged(bool connected)
{
    // Only a lost link matters: it ends any wait still open.
    if (connected)
        return;
    if (m_scanPending) {
        endScan();
        setCardIcon(false);
    }
    if (m_templateLoading)
        endTemplateLoading();
}

void TUserAccessPage::endTemplateLoading()
{
    m_templateLoading = false;
    Q_EMIT templateLoadingChanged(false);
}

void TUserAccessPage::applyTemplateList()
{
    // An invalid list leaves the frames as they were.
    if (!TemplateListValid)
        return;
    // Every frame is first reset to no readers, no subscription and time zone 1, so controllers
    // missing from the template end up closed.
    for (TframeController* f : m_frames) {
        f->setAbonament(1, false);
        f->setAbonament(2, false);
        f->setReaders(false);
        f->setTimeZone(1);
    }
    for (const auto& e : TemplateControllerList()) {
        TframeController* f = frameOf(e->ID_Controller());
        if (!f)
            continue;
        f->setReader(1, e->RFID1());
        f->setReader(2, e->RFID2());
        f->setTimeZone(e->TimeZone());
    }
}

void TUserAccessPage::btnTemplateClick()
{
    auto* chooser = new TfrmAccessTemplateList(window(), true);
    chooser->setAttribute(Qt::WA_DeleteOnClose);
    // A chooser that cannot open is deleted directly, since it was never shown and so will never
    // close.
    if (!chooser->canOpen()) {
        delete chooser;
        return;
    }
    connect(chooser, &QDialog::accepted, this, [this, chooser] {
        // A negative selectedId means nothing was chosen.
        if (chooser->selectedId() >= 0)
            chooseTemplate(chooser->selectedId(), chooser->selectedName());
    });
    chooser->open();
}

void TUserAccessPage::chooseTemplate(qint64 id, const QString& name)
{
    // Label and ID are set even when the request below cannot be sent; the frames then keep their
    // states.
    ui->lblAccessTemplate->setText(name);
    m_templateId = id;
    if (!ClientThread || !ClientThread->TemplateAccessController(0, id, {}, m_hostHandle))
        return;
    m_templateLoading = true;
    Q_EMIT templateLoadingChanged(true);
}

// --- Saving -------------------------------------------------------------------------------

void TUserAccessPage::fillUser(TReqUser& user, bool editing, bool hasLeft) const
{
    user.card_ = m_cardNew;
    user.access_template = m_templateId;
    user.Abonament = abonament(hasLeft);
    // The subscription as loaded: the server keeps what it has.
    if (editing && checksumOf(ui->cbAbonamentActive->isChecked() && !hasLeft) == m_loadedChecksum)
        user.Abonament.Enabled = 255;
}

void TUserAccessPage::buildCardOperations(qint32 idUser, bool adding, bool hasLeft)
{
    // Rebuilt on each call, one entry per frame.
    CardEnrollList().clear();
    CardUpdateList().clear();
    CardDeleteList().clear();
    for (const TframeController* f : m_frames) {
        auto e = std::make_unique<TCardController>();
        e->ID_Controller = quint32(f->ID_Controller());
        e->ID_UserEdit = idUser;
        e->rfid_Card_Old = m_cardOld;
        e->rfid_Card_New = m_cardNew;
        e->TimeZone = quint8(f->timeZone());
        // A holder who has left is admitted nowhere, not even by subscription.
        e->RFID_1 = !hasLeft && f->reader(1);
        e->RFID_2 = !hasLeft && f->reader(2);
        e->Abonament1 = !hasLeft && f->abonament(1);
        e->Abonament2 = !hasLeft && f->abonament(2);
        // A subscription on a reader replaces plain access through it: each reader is sent either
        // as RFID or as subscription, never both.
        if (e->Abonament1)
            e->RFID_1 = false;
        if (e->Abonament2)
            e->RFID_2 = false;
        // New card: enroll when adding, update when editing. No new card but an old one: delete.
        // Neither: the entry is dropped.
        if (m_cardNew != 0)
            (adding ? CardEnrollList() : CardUpdateList()).append(std::move(e));
        else if (m_cardOld != 0)
            CardDeleteList().append(std::move(e));
    }
}

int TUserAccessPage::sendCardOperations(qint32 idUser, bool adding, bool hasLeft)
{
    buildCardOperations(idUser, adding, hasLeft);
    // A chosen template gives the access: the server applies it with the holder.
    if (m_templateId != 0 || !ClientThread)
        return 0;
    int sent = 0;
    // Counts the calls that returned true, 0 to 3.
    sent += ClientThread->EnrollCard(m_hostHandle, QStringLiteral("enroll")) ? 1 : 0;
    sent += ClientThread->UpdateCard(m_hostHandle, QStringLiteral("update")) ? 1 : 0;
    sent += ClientThread->DeleteCard(m_hostHandle, QStringLiteral("delete")) ? 1 : 0;
    return sent;
}

// --- Subscription ---------------------------------------------------------------------------

void TUserAccessPage::initSubscription()
{
    m_loading = true;
    fillUnitCombo();
    {
        const QSignalBlocker block(ui->cbValidityType);
        // The blocked change does not reach unitChanged, so applyUnitValues is called below once
        // m_loading is false.
        ui->cbValidityType->setCurrentIndex(kUnitDay);
    }
    ui->dtStartDate->setDate(QDate::currentDate());
    m_loading = false;
    applyUnitValues();
    updateSubscriptionStates();
}

void TUserAccessPage::fillUnitCombo()
{
    int keep = ui->cbValidityType->currentIndex();
    if (keep < 0)
        keep = kUnitDay;
    // A value of 1 takes the singular unit names, any other value the plural. Connected to
    // seValidity, so going from 1 to 2 rewords the list.
    const bool one = ui->seValidity->value() == 1;
    const QSignalBlocker block(ui->cbValidityType);
    ui->cbValidityType->clear();
    if (one)
        ui->cbValidityType->addItems({ResStr(Rs::AccessUnitHour), ResStr(Rs::AccessUnitDay), ResStr(Rs::AccessUnitMonth)});
    else
        ui->cbValidityType->addItems({ResStr(Rs::AccessUnitHours), ResStr(Rs::AccessUnitDays), ResStr(Rs::AccessUnitMonths)});
    // The unit index is kept across the rewording; with nothing chosen before, it becomes day.
    ui->cbValidityType->setCurrentIndex(keep);
}

void TUserAccessPage::updateSubscriptionStates()
{
    const bool active = ui->cbAbonamentActive->isChecked();
    const bool validity = ui->cbValidity->isChecked();
    const bool count = ui->cbCount->isChecked();
    const bool hour = ui->cbValidityType->currentIndex() == kUnitHour;
    ui->cbValidity->setEnabled(active);
    ui->cbCount->setEnabled(active);
    ui->seValidity->setEnabled(active && validity);
    ui->cbValidityType->setEnabled(active && validity);
    ui->lStart->setEnabled(active && validity);
    ui->dtStartDate->setEnabled(active && validity);
    ui->dtStartTime->setEnabled(active && validity);
    ui->seCount->setEnabled(active && count);
    // Repeat needs an active subscription with both count and validity, and a unit other than
    // hour; the hour unit also locks the days.
    ui->cbRepeat->setEnabled(active && count && validity && !hour);
    for (QCheckBox* b : dayBoxes())
        b->setEnabled(active && !hour);
    ui->cbAllDays->setEnabled(active && !hour);
}

void TUserAccessPage::applyUnitValues()
{
    // Hour: start now to the second, every day, no repeat. Day or month: start today at midnight.
    if (ui->cbValidityType->currentIndex() == kUnitHour) {
        ui->cbRepeat->setChecked(false);
        const QDateTime now = QDateTime::currentDateTime();
        ui->dtStartDate->setDate(now.date());
        ui->dtStartTime->setTime(QTime(now.time().hour(), now.time().minute(), now.time().second()));
        ui->cbAllDays->setChecked(true);
        for (QCheckBox* b : dayBoxes())
            b->setChecked(true);
    } else {
        ui->dtStartDate->setDate(QDate::currentDate());
        ui->dtStartTime->setTime(QTime(0, 0));
    }
}

void TUserAccessPage::activeToggled(bool on)
{
    // Switching on outside loading sets start values for the current unit.
    if (!m_loading && on)
        applyUnitValues();
    updateSubscriptionStates();
}

void TUserAccessPage::validityToggled(bool on)
{
    // Unchecking validity checks count, and unchecking count (below) checks validity, so at least
    // one stays in force; repeat is cleared with either.
    if (!m_loading && !on) {
        ui->cbRepeat->setChecked(false);
        if (!ui->cbCount->isChecked())
            ui->cbCount->setChecked(true);
    }
    updateSubscriptionStates();
}

void TUserAccessPage::countToggled(bool on)
{
    if (!m_loading && !on) {
        ui->cbRepeat->setChecked(false);
        if (!ui->cbValidity->isChecked())
            ui->cbValidity->setChecked(true);
    }
    updateSubscriptionStates();
}

void TUserAccessPage::unitChanged()
{
    if (!m_loading)
        applyUnitValues();
    updateSubscriptionStates();
}

void TUserAccessPage::allDaysToggled(bool on)
{
    // Without the guard each day box would fire dayToggled, which would set the all-days box again
    // partway through the loop.
    if (m_dayGuard)
        return;
    m_dayGuard = true;
    for (QCheckBox* b : dayBoxes())
        b->setChecked(on);
    m_dayGuard = false;
}

void TUserAccessPage::dayToggled()
{
    if (m_dayGuard)
        return;
    m_dayGuard = true;
    // The all-days box mirrors whether all seven are checked.
    bool all = true;
    for (QCheckBox* b : dayBoxes())
        all = all && b->isChecked();
    ui->cbAllDays->setChecked(all);
    m_dayGuard = false;
}

TAbonamentData TUserAccessPage::abonament(bool hasLeft) const
{
    TAbonamentData a;
    a.Enabled = ui->cbAbonamentActive->isChecked() && !hasLeft ? 1 : 0;
    // 0 means no validity limit, and Count below likewise; the spin box values are kept only when
    // their boxes are checked.
    a.ValidityCount = ui->cbValidity->isChecked() ? quint32(ui->seValidity->value()) : 0;
    a.ValidityType = quint8(qMax(0, ui->cbValidityType->currentIndex()));
    a.Start = QDateTime(ui->dtStartDate->date(), ui->dtStartTime->time());
    a.Count = ui->cbCount->isChecked() ? quint32(ui->seCount->value()) : 0;
    a.Repeat_ = ui->cbRepeat->isChecked() ? 1 : 0;
    const QList<QCheckBox*> days = dayBoxes();
    // Example: boxes 1 and 3 checked give DOW 0b101 = 5.
    for (int d = 0; d < 7; ++d)
        if (days[d]->isChecked())
            a.DOW |= quint8(1u << d);
    return a;
}

QString TUserAccessPage::abonamentChecksum() const
{
    return checksumOf(ui->cbAbonamentActive->isChecked());
}

QString TUserAccessPage::checksumOf(bool active) const
{
    // Flags become a number: active 1, validity 2, all days 4, day d adds 8 << d (8 to 512), count
    // 1024, repeat 2048. Example: active, validity, count and all days gives 1+2+4+1016+1024 =
    // 2047. It is padded to four digits and followed by validity (3 digits), start as yyyyMMdd and
    // HHmmss, count (3 digits) and the unit index.
    int sum = 0;
    if (active)
        sum += 1;
    if (ui->cbValidity->isChecked())
        sum += 2;
    if (ui->cbAllDays->isChecked())
        sum += 4;
    const QList<QCheckBox*> days = dayBoxes();
    for (int d = 0; d < 7; ++d)
        if (days[d]->isChecked())
            sum += 8 << d;
    if (ui->cbCount->isChecked())
        sum += 1024;
    if (ui->cbRepeat->isChecked())
        sum += 2048;
    // The unit counts too: a change of the unit alone is a change.
    const QChar zero(QLatin1Char('0'));
    return QStringLiteral("%1%2%3%4%5%6")
        .arg(sum, 4, 10, zero)
        .arg(ui->seValidity->value(), 3, 10, zero)
        .arg(ui->dtStartDate->date().toString(QStringLiteral("yyyyMMdd")))
        .arg(ui->dtStartTime->time().toString(QStringLiteral("HHmmss")))
        .arg(ui->seCount->value(), 3, 10, zero)
        .arg(ui->cbValidityType->currentIndex());
}
