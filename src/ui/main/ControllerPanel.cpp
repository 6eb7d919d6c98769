/*
 * Wires up the controller area of the main window: the KC grid and its TControllerGridModel, a
 * door-activity chart that follows the grid selection, temperature and digital-input frames in two
 * dock panels, and a repeating notice sound. Store signals reload the grid unless an event applier
 * is in the middle of a single-controller change (m_patching); in that case onControllerChanged
 * patches the row instead. Temperature readings create or update entries in
 * TemperatureControllerList, with one frame per controller, and frames flagged fKillMe are freed
 * later, outside the call that flagged them. Digital-input lists and changes are mirrored into one
 * frame per controller ID, which is created, updated or freed to match.
 */
#include "ui/main/ControllerPanel.h"
#include "platform/ResStrings.h"

#include "app/DM.h"
#include "app/Globals.h"
#include "link/ClientThread.h"
#include "model/Controller.h"
#include "model/ControllerDigitalInputs.h"
#include "model/EventApplier.h"
#include "model/Store.h"
#include "model/TemperatureController.h"
#include "platform/Clock.h"
#include "platform/ResultNotice.h"
#include "platform/Shell.h"
#include "ui/main/ControllerGridModel.h"
#include "ui/main/DoorActivityChart.h"
#include "ui/main/frameControllerDigitalInputs.h"
#include "ui/main/frameInputNotice.h"
#include "ui/main/frameTemperatureMonitoring.h"
#include "ui/main/frmUserPicture.h"
#include "ui_frmMain.h"

#include <QDir>
#include <QHeaderView>
#include <QItemSelectionModel>
#include <QLoggingCategory>
#include <QMainWindow>
#include <QTimer>
#include <tuple>

Q_LOGGING_CATEGORY(lcControllers, "quorvel.ui.controllers")

namespace {
// Dock widths in pixels, used as the minimums and as the width each panel gets when it is shown.
constexpr int kTemperatureWidth = 307;
constexpr int kInputsWidth = 330;
// The notice sound repeats at this pace while an input notice counts down.
constexpr int kBeepMs = 1500;

QString eventsFileName()
{
    // Without DM, the file is placed in the current directory.
    return DM ? DM->EventsFileName() : QDir::current().filePath(QStringLiteral("Quorvel.events"));
}
} // namespace

TControllerPanel::TControllerPanel(Ui::TfrmMain* ui, QMainWindow* window, std::function<void(const QString&, int)> log)
    : QObject(window), m_ui(ui), m_window(window), m_log(std::move(log))
{
    m_grid = new TControllerGridModel(eventsFileName(), this);
    QTableView* kc = m_ui->KC;
    kc->setModel(m_grid);
    kc->verticalHeader()->setVisible(false);
    kc->horizontalHeader()->setStretchLastSection(true);
    kc->horizontalHeader()->setSectionResizeMode(QHeaderView::Interactive);
    kc->setColumnWidth(TControllerGridModel::colNo, 36);
    kc->setColumnWidth(TControllerGridModel::colPort, 60);
    kc->setColumnWidth(TControllerGridModel::colOnline, 110);
    // Row height follows the font, with 6 pixels of padding.
    kc->verticalHeader()->setDefaultSectionSize(kc->fontMetrics().height() + 6);
    // File problems go to the log at level 3, and the grid keeps working.
    connect(m_grid, &TControllerGridModel::eventsFileProblem, this, [this](const QString& m) { this->log(m, 3); });

    TStore& store = Store();
    connect(&store, &TStore::controllersChanged, this, [this] {
        // A pushed change of one controller patches its row instead.
        if (!m_patching)
            m_grid->load();
    });
    connect(&store, &TStore::controllerStateChanged, this, &TControllerPanel::UpdateControllerOnline);

    m_chart = new TDoorActivityChart(m_ui->pDoorActivity);
    m_chart->setObjectName(QStringLiteral("DoorActivityChart"));
    m_ui->layDoorActivity->addWidget(m_chart);
    m_ui->splControllers->setStretchFactor(0, 3);
    m_ui->splControllers->setStretchFactor(1, 2);
    connect(kc->selectionModel(), &QItemSelectionModel::selectionChanged, this, &TControllerPanel::followSelection);
    // A model reset clears the selection, so the chart is refreshed after load as well.
    connect(m_grid, &QAbstractItemModel::modelReset, this, &TControllerPanel::followSelection);

    m_ui->sbTemperature->setMinimumWidth(kTemperatureWidth);
    m_ui->sbDigitalInputs->setMinimumWidth(kInputsWidth);
    m_ui->sbTemperature->hide();
    m_ui->sbDigitalInputs->hide();

    m_beep.setInterval(kBeepMs);
    // Each tick replays the sound; startNoticeSound plays the first one at once.
    connect(&m_beep, &QTimer::timeout, this, [] { Shell::instance().playSound(QStringLiteral("MAILBEEP")); });

    // Readings of an earlier session mean nothing to this one.
    TemperatureControllerList().clear();
}

