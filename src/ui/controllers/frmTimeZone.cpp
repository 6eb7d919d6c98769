/*
 * Edits one of a controller's sixteen time zones, fetching it from the server and saving it back
 * one zone at a time. Moving to a zone (the arrow buttons, Enter in the zone box, or the first
 * showing) calls setZone and beginLoading, then restarts a single-shot timer. When the timer
 * fires, fetch asks the server, and the answer reaches showZone through onAnswer; showZone fills
 * every control and ends loading. m_loading, m_fetchZone and m_saving together block saving,
 * moving and refetching while a request is on its way. m_filling keeps the window's own control
 * changes from marking the zone as changed.
 */
#include "ui/controllers/frmTimeZone.h"

#include "app/DM.h"
#include "app/Helpers.h"
#include "link/ClientThread.h"
#include "link/requests/RequestTypes.h"
#include "model/TimeZone.h"
#include "model/ReadRules.h"
#include "platform/Dialogs.h"
#include "platform/ResStrings.h"
#include "ui_frmTimeZone.h"
#include "wire/Protocol.h"
#include "wire/Uids.h"

#include <QCheckBox>
#include <QDate>
#include <QGridLayout>
#include <QKeyEvent>
#include <QLabel>
#include <QTimeEdit>
#include <QTimer>

namespace {

// Zones are numbered 1 to kZones: navigation wraps around at these ends, and typed numbers outside
// them are refused.
constexpr int kZones = 16;
// The stop time shown for an interval the record leaves unused; with a 00:00 start, such an
// interval spans the whole day.
const QTime kEndOfDay(23, 59, 59, 999);

// A control the operator can see but not change.
void makeReadOnly(QWidget* w)
{
    // Date and time edits derive from QAbstractSpinBox, so they are made read-only but left
    // enabled; every other control passed here (check boxes, the relay combo box) is disabled
    // instead.
    if (auto* edit = qobject_cast<QAbstractSpinBox*>(w)) {
        edit->setReadOnly(true);
        return;
    }
    w->setEnabled(false);
}

} // namespace

// A read-only window asks the base for no right (0) instead of rightManageTimeZones. An
// out-of-range startZone, such as 0 or 17, becomes 1.
TfrmTimeZone::TfrmTimeZone(QWidget* parent, qint64 idController_, int startZone, bool readOnly)
    : TWindowBase<QDialog>(parent, readOnly ? 0 : rightManageTimeZones),
      ui(std::make_unique<Ui::TfrmTimeZone>()),
      idController(idController_),
      cZone(startZone >= 1 && startZone <= kZones ? startZone : 1),
      m_readOnly(readOnly)
{
    ui->setupUi(this);
    // Items 1 to 4 sit at indexes 0 to 3, so showZone and zoneFromControls convert by one in each
    // direction.
    ui->cbRelay->addItems({QStringLiteral("1"), QStringLiteral("2"), QStringLiteral("3"), QStringLiteral("4")});
    buildDayTabs();

    // The status label covers the zone group box while a zone is loading or its fetch failed. It
    // is not in a layout, so eventFilter resizes it by hand.
    m_status = new QLabel(ui->gbZone);
    m_status->setObjectName(QStringLiteral("pnlStatus"));
    m_status->setAlignment(Qt::AlignCenter);
    m_status->setAutoFillBackground(true);
    m_status->setFrameShape(QFrame::StyledPanel);
    ui->gbZone->installEventFilter(this);

    // Restarting this single-shot timer on every move drops the pending fetch of the previous
    // zone; fetch reads cZone only when the timer fires.
    m_fetchTimer = new QTimer(this);
    m_fetchTimer->setObjectName(QStringLiteral("tmrFetch"));
    m_fetchTimer->setSingleShot(true);
    connect(m_fetchTimer, &QTimer::timeout, this, &TfrmTimeZone::fetch);

    connect(ui->btnPrev, &QPushButton::clicked, this, [this] { navigate(-1); });
    connect(ui->btnNext, &QPushButton::clicked, this, [this] { navigate(1); });
    connect(ui->btnSave, &QPushButton::clicked, this, &TfrmTimeZone::btnSaveClick);
    connect(ui->btnExit, &QPushButton::clicked, this, &QDialog::reject);
    ui->eZone->installEventFilter(this);

    // Every editable control reports to changed, which marks the zone dirty unless the window is
    // filling, loading or read-only; the interval controls are connected in buildDayTabs.
    connect(ui->cbActive, &QCheckBox::toggled, this, &TfrmTimeZone::activeToggled);
    connect(ui->cbOpenRelay, &QCheckBox::toggled, this, &TfrmTimeZone::changed);
    connect(ui->cbRelay, &QComboBox::currentIndexChanged, this, &TfrmTimeZone::changed);
    for (QDateEdit* d : {ui->deStartDate, ui->deStopDate})
        connect(d, &QDateEdit::dateChanged, this, &TfrmTimeZone::changed);
    for (QTimeEdit* t : {ui->teStartTime, ui->teStopTime})
        connect(t, &QTimeEdit::timeChanged, this, &TfrmTimeZone::changed);

    // In read-only mode the zone number box and the arrows stay usable, so zones can still be
    // browsed and fetched.
    if (m_readOnly) {
        ui->btnSave->hide();
        for (QWidget* w : std::initializer_list<QWidget*>{ui->cbActive, ui->cbOpenRelay, ui->cbRelay,
                                                          ui->deStartDate, ui->teStartTime,
                                                          ui->deStopDate, ui->teStopTime})
            makeReadOnly(w);
        // m_box, m_start and m_stop are already filled at this point, because buildDayTabs ran
        // above.
        for (int d = 0; d < 7; ++d)
            for (int i = 0; i < 8; ++i)
                for (QWidget* w : std::initializer_list<QWidget*>{m_box[d][i], m_start[d][i], m_stop[d][i]})
                    makeReadOnly(w);
    } else {
        // Enter in the fields saves; Enter in the zone box fetches the zone typed.
        ui->btnSave->setDefault(true);
    }

    // The day of today is shown first.
    ui->pcDays->setCurrentIndex(QDate::currentDate().dayOfWeek() - 1);
    // The window starts in the loading state with the status panel up; the first fetch is left to
    // showEvent.
    setZone(cZone);
    beginLoading();
    retranslateTexts();
    if (DM)
        connect(DM, &TDM::languageChanged, this, &TfrmTimeZone::retranslateTexts);
}

