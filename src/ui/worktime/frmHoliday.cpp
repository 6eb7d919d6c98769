/*
 * Shows one year's holidays in a grid and edits them in a hidden panel. Every change goes to the
 * server through the base window's ask, and the answer comes back in onAnswer. Choosing a year, or
 * showing the window for the first time, runs yearChanged, which disables the grid and asks for
 * the list; the answer fills the grid from HolidayList(). The answer to add, edit and delete, and
 * to the percentage (which also uses edit_holiday), reads the list again, so the grid shows the
 * server's copy. m_listAgain merges list requests made while one is pending into a single repeat,
 * and m_editing keeps the grid and the list actions off while the panel is open.
 */
#include "ui/worktime/frmHoliday.h"

#include "app/DM.h"
#include "app/Helpers.h"
#include "link/ClientThread.h"
#include "link/requests/RequestTypes.h"
#include "model/Holiday.h"
#include "model/ReadRules.h"
#include "platform/Dialogs.h"
#include "platform/ResStrings.h"
#include "ui_frmHoliday.h"
#include "wire/Protocol.h"
#include "wire/Uids.h"

#include <QAction>
#include <QHeaderView>
#include <QKeyEvent>
#include <QKeySequence>
#include <QLocale>
#include <QRegularExpressionValidator>
#include <QSignalBlocker>
#include <QTimer>
#include <cmath>

namespace {

// The column indices of grdHoliday in order. ColId, ColChecked and ColWorkDate are hidden, but
// they hold what an edit reads back and sends.
enum Col { ColId, ColNo, ColDate, ColName, ColChecked, ColWorkDate };
// The year box holds this many years on each side of the current year, so seven years in all.
constexpr int kYearsAround = 3;
// The most consecutive days that one addition creates; the days box offers 1 to this.
constexpr int kMaxDays = 7;

QLocale interfaceLocale()
{
    // Any value other than 1 to 5 gives Bulgarian month names.
    switch (CurrentLanguage()) {
    case 1: return QLocale(QLocale::English, QLocale::UnitedKingdom);
    case 2: return QLocale(QLocale::Romanian);
    case 3: return QLocale(QLocale::Greek);
    case 4: return QLocale(QLocale::Macedonian);
    case 5: return QLocale(QLocale::German);
    default: return QLocale(QLocale::Bulgarian);
    }
}

// Day and month of a "dd.mm" cell; nothing when it is not one.
std::optional<std::pair<int, int>> dayMonthOf(const QString& text)
{
    // Needs exactly two dot-separated numbers: "05.03" gives (5, 3), while "5", "1.2.3" or "a.3"
    // give nothing. The values are not range-checked here.
    const QStringList parts = text.trimmed().split(QLatin1Char('.'));
    if (parts.size() != 2)
        return std::nullopt;
    bool okDay = false, okMonth = false;
    const int day = parts[0].toInt(&okDay);
    const int month = parts[1].toInt(&okMonth);
    if (!okDay || !okMonth)
        return std::nullopt;
    return std::pair{day, month};
}

QString normalisedDescription(const QString& text)
{
    // Trims and collapses runs of spaces, so "  New   Year " becomes "New Year" (8 characters). It
    // is used only to measure the description; the text sent keeps its spacing.
    QString s = text.trimmed();
    while (s.contains(QLatin1String("  ")))
        s.replace(QLatin1String("  "), QLatin1String(" "));
    return s;
}

QString percentText(double v)
{
    // 'g' with 10 significant digits drops trailing zeros: 50.0 shows as "50" and 12.5 as "12.5".
    return QString::number(v, 'g', 10);
}

} // namespace