TControllerPanel::~TControllerPanel()
{
    for (auto* f : m_temperatureFrames)
        f->tmrRefresh.stop();
    TemperatureControllerList().clear();
}

void TControllerPanel::log(const QString& text, int level) const
{
    if (m_log)
        m_log(text, level);
}

void TControllerPanel::connectApplier(TEventApplier* applier)
{
    // While m_patching is set, controllersChanged does not reload the grid.
    connect(applier, &TEventApplier::controllerChanging, this, [this] { m_patching = true; });
    // A change that failed half-way leaves no patch pending.
    connect(applier, &TEventApplier::stepFinished, this, [this] { m_patching = false; });
    connect(applier, &TEventApplier::controllerChanged, this, &TControllerPanel::onControllerChanged);
    connect(applier, &TEventApplier::temperatureRead, this, &TControllerPanel::onTemperatureRead);
    connect(applier, &TEventApplier::digitalInputsChanged, this, &TControllerPanel::onDigitalInputsChanged);
}

// --- Grid ------------------------------------------------------------------------------

bool TControllerPanel::selectedController(quint32& id) const
{
    // With no selection model or nothing selected there is no controller; otherwise only the first
    // selected row counts.
    const QModelIndexList rows = m_ui->KC->selectionModel() ? m_ui->KC->selectionModel()->selectedRows()
                                                            : QModelIndexList();
    if (rows.isEmpty())
        return false;
    id = m_grid->idAt(rows.first().row());
    return true;
}

bool TControllerPanel::selectController(quint32 id)
{
    const int row = m_grid->rowOf(id);
    if (row < 0)
        return false;
    m_ui->KC->selectRow(row);
    return true;
}

QList<quint32> TControllerPanel::controllerIdsInGridOrder() const
{
    QList<quint32> ids;
    for (int r = 0; r < m_grid->rowCount(); ++r)
        ids << m_grid->idAt(r);
    return ids;
}

bool TControllerPanel::UpdateControllerOnline(quint32 id, quint8 value)
{
    return m_grid->UpdateControllerOnline(id, value);
}

bool TControllerPanel::IsEventVisible(const QString& address) const
{
    return m_grid->isEventVisible(address);
}

TControllerGridModel* TControllerPanel::gridModel() const
{
    return m_grid;
}

void TControllerPanel::onControllerChanged(TQueueAction action, const TController& c)
{
    // The flag is cleared before patching, so a later store signal reloads the grid again.
    m_patching = false;
    m_grid->applyChange(action, c);
    if (action == qaEdit) {
        if (auto* f = temperatureFrame(c.ID()))
            f->refresh();
    } else if (action == qaDelete) {
        for (qsizetype i = 0; i < TemperatureControllerList().size(); ++i)
            if (TemperatureControllerList().at(i)->ID_Controller() == c.ID())
                TemperatureControllerList().removeAt(i--);
        for (auto* f : m_temperatureFrames)
            f->refresh();
        // Frames flagged for removal are freed now.
        freeKilledTemperatureFrames();
        if (auto* f = inputFrame(qint32(c.ID())))
            freeInputFrame(f);
    }
    // Unless the action is qaError, the input list is requested again 100 ms later, but only while
    // the inputs panel is open.
    if (action != qaError && m_ui->sbDigitalInputs->isVisible())
        QTimer::singleShot(100, this, &TControllerPanel::requestInputList);
}

void TControllerPanel::followSelection()
{
    quint32 id = 0;
    QString description;
    if (selectedController(id)) {
        const qsizetype at = FindControllerIndex(id);
        // An ID missing from ControllerList shows its number as the description.
        description = at >= 0 ? ControllerList().at(at)->Description() : QString::number(id);
    } else {
        // Without a selection, the chart gets ID 0 and an empty description.
        id = 0;
    }
    m_chart->showController(id, description);
}

void TControllerPanel::cardRead(quint32 controllerId)
{
    m_chart->cardRead(controllerId);
}

TDoorActivityChart* TControllerPanel::activityChart() const
{
    return m_chart;
}

// --- Temperatures ------------------------------------------------------------------------

void TControllerPanel::showTemperaturePanel()
{
    m_ui->sbTemperature->show();
    m_ui->sbTemperature->raise();
    m_window->resizeDocks({m_ui->sbTemperature}, {kTemperatureWidth}, Qt::Horizontal);
    shareDockHeight();
}