TfrmTimeZone::~TfrmTimeZone() = default;

TfrmTimeZone* TfrmTimeZone::openForView(QWidget* parent, qint64 idController, int zone)
{
    const bool mayEdit = OperatorHasRight(rightManageTimeZones, false);
    auto* w = new TfrmTimeZone(parent, idController, zone, !mayEdit);
    w->setAttribute(Qt::WA_DeleteOnClose);
    w->open();
    return w;
}

// Builds seven tabs. Tab index d is QDate weekday d+1, so Monday comes first. On each tab, grid
// rows 1 to 8 hold one interval's check box, start edit and stop edit, and these are kept in
// m_box, m_start and m_stop by [day][interval]. Row 9 and column 3 take the spare space, so the
// controls stay packed at the top left.
void TfrmTimeZone::buildDayTabs()
{
    for (int d = 0; d < 7; ++d) {
        auto* page = new QWidget;
        page->setObjectName(QStringLiteral("tsDay%1").arg(d + 1));
        auto* grid = new QGridLayout(page);
        if (d == 0) {
            for (int k = 0; k < 2; ++k) {
                m_heads[size_t(k)] = new QLabel(page);
                m_heads[size_t(k)]->setObjectName(k == 0 ? QStringLiteral("lFrom") : QStringLiteral("lTo"));
            }
            grid->addWidget(m_heads[0], 0, 1);
            grid->addWidget(m_heads[1], 0, 2);
        }
        for (int i = 0; i < 8; ++i) {
            auto* box = new QCheckBox(page);
            box->setObjectName(QStringLiteral("cbInterval%1_%2").arg(d + 1).arg(i + 1));
            auto* start = new QTimeEdit(page);
            start->setObjectName(QStringLiteral("teStart%1_%2").arg(d + 1).arg(i + 1));
            auto* stop = new QTimeEdit(page);
            stop->setObjectName(QStringLiteral("teStop%1_%2").arg(d + 1).arg(i + 1));
            for (QTimeEdit* t : {start, stop}) {
                t->setDisplayFormat(QStringLiteral("HH:mm"));
                // Time edits start disabled and are enabled only while their interval's check box
                // is ticked (see intervalToggled and showZone).
                t->setEnabled(false);
                connect(t, &QTimeEdit::timeChanged, this, &TfrmTimeZone::changed);
            }
            connect(box, &QCheckBox::toggled, this, [this, d, i](bool on) { intervalToggled(d, i, on); });
            grid->addWidget(box, i + 1, 0);
            grid->addWidget(start, i + 1, 1);
            grid->addWidget(stop, i + 1, 2);
            m_box[size_t(d)][size_t(i)] = box;
            m_start[size_t(d)][size_t(i)] = start;
            m_stop[size_t(d)][size_t(i)] = stop;
        }
        grid->setRowStretch(9, 1);
        grid->setColumnStretch(3, 1);
        ui->pcDays->addTab(page, QString());
    }
    // The heads stand above the first day's columns only; the other days
    // keep the same rows and widths.
    for (int d = 1; d < 7; ++d)
        static_cast<QGridLayout*>(ui->pcDays->widget(d)->layout())->setRowMinimumHeight(0, 0);
}