TfrmHoliday::TfrmHoliday(QWidget* parent)
    : TWindowBase<QDialog>(parent, rightSettingsMenu), ui(std::make_unique<Ui::TfrmHoliday>())
{
    ui->setupUi(this);
    TheCaption = windowTitle();

    const int current = QDate::currentDate().year();
    {
        // Blocked so that filling the box and selecting the current year (index kYearsAround) does
        // not ask for a list before the window is shown; the change signal is connected only
        // afterwards.
        const QSignalBlocker block(ui->cbYear);
        for (int y = current - kYearsAround; y <= current + kYearsAround; ++y)
            ui->cbYear->addItem(QString::number(y), y);
        ui->cbYear->setCurrentIndex(kYearsAround);
    }
    connect(ui->cbYear, &QComboBox::currentIndexChanged, this, &TfrmHoliday::yearChanged);

    ui->grdHoliday->verticalHeader()->hide();
    for (int c : {int(ColId), int(ColChecked), int(ColWorkDate)})
        ui->grdHoliday->setColumnHidden(c, true);
    ui->grdHoliday->horizontalHeader()->setSectionResizeMode(ColNo, QHeaderView::ResizeToContents);
    ui->grdHoliday->setColumnWidth(ColDate, 80);
    ui->grdHoliday->horizontalHeader()->setStretchLastSection(false);
    ui->grdHoliday->horizontalHeader()->setSectionResizeMode(ColName, QHeaderView::Stretch);
    // A double-click edits the current row, exactly like F2.
    connect(ui->grdHoliday, &QTableWidget::cellDoubleClicked, this, [this] { acEditExecute(); });

    for (int d = 1; d <= kMaxDays; ++d)
        ui->cbDays->addItem(QString::number(d), d);
    for (int m = 1; m <= 12; ++m)
        ui->cbMonth->addItem(QString(), m);
    // At most two digits; whether the day exists in the chosen month and year is checked only on
    // confirm.
    ui->eDay->setValidator(new QRegularExpressionValidator(QRegularExpression(QStringLiteral("[0-9]{0,2}")), ui->eDay));
    ui->dtpWorkDate->setDate(QDate::currentDate());
    // Kept on the panel for what is sent, never shown.
    ui->dtpWorkDate->hide();
    ui->cbChecked->hide();
    ui->pnlEdit->hide();

    // The percentage: a number of at most four characters.
    ui->eHoliday->setValidator(
        new QRegularExpressionValidator(QRegularExpression(QStringLiteral("[0-9]*[.]?[0-9]*")), ui->eHoliday));
    connect(ui->eHoliday, &QLineEdit::editingFinished, this, [this] {
        // editingFinished also fires when focus leaves an unchanged box; isModified stops that
        // from sending, and sendPercentage clears the flag.
        if (ui->eHoliday->isModified())
            sendPercentage();
    });
    connect(ui->btnHoliday, &QToolButton::clicked, this, &TfrmHoliday::sendPercentage);

    // Makes a window-wide shortcut action that calls run. The buttons trigger these actions, and
    // showPanel disables them while editing.
    auto action = [this](const QKeySequence& key, void (TfrmHoliday::*run)()) {
        auto* a = new QAction(this);
        a->setShortcut(key);
        a->setShortcutContext(Qt::WindowShortcut);
        addAction(a);
        connect(a, &QAction::triggered, this, run);
        return a;
    };
    m_acAdd = action(QKeySequence(Qt::Key_Insert), &TfrmHoliday::acAddExecute);
    m_acEdit = action(QKeySequence(Qt::Key_F2), &TfrmHoliday::acEditExecute);
    m_acDelete = action(QKeySequence(Qt::Key_Delete), &TfrmHoliday::acDeleteExecute);
    connect(ui->btnAdd, &QPushButton::clicked, m_acAdd, &QAction::trigger);
    connect(ui->btnEdit, &QPushButton::clicked, m_acEdit, &QAction::trigger);
    connect(ui->btnDelete, &QPushButton::clicked, m_acDelete, &QAction::trigger);
    connect(ui->btnConfirm, &QPushButton::clicked, this, &TfrmHoliday::btnConfirmClick);
    connect(ui->btnCancel, &QPushButton::clicked, this, &TfrmHoliday::btnCancelClick);
    connect(ui->btnExit, &QPushButton::clicked, this, &TfrmHoliday::reject);

    retranslateTexts();
    if (DM)
        connect(DM, &TDM::languageChanged, this, [this] {
            // After the translator has set the designed caption again.
            QTimer::singleShot(0, this, [this] {
                retranslateTexts();
                updateCaption();
            });
        });
}