// Both panels open: each gets half of the height.
void TControllerPanel::shareDockHeight()
{
    if (!m_ui->sbTemperature->isVisible() || !m_ui->sbDigitalInputs->isVisible())
        return;
    // Each panel gets half the central widget's height, but at least 200 pixels; for example, 700
    // gives 350 each and 300 gives 200 each.
    const int h = qMax(200, m_window->centralWidget()->height() / 2);
    m_window->resizeDocks({m_ui->sbTemperature, m_ui->sbDigitalInputs}, {h, h}, Qt::Vertical);
}

TframeTemperatureMonitoring* TControllerPanel::temperatureFrame(quint32 id) const
{
    for (auto* f : m_temperatureFrames)
        if (f->fID_Controller == id && !f->fKillMe)
            return f;
    return nullptr;
}

const QList<TframeTemperatureMonitoring*>& TControllerPanel::temperatureFrames() const
{
    return m_temperatureFrames;
}

void TControllerPanel::freeKilledTemperatureFrames()
{
    for (qsizetype i = 0; i < m_temperatureFrames.size(); ++i) {
        TframeTemperatureMonitoring* f = m_temperatureFrames.at(i);
        if (!f->fKillMe)
            continue;
        f->tmrRefresh.stop();
        // removeAt(i--) keeps the loop on the element that moved into slot i.
        m_temperatureFrames.removeAt(i--);
        f->hide();
        f->deleteLater();
    }
}

void TControllerPanel::onTemperatureRead(const TController& c)
{
    freeKilledTemperatureFrames();
    const bool t1 = c.Temperature_Input_Attached(1);
    const bool t2 = c.Temperature_Input_Attached(2);
    // A controller with neither temperature input attached leaves the list and the frames as they
    // are.
    if (!t1 && !t2)
        return;
    UpdateControllerOnline(c.ID(), c.Online());
    TTemperatureController* entry = nullptr;
    // If the list holds more than one entry for the ID, the last one is updated.
    for (const auto& e : TemperatureControllerList())
        if (e->ID_Controller() == c.ID())
            entry = e.get();
    const auto reading = [&](int n) {
        return std::tuple(c.Temperature_Input_Attached(n), c.Temperature_Input_Temperature(n),
                          c.Temperature_Input_OK(n), c.Temperature_Input_RelayOpened(n));
    };
    const auto [a1, v1, ok1, r1] = reading(1);
    const auto [a2, v2, ok2, r2] = reading(2);
    if (entry)
        entry->Update(a1, v1, ok1, r1, a2, v2, ok2, r2);
    else
        TemperatureControllerList().append(
            std::make_unique<TTemperatureController>(c.ID(), a1, v1, ok1, r1, a2, v2, ok2, r2));
    // A live frame is just refreshed; otherwise a new frame goes at the top of the panel and the
    // front of m_temperatureFrames.
    if (TframeTemperatureMonitoring* f = temperatureFrame(c.ID())) {
        f->refresh();
        return;
    }
    auto* f = new TframeTemperatureMonitoring(m_ui->pTemperatureFrames);
    // The tick count makes the names of frames created for the same controller differ.
    f->setObjectName(QStringLiteral("fr%1_%2").arg(c.ID()).arg(Clock::tickCount()));
    connect(f, &TframeTemperatureMonitoring::killRequested, this, [this] {
        // Freed once the refresh that asked for it has returned.
        QTimer::singleShot(0, this, &TControllerPanel::freeKilledTemperatureFrames);
    });
    m_ui->layTemperatureFrames->insertWidget(0, f);
    m_temperatureFrames.prepend(f);
    f->setController(c.ID());
}

// --- Digital inputs -------------------------------------------------------------------------

void TControllerPanel::showDigitalInputPanel()
{
    // Showing an open panel again neither resizes it nor requests the list again.
    if (m_ui->sbDigitalInputs->isVisible())
        return;
    m_ui->sbDigitalInputs->show();
    m_ui->sbDigitalInputs->raise();
    m_window->resizeDocks({m_ui->sbDigitalInputs}, {kInputsWidth}, Qt::Horizontal);
    shareDockHeight();
    requestInputList();
}

void TControllerPanel::requestInputList()
{
    if (!ClientThread)
        return;
    // The main window receives the answer when it is a TResultReceiver; otherwise handle 0 is
    // sent.
    const auto* receiver = dynamic_cast<const TResultReceiver*>(m_window);
    ClientThread->GetDigitalInputList(receiver ? receiver->handle() : 0);
}

TframeControllerDigitalInputs* TControllerPanel::inputFrame(qint32 id) const
{
    for (auto* f : m_inputFrames)
        if (f->controllerId() == id)
            return f;
    return nullptr;
}

const QList<TframeControllerDigitalInputs*>& TControllerPanel::inputFrames() const
{
    return m_inputFrames;
}