// Sets every text that carries a number or a weekday; it runs at construction, on each show and
// whenever the language changes.
void TfrmTimeZone::retranslateTexts()
{
    for (int d = 0; d < 7; ++d) {
        ui->pcDays->setTabText(d, WeekdayName(d + 1, true));
        for (int i = 0; i < 8; ++i)
            m_box[size_t(d)][size_t(i)]->setText(ResStr(Rs::TimeZoneInterval).arg(i + 1));
    }
    m_heads[0]->setText(ResStr(Rs::TimeZoneFrom));
    m_heads[1]->setText(ResStr(Rs::TimeZoneTo));
    // The captions carry cZone, so they follow the zone last moved to, even before its fetch
    // answers.
    ui->gbZone->setTitle(ResStr(Rs::TimeZoneCaption).arg(cZone));
    m_status->setText(ResStr(Rs::TimeZoneFetching).arg(cZone));
}

void TfrmTimeZone::showEvent(QShowEvent* e)
{
    TWindowBase<QDialog>::showEvent(e);
    // The texts of the .ui are translated when the window is first shown;
    // the ones with numbers are set again after them.
    retranslateTexts();
    layoutStatusPanel();
    // The first fetch waits until the window is first shown; later shows do not fetch again.
    if (m_firstShow) {
        m_firstShow = false;
        m_fetchTimer->start(fetchDelayMs);
    }
}

bool TfrmTimeZone::eventFilter(QObject* watched, QEvent* e)
{
    if (watched == ui->eZone && e->type() == QEvent::KeyPress) {
        const int key = static_cast<QKeyEvent*>(e)->key();
        // Returning true swallows the key, so Enter in the zone box does not also press the
        // default Save button.
        if (key == Qt::Key_Return || key == Qt::Key_Enter) {
            zoneEntered();
            return true;
        }
    }
    // The panel is kept at the box's rectangle, inset by 4 pixels on each side.
    if (watched == ui->gbZone && e->type() == QEvent::Resize)
        layoutStatusPanel();
    return TWindowBase<QDialog>::eventFilter(watched, e);
}

void TfrmTimeZone::layoutStatusPanel()
{
    if (m_status)
        m_status->setGeometry(ui->gbZone->rect().adjusted(4, 4, -4, -4));
}

// Only the number and the captions change here; the controls below keep the previous zone's values
// until beginLoading and the fetch replace them.
void TfrmTimeZone::setZone(int zone)
{
    cZone = zone;
    ui->eZone->setText(QString::number(zone));
    ui->gbZone->setTitle(ResStr(Rs::TimeZoneCaption).arg(zone));
}

// Unticking cbActive under m_filling still runs activeToggled, which disables the validity box and
// the day tabs, but changed then does nothing. setDirty(false) leaves Save disabled, because
// m_loading is already set.
void TfrmTimeZone::beginLoading()
{
    m_loading = true;
    m_status->setText(ResStr(Rs::TimeZoneFetching).arg(cZone));
    m_status->show();
    m_status->raise();
    m_filling = true;
    ui->cbActive->setChecked(false);
    m_filling = false;
    setDirty(false);
}

void TfrmTimeZone::fetch()
{
    if (m_fetchZone != 0)
        return; // the answer of the zone asked for is still on its way
    // m_fetchZone records which zone was asked for, so onAnswer can check the answer against
    // cZone. The arrows stay disabled until that answer arrives.
    m_fetchZone = cZone;
    ui->btnPrev->setEnabled(false);
    ui->btnNext->setEnabled(false);
    const bool sent = ask(QLatin1String(Uid::timezone_get), [&] {
        return ClientThread && ClientThread->GetTimeZone(idController, cZone, handle());
    });
    // When the request did not go out, the window stays loading with the status panel up and the
    // arrows usable again, so moving or pressing Enter tries again.
    if (!sent) {
        m_fetchZone = 0;
        ui->btnPrev->setEnabled(true);
        ui->btnNext->setEnabled(true);
    }
}

