/*
 * Report window giving per-day counts of a controller's four inputs over a period, with a divisor
 * spin box and a quick-choice box that rewrites the period. Picking a quick choice runs
 * QuickPeriod and sets both dates. sendQuery passes controller, divisor and dates to the client
 * thread. showResult maps InputCountList into rows of controller description, date and four
 * counts, dropping unknown controllers. reportDefinition reuses the grid's captions for the
 * printed input columns.
 */
#include "ui/reports/frmInputCount.h"

#include "app/Settings.h"
#include "link/ClientThread.h"
#include "model/Controller.h"
#include "model/InputCount.h"
#include "ui/reports/ReportFamily7.h"
#include "wire/Uids.h"
#include "ui_frmInputCount.h"

#include <QHeaderView>

// CurrentMonth and any choice not listed fall through to ReportFamily7::monthToDate.
std::pair<QDate, QDate> TfrmInputCount::QuickPeriod(int choice, const QDate& today)
{
    switch (choice) {
    case PreviousMonth: {
        // For example, 10 March 2024 gives 1 February 2024. daysInMonth is 29, so the end is 1
        // February plus 28 days, which is 29 February.
        const QDate first = QDate(today.year(), today.month(), 1).addMonths(-1);
        return {first, first.addDays(first.daysInMonth() - 1)};
    }
    case Today:
        return {today, today};
    default:
        return ReportFamily7::monthToDate(today);
    }
}

TfrmInputCount::TfrmInputCount(QWidget* parent)
    : TReportWindow(parent, 0, Setting::Window::InputCountReport, Uid::getinputcount, QStringLiteral("InputCount")),
      ui(std::make_unique<Ui::TfrmInputCount>())
{
    ui->setupUi(this);
    setupPeriodEdit(ui->dtpFrom);
    setupPeriodEdit(ui->dtpTo);
    ReportFamily7::fillControllerBox(ui->cbController);
    // Columns 2 to 5 hold the four counts, right-aligned. retranslateTexts leaves alignment
    // untouched.
    model()->setAlignment(2, Qt::AlignRight);
    model()->setAlignment(3, Qt::AlignRight);
    model()->setAlignment(4, Qt::AlignRight);
    model()->setAlignment(5, Qt::AlignRight);
    initReport(ui->Grid, ui->btnQuery, ui->btnPreview,
               {ui->cbController, ui->seDivide, ui->dtpFrom, ui->dtpTo, ui->cbQuickChoice});
    // The current month is applied before the connect. activated fires only on user picks, so this
    // and later programmatic index changes do not rerun it.
    applyQuickChoice(CurrentMonth);
    connect(ui->cbQuickChoice, &QComboBox::activated, this, &TfrmInputCount::applyQuickChoice);
}

TfrmInputCount::~TfrmInputCount() = default;

void TfrmInputCount::retranslateTexts()
{
    // The choice is saved before clearing. qMax turns the -1 of a still empty box into 0, which is
    // CurrentMonth.
    const int quick = qMax(0, ui->cbQuickChoice->currentIndex());
    {
        // Change signals are blocked while the items are rebuilt and the saved index is restored.
        QSignalBlocker block(ui->cbQuickChoice);
        ui->cbQuickChoice->clear();
        ui->cbQuickChoice->addItems({ResStr(Rs::InputCountCurrentMonth), ResStr(Rs::InputCountPreviousMonth),
                                     ResStr(Rs::InputCountToday)});
        ui->cbQuickChoice->setCurrentIndex(quick);
    }
    if (ui->cbController->count() > 0)
        ui->cbController->setItemText(0, ResStr(Rs::FamAllControllers));
    QStringList headers{ResStr(Rs::FamColController), ResStr(Rs::FamColDate)};
    // One template yields the four input headers through arg(1) to arg(4).
    for (int n = 1; n <= 4; ++n)
        headers << ResStr(Rs::InputCountColInput).arg(n);
    model()->setHeaders(headers);
    ui->Grid->setColumnWidth(0, 180);
    ui->Grid->setColumnWidth(1, 90);
    for (int c = 2; c < 6; ++c)
        ui->Grid->setColumnWidth(c, 65);
}

void TfrmInputCount::applyQuickChoice(int choice)
{
    const auto [from, to] = QuickPeriod(choice, QDate::currentDate());
    ui->dtpFrom->setDate(from);
    ui->dtpTo->setDate(to);
}

bool TfrmInputCount::sendQuery()
{
    const qint64 controller = ui->cbController->currentData().toLongLong();
    return ClientThread->GetInputCount(handle(), controller, ui->seDivide->value(), ui->dtpFrom->date(),
                                       ui->dtpTo->date());
}

void TfrmInputCount::showResult()
{
    std::vector<TReportTableModel::Row> rows;
    rows.reserve(size_t(InputCountList().size()));
    for (const auto& r : InputCountList()) {
        // Counts of a controller this client does not know are left out.
        const TController* c = ReportFamily7::controllerById(r->ID_Controller());
        if (!c)
            continue;
        TReportTableModel::Row row;
        row.cells = {c->Description(), r->sDate()};
        // The date text is parsed as dd.MM.yyyy so the value can be a QDate. If parsing fails, the
        // raw text is kept as the value.
        const QDate day = QDate::fromString(r->sDate(), QStringLiteral("dd.MM.yyyy"));
        row.values = {c->Description(), day.isValid() ? QVariant(day) : QVariant(r->sDate())};
        for (int n = 1; n <= 4; ++n) {
            row.cells << QString::number(r->D(n));
            // D(1) to D(4) fill columns 2 to 5, as text and as qint64 values.
            row.values << qint64(r->D(n));
        }
        rows.push_back(std::move(row));
    }
    model()->setRows(std::move(rows));
}

Report::Definition TfrmInputCount::reportDefinition() const
{
    Report::Definition def;
    def.model = model();
    def.title = ResStr(Rs::InputCountTitle);
    def.periodLines = {ReportFamily7::periodWithController(ui->dtpFrom->date(), ui->dtpTo->date(),
                                                           ui->cbController->currentText())};
    def.orientation = Report::Orientation::Portrait;
    // headers().value returns an empty string for a missing header, so the layout builds even
    // before captions are set.
    def.columns = {
        {ResStr(Rs::FamColNo), 40, Qt::AlignRight, Report::RowNumber},
        {model()->headers().value(0), 220, Qt::AlignLeft, 0},
        {model()->headers().value(1), 90, Qt::AlignLeft, 1},
    };
    // The input columns are headed with the grid's captions.
    for (int c = 2; c < 6; ++c)
        def.columns.append(Report::Column(model()->headers().value(c), 80, Qt::AlignRight, c));
    return def;
}