TfrmHoliday::~TfrmHoliday() = default;

void TfrmHoliday::retranslateTexts()
{
    // The month items were added with empty text; item m - 1 gets the name of month m in the
    // interface language.
    const QLocale locale = interfaceLocale();
    for (int m = 1; m <= 12; ++m)
        ui->cbMonth->setItemText(m - 1, locale.monthName(m, QLocale::LongFormat));
}

int TfrmHoliday::selectedYear() const
{
    // The year is the item's data, not its text.
    return ui->cbYear->currentData().toInt();
}

void TfrmHoliday::setSelectedYear(int year)
{
    // A year outside the box's seven years is ignored. A real index change fires yearChanged and
    // so a new list request.
    const int i = ui->cbYear->findData(year);
    if (i >= 0)
        ui->cbYear->setCurrentIndex(i);
}

void TfrmHoliday::updateCaption()
{
    // The caption as designed (translated), then the year.
    const QString suffix = QStringLiteral(" - ") + QString::number(selectedYear());
    // The title may already end in " - <year>" from an earlier call. Any suffix that matches a
    // year in the box is stripped before the current one is appended, so "Title - 2024" becomes
    // "Title - 2025" instead of growing.
    QString title = windowTitle();
    for (int y = 0; y < ui->cbYear->count(); ++y) {
        const QString s = QStringLiteral(" - ") + ui->cbYear->itemText(y);
        if (title.endsWith(s)) {
            title.chop(s.size());
            break;
        }
    }
    TheCaption = title;
    setWindowTitle(TheCaption + suffix);
}

void TfrmHoliday::showEvent(QShowEvent* e)
{
    TWindowBase<QDialog>::showEvent(e);
    // The first list is requested when the window first appears; later shows do not read it again.
    if (m_firstShow) {
        m_firstShow = false;
        yearChanged();
    }
}

void TfrmHoliday::yearChanged()
{
    updateCaption();
    // The grid stays disabled until the list's answer arrives.
    ui->grdHoliday->setEnabled(false);
    requestList();
}

void TfrmHoliday::requestList()
{
    // One request at a time: an identical one while the first is on its way
    // would be refused as a duplicate and never answered.
    if (waitingFor(QLatin1String(Uid::get_holiday_list))) {
        // The current request's answer will trigger one new request for the year chosen by then.
        m_listAgain = true;
        return;
    }
    const int year = selectedYear();
    ui->grdHoliday->setEnabled(false);
    // A null ClientThread makes the call report failure.
    ask(QLatin1String(Uid::get_holiday_list), [&] { return ClientThread && ClientThread->GetHolidayList(handle(), year); });
}

void TfrmHoliday::onAnswer(const QString& uid, int code)
{
    if (uid == QLatin1String(Uid::get_holiday_list)) {
        // This answer belongs to an outdated request. It is dropped without filling the grid, and
        // one new request is made.
        if (m_listAgain) {
            // The list changed (or another year was chosen) meanwhile.
            m_listAgain = false;
            requestList();
            return;
        }
        if (code == ResultCode::Ready)
            fillGrid();
        else
            showFailure(code);
        // The grid stays disabled while the edit panel is open; showPanel(false) does not enable
        // it while a list request is pending.
        ui->grdHoliday->setEnabled(!m_editing);
        if (!m_editing)
            ui->grdHoliday->setFocus();
        return;
    }
    // The percentage is sent under edit_holiday too, so storing it also reads the list again.
    if (uid == QLatin1String(Uid::add_holiday) || uid == QLatin1String(Uid::edit_holiday) ||
        uid == QLatin1String(Uid::delete_holiday)) {
        if (code != ResultCode::Ready)
            showFailure(code);
        // Read again in every case: the list shows what the server keeps.
        requestList();
    }
}