void TfrmTimeZone::onAnswer(const QString& uid, int code)
{
    if (uid == QLatin1String(Uid::timezone_get)) {
        // The request is over whatever its result, so a new fetch is allowed and the arrows come
        // back before the result is judged.
        const int asked = m_fetchZone;
        m_fetchZone = 0;
        ui->btnPrev->setEnabled(true);
        ui->btnNext->setEnabled(true);
        if (code != ResultCode::Ready) {
            // The status panel stays: "<", ">" and Enter try again.
            CloseProgressNotice();
            showFailure(code);
            return;
        }
        // An answer numbered 0 is taken as the zone asked for; any other number must match it. For
        // example, asking for zone 3 and getting zone 5 is dropped, and the status panel stays.
        const int answered = TimeZoneResult().Num;
        if (!m_loading || asked != cZone || (answered != 0 && answered != asked))
            return; // not the zone the window shows now
        showZone();
        return;
    }
    // On a successful save nothing else is done: the controls already match what was sent and stay
    // clean.
    if (uid == QLatin1String(Uid::timezone_set)) {
        m_saving = false;
        ui->btnPrev->setEnabled(true);
        ui->btnNext->setEnabled(true);
        if (code != ResultCode::Ready) {
            CloseProgressNotice();
            showFailure(code);
            // Nothing was stored: the changes can be saved again.
            if (!m_loading)
                setDirty(true);
        }
    }
}

void TfrmTimeZone::onNotice(const QString&, int) {}

// Everything is filled under m_filling, so none of the toggles or value changes mark the zone
// dirty. This is the only place that ends the loading state and hides the status panel.
void TfrmTimeZone::showZone()
{
    const TTimeZone& z = TimeZoneResult();
    m_filling = true;
    // An OpenRelay of 1 to 4 ticks the box and picks combo index OpenRelay-1. Any other value
    // leaves the box unticked and the combo on its previous index.
    const bool relay = z.OpenRelay >= 1 && z.OpenRelay <= 4;
    ui->cbOpenRelay->setChecked(relay);
    if (relay)
        ui->cbRelay->setCurrentIndex(z.OpenRelay - 1);

    // The validity defaults to the current month, from 00:00 on its first day to 23:59 on its
    // last. The last day is the first of next month minus one day, so in April it is 30 April. An
    // active zone overwrites these with its own dates and times.
    const QDate today = QDate::currentDate();
    const QDate first(today.year(), today.month(), 1);
    ui->deStartDate->setDate(first);
    ui->teStartTime->setTime(QTime(0, 0));
    ui->deStopDate->setDate(first.addMonths(1).addDays(-1));
    ui->teStopTime->setTime(QTime(23, 59));

    // The enabled states are set explicitly as well, because setChecked emits toggled, and so runs
    // activeToggled or intervalToggled, only when the state actually changes.
    ui->cbActive->setChecked(z.Active);
    ui->gbValidity->setEnabled(z.Active);
    ui->pcDays->setEnabled(z.Active);
    if (z.Active) {
        ui->deStartDate->setDate(ReadRules::ToQDate(z.StartDate));
        ui->teStartTime->setTime(ReadRules::ToQTime(z.StartTime));
        ui->deStopDate->setDate(ReadRules::ToQDate(z.StopDate));
        ui->teStopTime->setTime(ReadRules::ToQTime(z.StopTime));
    }
    for (int d = 0; d < 7; ++d) {
        for (int i = 0; i < 8; ++i) {
            // GetDay takes 1-based weekday and interval numbers; an unused interval is shown as
            // 00:00 to kEndOfDay.
            const TZoneDayRecord r = z.GetDay(d + 1, i + 1);
            m_box[size_t(d)][size_t(i)]->setChecked(r.Active);
            m_start[size_t(d)][size_t(i)]->setEnabled(r.Active);
            m_stop[size_t(d)][size_t(i)]->setEnabled(r.Active);
            m_start[size_t(d)][size_t(i)]->setTime(r.Active ? ReadRules::ToQTime(r.StartTimes) : QTime(0, 0));
            m_stop[size_t(d)][size_t(i)]->setTime(r.Active ? ReadRules::ToQTime(r.EndTimes) : kEndOfDay);
        }
    }
    m_filling = false;
    m_loading = false;
    setDirty(false);
    m_status->hide();
}