TframeControllerDigitalInputs* TControllerPanel::newInputFrame(const TControllerDigitalInputs& d, bool atTop)
{
    auto* f = new TframeControllerDigitalInputs(m_ui->pDigitalInputFrames);
    f->setObjectName(QStringLiteral("frCDI%1").arg(d.ID));
    f->setInputs(d);
    QVBoxLayout* lay = m_ui->layDigitalInputFrames;
    // Below the lowest frame: before the closing spacer.
    lay->insertWidget(atTop ? 0 : lay->count() - 1, f);
    if (atTop)
        m_inputFrames.prepend(f);
    else
        m_inputFrames.append(f);
    return f;
}

void TControllerPanel::freeInputFrame(TframeControllerDigitalInputs* f)
{
    m_inputFrames.removeOne(f);
    f->hide();
    f->deleteLater();
}

void TControllerPanel::onDigitalInputList()
{
    if (!m_ui->sbDigitalInputs->isVisible())
        return;
    QWidget* area = m_ui->pDigitalInputFrames;
    // Repaints are held off while frames are added and removed.
    area->setUpdatesEnabled(false);
    // Mark and sweep: every frame starts marked, each controller in DigitalInputList clears its
    // frame's mark or gets a new frame at the bottom, and frames still marked afterwards are
    // freed.
    for (auto* f : m_inputFrames)
        f->FIsDeleting = true;
    for (const auto& d : DigitalInputList()) {
        if (TframeControllerDigitalInputs* f = inputFrame(d->ID)) {
            f->setInputs(*d);
            f->FIsDeleting = false;
        } else {
            newInputFrame(*d, false);
        }
    }
    // Iterates over a copy, because freeInputFrame removes from m_inputFrames.
    const auto frames = m_inputFrames;
    for (auto* f : frames)
        if (f->FIsDeleting)
            freeInputFrame(f);
    area->setUpdatesEnabled(true);
}

void TControllerPanel::onDigitalInputsChanged(const TControllerDigitalInputs& d)
{
    // The notice is shown even when the inputs panel is closed.
    if (Options().ShowInputNotification)
        showInputNotice(d);
    if (!m_ui->sbDigitalInputs->isVisible())
        return;
    if (TframeControllerDigitalInputs* f = inputFrame(d.ID))
        f->setInputs(d);
    else
        newInputFrame(d, true);
}

// --- Input notice -----------------------------------------------------------------------------

void TControllerPanel::showInputNotice(const TControllerDigitalInputs& d)
{
    // Only positive events raise a notice, and only when noticeWindow is set.
    if (!d.IsPositiveEvent() || !noticeWindow)
        return;
    try {
        TfrmUserPicture* w = noticeWindow();
        if (!w)
            return;
        // Closing the notice window stops the sound; UniqueConnection keeps repeated notices from
        // stacking connections.
        connect(w, &QObject::destroyed, this, &TControllerPanel::stopNoticeSound, Qt::UniqueConnection);
        startNoticeSound();
        TframeInputNotice* frame = nullptr;
        // A controller already on show reuses its frame; if several frames match, the last one is
        // used.
        for (TframeUsersPIC* f : w->frames())
            if (f->fNotification == nDigitalInput && f->fControllerID == quint32(d.ID))
                frame = qobject_cast<TframeInputNotice*>(f);
        const bool isNew = frame == nullptr;
        if (isNew) {
            frame = new TframeInputNotice;
            frame->setController(d);
            connect(frame, &TframeUsersPIC::closeRequested, this, &TControllerPanel::stopNoticeSound);
        }
        // A negative interval counts as 0, and each new event restarts the countdown from the full
        // interval.
        const qint32 interval = qMax(0, Options().InputNotificationInterval);
        frame->fCounter = quint32(interval);
        frame->showChanges(d);
        if (isNew)
            w->addFrame(frame, false);
        if (interval > 0)
            frame->tmrCloseTimer();
        else
            frame->tmrClose.stop(); // stays until the window is closed
        w->present();
    } catch (const std::exception& e) {
        qCWarning(lcControllers) << "input notice not shown:" << e.what();
    }
}

void TControllerPanel::startNoticeSound()
{
    Shell::instance().playSound(QStringLiteral("MAILBEEP"));
    // The first beep plays at once, then one every kBeepMs until stopNoticeSound.
    m_beep.start();
}

void TControllerPanel::stopNoticeSound()
{
    m_beep.stop();
}

bool TControllerPanel::noticeSoundPlaying() const
{
    return m_beep.isActive();
}

// --- Texts -------------------------------------------------------------------------------------

void TControllerPanel::retranslate()
{
    m_grid->retranslate();
    for (auto* f : m_inputFrames)
        f->retranslate();
    // Temperature frames redraw their texts through refresh.
    for (auto* f : m_temperatureFrames)
        f->refresh();
    m_chart->retranslate();
}