void TfrmHoliday::fillGrid()
{
    // The list left by the last get_holiday_list answer. setRowCount(0) first drops the old items.
    const auto& list = HolidayList();
    ui->grdHoliday->setRowCount(0);
    ui->grdHoliday->setRowCount(int(list.size()));
    auto item = [](const QString& text) {
        auto* it = new QTableWidgetItem(text);
        it->setFlags(Qt::ItemIsEnabled | Qt::ItemIsSelectable);
        return it;
    };
    for (int i = 0; i < int(list.size()); ++i) {
        const THoliday* h = list.at(i);
        ui->grdHoliday->setItem(i, ColId, item(QString::number(h->ID_Holiday())));
        // A 1-based running number, not the holiday's ID.
        auto* no = item(QString::number(i + 1));
        no->setTextAlignment(Qt::AlignRight | Qt::AlignVCenter);
        ui->grdHoliday->setItem(i, ColNo, no);
        // Day and month joined by a dot; dayMonthOf and acEditExecute parse this cell back.
        ui->grdHoliday->setItem(i, ColDate,
                                item(LZ10(int(h->DateDay())) + QLatin1Char('.') + LZ10(int(h->DateMonth()))));
        ui->grdHoliday->setItem(i, ColName, item(h->Description()));
        // Any IsChecked above zero is stored as "1".
        ui->grdHoliday->setItem(i, ColChecked, item(h->IsChecked() > 0 ? QStringLiteral("1") : QStringLiteral("0")));
        ui->grdHoliday->setItem(i, ColWorkDate, item(ReadRules::FormatDate(h->WorkDate())));
    }
    if (!list.isEmpty()) {
        // Every holiday carries the percentage; the last one's is shown.
        m_percentShown = percentText(list.last()->E_Holiday());
        ui->eHoliday->setText(m_percentShown);
        // An empty list leaves the percentage box as it was and sets no current cell.
        ui->grdHoliday->setCurrentCell(0, ColDate);
    }
}

int TfrmHoliday::currentRow() const
{
    const int r = ui->grdHoliday->currentRow();
    // No current row, or a stale one past the end, gives -1.
    return r >= 0 && r < ui->grdHoliday->rowCount() ? r : -1;
}

std::optional<qint64> TfrmHoliday::rowId(int row) const
{
    const QTableWidgetItem* it = ui->grdHoliday->item(row, ColId);
    bool ok = false;
    // A missing cell, a non-number or an ID of 0 or below gives nothing; for example "0" and "abc"
    // both fail.
    const qint64 id = it ? it->text().toLongLong(&ok) : 0;
    if (!ok || id <= 0)
        return std::nullopt;
    return id;
}

bool TfrmHoliday::rowIdOrWarn(int row, qint64& id) const
{
    const auto v = rowId(row);
    if (!v) {
        MessageBox::show(ResStr(Rs::CaptionError), ResStr(Rs::HolidayNoId), MessageBox::Kind::Error);
        return false;
    }
    id = *v;
    return true;
}

double TfrmHoliday::percentage() const
{
    bool ok = false;
    const double v = ui->eHoliday->text().trimmed().toDouble(&ok);
    // Rounds to two decimals: 7.126 becomes 712.6, rounds to 713, and gives 7.13. Text that is not
    // a finite number gives 0.
    return ok && std::isfinite(v) ? std::round(v * 100.0) / 100.0 : 0.0;
}

void TfrmHoliday::showPanel(bool on)
{
    m_editing = on;
    ui->pnlEdit->setVisible(on);
    // The grid stays off while a list request is pending; that request's answer enables it.
    ui->grdHoliday->setEnabled(!on && !waitingFor(QLatin1String(Uid::get_holiday_list)));
    ui->btnCancel->setEnabled(on);
    ui->btnExit->setEnabled(!on);
    ui->btnConfirm->setDefault(on);
    for (QAction* a : {m_acAdd, m_acEdit, m_acDelete})
        a->setEnabled(!on);
    for (QWidget* w : std::initializer_list<QWidget*>{ui->btnAdd, ui->btnEdit, ui->btnDelete, ui->eHoliday,
                                                      ui->btnHoliday})
        w->setEnabled(!on);
    if (!on) {
        // With the panel closed, no row is being corrected.
        m_editRow = -1;
        ui->grdHoliday->setFocus();
    }
}