// Every interval's times are taken even when its box is unticked. OpenRelay is the combo index
// plus one (1 to 4), or 255 when the relay box is unticked.
TReqTimeZone TfrmTimeZone::zoneFromControls() const
{
    TReqTimeZone r;
    r.Num = cZone;
    r.Active = ui->cbActive->isChecked();
    r.OpenRelay = ui->cbOpenRelay->isChecked() ? ui->cbRelay->currentIndex() + 1 : 255;
    r.StartDate = ui->deStartDate->date();
    r.StartTime = ui->teStartTime->time();
    r.StopDate = ui->deStopDate->date();
    r.StopTime = ui->teStopTime->time();
    for (int d = 0; d < 7; ++d)
        for (int i = 0; i < 8; ++i)
            r.Days[size_t(d)][size_t(i)] = {m_box[size_t(d)][size_t(i)]->isChecked(),
                                            m_start[size_t(d)][size_t(i)]->time(),
                                            m_stop[size_t(d)][size_t(i)]->time()};
    return r;
}

// Returns true at once when nothing is dirty or the window is read-only; otherwise it returns the
// operator's answer to the question.
bool TfrmTimeZone::confirmLeavingChanges()
{
    if (!m_dirty || m_readOnly)
        return true;
    return MessageBox::show(ResStr(Rs::CaptionInformation), ResStr(Rs::TimeZoneChangeAsk),
                            MessageBox::Kind::Question);
}

void TfrmTimeZone::navigate(int step)
{
    // Moving is refused while a fetch or a save is on its way, so the zone number cannot change
    // under a request.
    if (m_fetchZone != 0 || m_saving || !confirmLeavingChanges())
        return;
    // The numbers wrap around: after 16 comes 1, and before 1 comes 16.
    int zone = cZone + step;
    if (zone > kZones)
        zone = 1;
    else if (zone < 1)
        zone = kZones;
    setZone(zone);
    beginLoading();
    m_fetchTimer->start(fetchDelayMs);
}

void TfrmTimeZone::zoneEntered()
{
    if (m_fetchZone != 0 || m_saving)
        return;
    bool ok = false;
    // Surrounding spaces are ignored, and text such as "abc", "0" or "17" is refused. Entering the
    // zone already shown fetches it again.
    const int zone = ui->eZone->text().trimmed().toInt(&ok);
    if (!ok || zone < 1 || zone > kZones) {
        // Nothing is fetched: the zone shown stays the zone numbered.
        MessageBox::show(ResStr(Rs::CaptionInformation), ResStr(Rs::TimeZoneNumberRange),
                         MessageBox::Kind::Information);
        ui->eZone->setText(QString::number(cZone));
        ui->eZone->selectAll();
        return;
    }
    // If the operator keeps the changes, the box is reset to the zone still shown.
    if (!confirmLeavingChanges()) {
        ui->eZone->setText(QString::number(cZone));
        return;
    }
    setZone(zone);
    beginLoading();
    m_fetchTimer->start(fetchDelayMs);
}

void TfrmTimeZone::btnSaveClick()
{
    if (m_readOnly || m_loading || m_saving || !m_dirty)
        return;
    const TReqTimeZone zone = zoneFromControls();
    const bool sent = ask(QLatin1String(Uid::timezone_set), [&] {
        return ClientThread && ClientThread->SetTimeZone(idController, handle(), &zone);
    });
    // If the request did not go out, nothing changes, and Save stays enabled for another try.
    if (!sent)
        return;
    // m_saving is set before setDirty, so Save is disabled. The arrows stay off until the
    // timezone_set answer, and a failed answer marks the zone dirty again.
    m_saving = true;
    setDirty(false);
    ui->btnPrev->setEnabled(false);
    ui->btnNext->setEnabled(false);
}

void TfrmTimeZone::changed()
{
    if (m_filling || m_loading || m_readOnly)
        return;
    setDirty(true);
}

// Save is enabled only for a dirty zone that is not loading, not saving and not read-only.
void TfrmTimeZone::setDirty(bool dirty)
{
    m_dirty = dirty;
    ui->btnSave->setEnabled(dirty && !m_loading && !m_saving && !m_readOnly);
}

// Unticking Active disables the validity dates and all the day tabs, but their values are kept and
// zoneFromControls still reads them.
void TfrmTimeZone::activeToggled(bool on)
{
    ui->gbValidity->setEnabled(on);
    ui->pcDays->setEnabled(on);
    changed();
}

void TfrmTimeZone::intervalToggled(int day, int interval, bool on)
{
    m_start[size_t(day)][size_t(interval)]->setEnabled(on);
    m_stop[size_t(day)][size_t(interval)]->setEnabled(on);
    changed();
}