void TfrmHoliday::acAddExecute()
{
    if (m_editing)
        return;
    // A new holiday starts on 01 January, covers one day and has today as its work date. The days
    // box shows only for additions.
    m_toEdit = false;
    m_editRow = -1;
    ui->eDay->setText(QStringLiteral("01"));
    ui->cbMonth->setCurrentIndex(0);
    ui->eDescription->clear();
    ui->cbDays->setCurrentIndex(0);
    ui->cbDays->show();
    ui->lDays->show();
    ui->dtpWorkDate->setDate(QDate::currentDate());
    showPanel(true);
    ui->eDay->setFocus();
    ui->eDay->selectAll();
}

void TfrmHoliday::acEditExecute()
{
    const int row = currentRow();
    // Needs a current row and no edit in progress.
    if (m_editing || row < 0)
        return;
    qint64 id = 0;
    if (!rowIdOrWarn(row, id))
        return;
    m_toEdit = true;
    m_editRow = row;
    const QString date = ui->grdHoliday->item(row, ColDate)->text();
    ui->eDay->setText(date.section(QLatin1Char('.'), 0, 0));
    // The date cell is split at the dot: "24.12" puts "24" in the day box and selects December. An
    // unreadable month falls back to January.
    const int month = date.section(QLatin1Char('.'), 1, 1).toInt();
    ui->cbMonth->setCurrentIndex(month >= 1 && month <= 12 ? month - 1 : 0);
    ui->eDescription->setText(ui->grdHoliday->item(row, ColName)->text());
    // The holiday keeps the work date it has.
    const auto work = StrToDate(ui->grdHoliday->item(row, ColWorkDate)->text());
    ui->dtpWorkDate->setDate(work && work->isValid() ? *work : QDate::currentDate());
    // A correction changes exactly one holiday, so the day count is hidden and forced to 1 on
    // confirm.
    ui->cbDays->hide();
    ui->lDays->hide();
    showPanel(true);
    ui->eDay->setFocus();
    ui->eDay->selectAll();
}

void TfrmHoliday::acDeleteExecute()
{
    const int row = currentRow();
    if (m_editing || row < 0)
        return;
    qint64 id = 0;
    if (!rowIdOrWarn(row, id))
        return;
    // Nothing is sent unless the operator confirms.
    if (!MessageBox::show(ResStr(Rs::CaptionConfirm), ResStr(Rs::HolidayDeleteAsk), MessageBox::Kind::Question))
        return;
    // The row goes when the list is read again after the server's answer.
    if (ask(QLatin1String(Uid::delete_holiday),
            [&] { return ClientThread && ClientThread->DeleteHoliday(id, handle()); }))
        ui->grdHoliday->setEnabled(false);
}

void TfrmHoliday::btnConfirmClick()
{
    if (!m_editing)
        return;
    const int year = selectedYear();
    bool dayOk = false;
    const int day = ui->eDay->text().trimmed().toInt(&dayOk);
    const int month = ui->cbMonth->currentIndex() + 1;
    // Day 0 makes QDate invalid, so an unreadable day fails the same test as 31 April or 29
    // February in a non-leap year.
    const QDate first(year, month, dayOk ? day : 0);
    if (!dayOk || !first.isValid()) {
        MessageBox::show(ResStr(Rs::CaptionError), ResStr(Rs::HolidayInvalidDate), MessageBox::Kind::Error);
        ui->eDay->setFocus();
        ui->eDay->selectAll();
        return;
    }
    // An addition covers consecutive dates from the first. Dates past the month's end run on:
    // 31.12 with 3 days gives 31.12, then 1.1 and 2.1 of the following year.
    const int days = m_toEdit ? 1 : qBound(1, ui->cbDays->currentData().toInt(), kMaxDays);

    // No other holiday of the year may have one of the dates.
    for (int r = 0; r < ui->grdHoliday->rowCount(); ++r) {
        // The row being corrected is skipped, so a holiday may keep its own date. A clash only
        // returns focus to the day box, without a message.
        if (m_toEdit && r == m_editRow)
            continue;
        const auto dm = dayMonthOf(ui->grdHoliday->item(r, ColDate)->text());
        if (!dm)
            continue;
        // Grid dates are placed in the selected year for the comparison; an unparsable cell was
        // skipped above.
        const QDate taken(year, dm->second, dm->first);
        for (int k = 0; k < days; ++k) {
            if (first.addDays(k) == taken) {
                ui->eDay->setFocus();
                ui->eDay->selectAll();
                return;
            }
        }
    }
    // At least three characters are needed after trimming and collapsing spaces.
    if (normalisedDescription(ui->eDescription->text()).size() <= 2) {
        ui->eDescription->setFocus();
        return;
    }

    // h carries the fields common to every request; the ID, day, month and year are set per
    // request below.
    TReqHoliday h;
    h.WorkDate = QDateTime(ui->dtpWorkDate->date(), QTime(0, 0));
    // The current percentage travels with each holiday.
    h.E_Holiday = percentage();
    h.IsChecked = ui->cbChecked->isChecked() ? 1 : 0;
    h.Description = ui->eDescription->text(); // as typed
    if (m_toEdit) {
        qint64 id = 0;
        // The row's ID is checked again, so a row without a numeric ID is never sent as a change.
        if (!rowIdOrWarn(m_editRow, id))
            return;
        h.ID_Holiday = quint32(id);
        h.DateDay = quint32(day);
        h.DateMonth = quint32(month);
        h.DateYear = quint32(year);
        ask(QLatin1String(Uid::edit_holiday), [&] { return ClientThread && ClientThread->EditHoliday(h, handle()); });
    } else {
        for (int k = 0; k < days; ++k) {
            const QDate d = first.addDays(k);
            // ID 0 marks a new holiday.
            h.ID_Holiday = 0;
            h.DateDay = quint32(d.day());
            h.DateMonth = quint32(d.month());
            h.DateYear = quint32(d.year());
            ask(QLatin1String(Uid::add_holiday), [&] { return ClientThread && ClientThread->AddHoliday(h, handle()); });
        }
    }
    // The panel closes without waiting for answers; the list's answer enables the grid again.
    showPanel(false);
    ui->grdHoliday->setEnabled(false);
}

void TfrmHoliday::btnCancelClick()
{
    if (!m_editing)
        return;
    // Cancelling needs confirmation. The panel's contents are overwritten the next time it opens.
    if (MessageBox::show(ResStr(Rs::CaptionConfirm), ResStr(Rs::HolidayCancelAsk), MessageBox::Kind::Question))
        showPanel(false);
}

void TfrmHoliday::sendPercentage()
{
    const QString text = ui->eHoliday->text().trimmed();
    bool ok = false;
    // Only whether the text parses is checked here; empty text or "." restores the last value
    // shown.
    text.toDouble(&ok);
    if (!ok) {
        // Nothing to store: the box shows the stored value again.
        ui->eHoliday->setText(m_percentShown);
        return;
    }
    // Cleared so that the editingFinished following a button press does not send the value twice.
    ui->eHoliday->setModified(false);
    const double value = percentage();
    // The value sent is rounded to two decimals by percentage().
    ask(QLatin1String(Uid::edit_holiday), [&] { return ClientThread && ClientThread->SetEHoliday(value, handle()); });
}

void TfrmHoliday::keyPressEvent(QKeyEvent* e)
{
    // Escape while a holiday is being edited cancels the edit (after asking);
    // otherwise it closes the window.
    if (e->key() == Qt::Key_Escape && e->modifiers() == Qt::NoModifier && m_editing) {
        btnCancelClick();
        return;
    }
    // Every other key, including Escape outside editing, gets the base window's handling.
    TWindowBase<QDialog>::keyPressEvent(e);
}
