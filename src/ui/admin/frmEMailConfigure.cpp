/*
 * Edits one scheduled e-mail report: the SMTP account, the start date and time, how it repeats,
 * the reporting period, the attached reports, the departments covered, the recipients and the
 * report language. The constructor asks for the department stream. Its answer builds the tree and,
 * for an existing schedule, asks for that schedule's settings, which fillSettings copies into the
 * widgets while m_filling keeps the edits from counting as changes. Any change enables Save. The
 * save goes out under Uid::dummyexecsql, and its answer enables testing, adopts the new ID of an
 * added schedule and calls fOnSave.
 */
#include "ui/admin/frmEMailConfigure.h"

#include "app/DM.h"
#include "i18n/OtherVendor.h"
#include "i18n/Qlxranslator.h"
#include "link/ClientThread.h"
#include "model/Department.h"
#include "model/DepartmentTree.h"
#include "model/EmailSettings.h"
#include "model/Holders.h"
#include "platform/DateTimeText.h"
#include "platform/Dialogs.h"
#include "platform/ResStrings.h"
#include "ui/admin/frmSelectDays.h"
#include "ui_frmEMailConfigure.h"
#include "wire/Protocol.h"
#include "wire/Uids.h"

#include <QListWidgetItem>
#include <QTreeWidgetItem>
#include <QTreeWidgetItemIterator>

namespace {

// The tag of the settings an edit loads (the editor's own); 0 for the account
// a new schedule starts from.
constexpr quint32 kEditTag = 64;
constexpr int kGreek = 3;

// The index in this list is the period combo's row and the period_num that is saved.
const std::array<quint32, 6> kPeriods = {Rs::EMailPeriod0, Rs::EMailPeriod1, Rs::EMailPeriod2,
                                         Rs::EMailPeriod3, Rs::EMailPeriod4, Rs::EMailPeriod5};
// Entry i is row i of the attachment list and bit i of report_num.
const std::array<quint32, 7> kReports = {Rs::EMailReport0, Rs::EMailReport1, Rs::EMailReport2, Rs::EMailReport3,
                                         Rs::EMailReport4, Rs::EMailReport5, Rs::EMailReport6};

} // namespace

TfrmEMailConfigure::TfrmEMailConfigure(QWidget* parent, qint64 id)
    : TWindowBase<QDialog>(parent, rightEmailSchedule), ID_Edit(id), ui(std::make_unique<Ui::TfrmEMailConfigure>())
{
    ui->setupUi(this);
    setObjectName(QStringLiteral("frmEMailConfigure"));
    setProperty("Tag", 64);
    ui->pcMain->setTabVisible(ui->pcMain->indexOf(ui->tsEvents), false);
    // Items start empty; retranslateTexts gives them their texts now and on each language change.
    for (size_t i = 0; i < kPeriods.size(); ++i)
        ui->cbReportPeriod->addItem(QString());
    for (size_t i = 0; i < kReports.size(); ++i) {
        auto* item = new QListWidgetItem(ui->clbAttachment);
        item->setFlags(Qt::ItemIsEnabled | Qt::ItemIsSelectable | Qt::ItemIsUserCheckable);
        item->setCheckState(Qt::Unchecked);
    }
    ui->cbReportPeriod->setCurrentIndex(0);
    ui->MDE1->setDateTime(QDateTime::currentDateTime());
    ui->TDE1->setTime(QTime::currentTime());
    // Languages are filled, and every widget gets its first value, before any change signal is
    // connected, so setting them up never enables Save.
    fillLanguages();
    retranslateTexts();

    for (QLineEdit* e : {ui->eSMTPAddress, ui->eSMTPSender, ui->eUser, ui->ePass, ui->eRecepient, ui->eSubject})
        connect(e, &QLineEdit::textChanged, this, &TfrmEMailConfigure::changed);
    connect(ui->seSMTPPort, &QSpinBox::valueChanged, this, &TfrmEMailConfigure::changed);
    connect(ui->cbSSL, &QCheckBox::toggled, this, &TfrmEMailConfigure::changed);
    connect(ui->MDE1, &QDateEdit::dateChanged, this, &TfrmEMailConfigure::changed);
    connect(ui->TDE1, &QTimeEdit::timeChanged, this, &TfrmEMailConfigure::changed);
    for (QRadioButton* b : {ui->rbDaily, ui->rbWeekly, ui->rbMonthly, ui->rbCustom})
        connect(b, &QRadioButton::toggled, this, &TfrmEMailConfigure::changed);
    connect(ui->rbCustom, &QRadioButton::toggled, ui->btnEditDays, &QWidget::setEnabled);
    connect(ui->cbReportPeriod, &QComboBox::currentIndexChanged, this, &TfrmEMailConfigure::changed);
    connect(ui->cbLanguage, &QComboBox::currentIndexChanged, this, &TfrmEMailConfigure::changed);
    connect(ui->clbAttachment, &QListWidget::itemChanged, this, &TfrmEMailConfigure::changed);
    // Department marks go through nodeChanged, which cascades from the first node and updates the
    // count before counting as a change.
    connect(ui->tvDepartments, &QTreeWidget::itemChanged, this, &TfrmEMailConfigure::nodeChanged);
    // The tree never collapses.
    connect(ui->tvDepartments, &QTreeWidget::itemCollapsed, ui->tvDepartments,
            [this](QTreeWidgetItem* item) { ui->tvDepartments->expandItem(item); });
    connect(ui->btnEditDays, &QPushButton::clicked, this, &TfrmEMailConfigure::editDays);
    connect(ui->btnSave, &QPushButton::clicked, this, &TfrmEMailConfigure::btnSaveClick);
    connect(ui->btnTest, &QPushButton::clicked, this, &TfrmEMailConfigure::btnTestClick);
    connect(ui->btnExit, &QPushButton::clicked, this, &QDialog::reject);
    if (DM)
        connect(DM, &TDM::languageChanged, this, &TfrmEMailConfigure::retranslateTexts);

    // The account page shows first; an edited schedule switches to the report page once its
    // departments have arrived.
    showReportPage(false);
    // A stored schedule can be tested at once; a new one after its first save.
    ui->btnTest->setEnabled(id >= 0);
    setSaveEnabled(id < 0);
    if (ClientThread)
        ask(QLatin1String(Uid::getdepartmentstream), [&] { return ClientThread->GetDepartmentStream(handle()); });
}

TfrmEMailConfigure::~TfrmEMailConfigure()
{
    for (QObject* child : findChildren<QObject*>())
        child->disconnect(this);
}

void TfrmEMailConfigure::retranslateTexts()
{
    for (int i = 0; i < int(kPeriods.size()); ++i)
        ui->cbReportPeriod->setItemText(i, ResStr(kPeriods[size_t(i)]));
    // Blocked so renaming the items does not fire itemChanged and enable Save.
    const QSignalBlocker block(ui->clbAttachment);
    for (int i = 0; i < int(kReports.size()); ++i)
        ui->clbAttachment->item(i)->setText(ResStr(kReports[size_t(i)]));
    ui->lMode->setText(ResStr(ID_Edit < 0 ? Rs::EMailModeAdd : Rs::EMailModeEdit));
    updateCount();
}

void TfrmEMailConfigure::fillLanguages()
{
    const QSignalBlocker block(ui->cbLanguage);
    const auto languages = ChoosableLanguages();
    for (const auto& [id, name] : languages) {
        // Reports are not made in Greek.
        if (id == kGreek)
            continue;
        // The ampersand is dropped from the shown name, and the language ID is stored as the
        // item's data.
        ui->cbLanguage->addItem(QString(name).remove(QLatin1Char('&')), id);
    }
    // When the current language is not listed (for example kGreek), findData gives -1 and no entry
    // is chosen.
    ui->cbLanguage->setCurrentIndex(ui->cbLanguage->findData(CurrentLanguage()));
    // A reseller's branding may offer fewer languages: the box is enabled only
    // when there is more than one to choose from.
    const TOtherVendor* vendor = OtherVendor();
    ui->cbLanguage->setEnabled(vendor ? vendor->AvailableLanguages > 1 : languages.size() > 1);
}

void TfrmEMailConfigure::showReportPage(bool on)
{
    ui->pcMain->setCurrentWidget(on ? ui->tsReport : ui->tsServer);
}

void TfrmEMailConfigure::setSaveEnabled(bool on)
{
    ui->btnSave->setEnabled(on);
}

void TfrmEMailConfigure::loadAccountFrom(qint64 id)
{
    // Tag 0 asks for the settings without the editor's tag; the answer still arrives as
    // email_settings_load, so fillSettings copies it in.
    if (ClientThread)
        ask(QLatin1String(Uid::email_settings_load), [&] { return ClientThread->emailSettings_Load(id, handle(), 0); });
}

void TfrmEMailConfigure::changed()
{
    // Changes made while the form is being filled or a save is awaited leave Save as it is.
    if (!m_filling && !m_saving)
        setSaveEnabled(true);
}

QList<QTreeWidgetItem*> TfrmEMailConfigure::nodes() const
{
    QList<QTreeWidgetItem*> out;
    // The iterator walks the tree depth first, parents before children, so the first entry is the
    // first top-level node.
    for (QTreeWidgetItemIterator it(ui->tvDepartments); *it; ++it)
        out << *it;
    return out;
}

void TfrmEMailConfigure::fillDepartments()
{
    QTreeWidget* tv = ui->tvDepartments;
    const QSignalBlocker block(tv);
    tv->clear();
    TDepartmentTree tree;
    FillDepartmentTree(DepartmentStream, &tree, false);
    // One slot per node index; a node whose parent has no item yet (null) is placed at top level.
    std::vector<QTreeWidgetItem*> items(size_t(tree.count()), nullptr);
    for (int index : tree.treeOrder()) {
        const TDepartmentNode& n = tree.node(index);
        QTreeWidgetItem* parent = n.Parent >= 0 ? items[size_t(n.Parent)] : nullptr;
        auto* item = parent ? new QTreeWidgetItem(parent) : new QTreeWidgetItem(tv);
        item->setText(0, n.Name);
        item->setData(0, Qt::UserRole, n.ID_Department);
        items[size_t(index)] = item;
    }
    // An empty stream still gives one node, the whole company, with ID 0.
    if (tv->topLevelItemCount() == 0) {
        auto* item = new QTreeWidgetItem(tv);
        item->setText(0, ResStr(Rs::EMailCompany));
        item->setData(0, Qt::UserRole, qint64(0));
    }
    // Every node is made checkable and unchecked while signals are blocked, so nodeChanged does
    // not run.
    for (QTreeWidgetItem* item : nodes()) {
        item->setFlags(Qt::ItemIsEnabled | Qt::ItemIsSelectable | Qt::ItemIsUserCheckable);
        item->setCheckState(0, Qt::Unchecked);
    }
    tv->expandAll();
    tv->setCurrentItem(tv->topLevelItem(0));
    tv->setEnabled(true);
}

void TfrmEMailConfigure::nodeChanged(QTreeWidgetItem* item)
{
    if (m_filling)
        return;
    // The first node (the whole company) carries every node with it.
    if (item == ui->tvDepartments->topLevelItem(0)) {
        // Blocked so each setCheckState below does not call nodeChanged again; only the first
        // top-level node cascades, and a mark on any other node stays on that node.
        const QSignalBlocker block(ui->tvDepartments);
        const Qt::CheckState state = item->checkState(0);
        for (QTreeWidgetItem* n : nodes())
            n->setCheckState(0, state);
    }
    updateCount();
    changed();
}

bool TfrmEMailConfigure::setDepartmentChecked(qint64 id, bool on)
{
    // Marks the first node with that ID; returns false when no node has it.
    for (QTreeWidgetItem* n : nodes())
        if (n->data(0, Qt::UserRole).toLongLong() == id) {
            n->setCheckState(0, on ? Qt::Checked : Qt::Unchecked);
            return true;
        }
    return false;
}

int TfrmEMailConfigure::checkedDepartments() const
{
    const QList<QTreeWidgetItem*> all = nodes();
    int n = 0;
    // Starts at 1 to leave out the first node, so a company with three checked departments counts
    // 3 whether the company node itself is checked or not.
    for (qsizetype i = 1; i < all.size(); ++i)
        n += all[i]->checkState(0) == Qt::Checked;
    return n;
}

void TfrmEMailConfigure::updateCount()
{
    ui->lCount->setText(ResStr(Rs::EMailSelectedDepts) + QLatin1Char(' ') + QString::number(checkedDepartments()));
}

QString TfrmEMailConfigure::departmentText() const
{
    QStringList ids;
    for (QTreeWidgetItem* n : nodes())
        if (n->checkState(0) == Qt::Checked)
            ids << QString::number(n->data(0, Qt::UserRole).toLongLong());
    // Checked nodes with IDs 5 and 9 give "5,9"; with none checked the text is "0".
    return ids.isEmpty() ? QStringLiteral("0") : ids.join(QLatin1Char(','));
}

quint32 TfrmEMailConfigure::reportNum() const
{
    quint32 n = 0;
    for (int i = 0; i < ui->clbAttachment->count(); ++i)
        if (ui->clbAttachment->item(i)->checkState() == Qt::Checked)
            n |= 1u << i;
    return n;
}

void TfrmEMailConfigure::fillSettings()
{
    // s owns the loaded settings and frees them on return; with none loaded, the form is left as
    // it is.
    const std::unique_ptr<TEmailSettings> s = std::move(EmailSettings());
    if (!s)
        return;
    m_filling = true;
    // Days holds the seven days from Monday to Sunday in that order.
    Days = {s->Monday, s->Tuesday, s->Wednesday, s->Thursday, s->Friday, s->Saturday, s->Sunday};
    // A language the box does not list leaves the current choice.
    const int language = ui->cbLanguage->findData(int(s->Language));
    if (language >= 0)
        ui->cbLanguage->setCurrentIndex(language);
    ui->eSMTPAddress->setText(s->smtpServer());
    ui->seSMTPPort->setValue(s->smtpPort());
    ui->eSMTPSender->setText(s->sendersAddress());
    ui->eUser->setText(s->UserName());
    ui->ePass->setText(s->Password());
    ui->eSubject->setText(s->Subject());
    ui->cbSSL->setChecked(s->smtpSSL() != 0);
    if (ID_Edit < 0) {
        // A new schedule takes only the account.
        ui->MDE1->setDate(QDate::currentDate());
        ui->TDE1->setTime(QTime::currentTime());
        ui->rbDaily->setChecked(true);
        ui->cbReportPeriod->setCurrentIndex(0);
        ui->eRecepient->clear();
    } else {
        ui->MDE1->setDate(ReadRules::ToQDateTime(s->StartDate()).date());
        ui->TDE1->setTime(ReadRules::ToQDateTime(s->StartTime()).time());
        QRadioButton* const repeat[] = {ui->rbDaily, ui->rbWeekly, ui->rbMonthly, ui->rbCustom};
        // Uses the same mapping as the save: 0 daily, 1 weekly, 2 monthly, 3 custom; a larger
        // value falls back to daily.
        repeat[s->Reoccurance() <= 3 ? s->Reoccurance() : 0]->setChecked(true);
        // A period number past the end of the list falls back to the first period.
        ui->cbReportPeriod->setCurrentIndex(s->PeriodNum() < kPeriods.size() ? s->PeriodNum() : 0);
        for (int i = 0; i < ui->clbAttachment->count(); ++i)
            ui->clbAttachment->item(i)->setCheckState((s->ReportNum() >> i) & 1u ? Qt::Checked : Qt::Unchecked);
        {
            const QSignalBlocker block(ui->tvDepartments);
            // All marks are cleared first so only the stored IDs end up checked; signals stay
            // blocked so the company node does not cascade.
            for (QTreeWidgetItem* n : nodes())
                n->setCheckState(0, Qt::Unchecked);
            // "3, 7,,x" checks 3 and 7: the empty part is skipped, and x, which is not a number,
            // is ignored.
            for (const QString& part : s->ID_Department().split(QLatin1Char(','), Qt::SkipEmptyParts)) {
                bool ok = false;
                const qint64 id = part.trimmed().toLongLong(&ok);
                if (ok)
                    setDepartmentChecked(id, true);
            }
        }
        ui->eRecepient->setText(s->Recepients());
        // Counted here because the tree's signals were blocked while it was marked.
        updateCount();
    }
    m_filling = false;
}

void TfrmEMailConfigure::editDays()
{
    TfrmSelectDays d(this);
    d.setDays(Days);
    if (d.exec() != QDialog::Accepted)
        return;
    // Days changes only when the day picker is accepted.
    Days = d.days();
    changed();
}

void TfrmEMailConfigure::btnSaveClick()
{
    // Nothing is sent when nothing has changed since the last save or while a save is awaited.
    if (!ui->btnSave->isEnabled() || !ClientThread)
        return;
    // Server, sender and recipients are required; user name, password and subject may stay empty.
    if (ui->eSMTPAddress->text().trimmed().isEmpty() || ui->eSMTPSender->text().trimmed().isEmpty() ||
        ui->eRecepient->text().trimmed().isEmpty()) {
        MessageBox::show(ResStr(Rs::CaptionInformation), ResStr(Rs::EMailCheckFields), MessageBox::Kind::Information);
        return;
    }
    TReqEmail e;
    e.smtp_server_ = ui->eSMTPAddress->text().trimmed();
    e.smtp_port = ui->seSMTPPort->value();
    e.smtp_ssl = ui->cbSSL->isChecked() ? 1 : 0;
    e.sender_address = ui->eSMTPSender->text().trimmed();
    e.user = ui->eUser->text();
    e.pass = ui->ePass->text();
    e.subject = ui->eSubject->text();
    // The schedule this editor was opened for; 0 adds a new one.
    e.ID_EDIT_ = ID_Edit < 0 ? 0 : ID_Edit;
    e.startdatetime = DateTimeText::formatDateTime(QDateTime(ui->MDE1->date(), ui->TDE1->time()));
    e.reoccurance = ui->rbWeekly->isChecked() ? 1 : ui->rbMonthly->isChecked() ? 2 : ui->rbCustom->isChecked() ? 3 : 0;
    e.report_num = reportNum();
    e.period_num = ui->cbReportPeriod->currentIndex() < 0 ? 0 : ui->cbReportPeriod->currentIndex();
    e.id_department = departmentText();
    e.recepients = ui->eRecepient->text().trimmed();
    // Only a day value of exactly 1 counts as on; any other value is sent as 0.
    for (size_t i = 0; i < 7; ++i)
        e.day[i] = Days[i] == 1 ? 1 : 0;
    // No entry chosen (the interface language is not offered): Bulgarian.
    e.lang = ui->cbLanguage->currentIndex() < 0 ? 0 : ui->cbLanguage->currentData().toInt();
    // Save is disabled and m_saving is set so changes made while the answer is awaited do not
    // enable it again.
    setSaveEnabled(false);
    m_saving = true;
    // A new schedule reads its ID from the answer to this save only.
    if (ID_Edit < 0)
        LastInsertID = -1;
    // When the request cannot be sent, the form returns to its unsaved state.
    if (!ask(QLatin1String(Uid::dummyexecsql), [&] { return ClientThread->emailAddEdit(handle(), e); })) {
        m_saving = false;
        setSaveEnabled(true);
    }
}

void TfrmEMailConfigure::btnTestClick()
{
    // An enabled Save means the form holds changes not yet stored, so testing waits for a save.
    if (ui->btnSave->isEnabled()) {
        MessageBox::show(ResStr(Rs::CaptionInformation), ResStr(Rs::EMailSaveFirst), MessageBox::Kind::Information);
        return;
    }
    // At most one test request is awaited at a time.
    if (ClientThread && !waitingFor(QLatin1String(Uid::email_settings_test)))
        ask(QLatin1String(Uid::email_settings_test),
            [&] { return ClientThread->emailTest(ui->eRecepient->text().trimmed(), handle(), 0); });
}

void TfrmEMailConfigure::onAnswer(const QString& uid, int code)
{
    // The save answer is handled before the general failure check so m_saving is cleared on
    // success and failure alike.
    if (uid == QLatin1String(Uid::dummyexecsql)) {
        m_saving = false;
        if (code != ResultCode::Ready) {
            CloseProgressNotice();
            showFailure(code);
            setSaveEnabled(true);
            return;
        }
        ui->btnTest->setEnabled(true);
        // LastInsertID was set to -1 before the save, so a value above 0 comes from this answer;
        // from then on, saves edit that schedule.
        if (ID_Edit < 0 && LastInsertID > 0) {
            ID_Edit = LastInsertID;
            ui->lMode->setText(ResStr(Rs::EMailModeEdit));
        }
        if (fOnSave)
            fOnSave();
        return;
    }
    if (code != ResultCode::Ready) {
        CloseProgressNotice();
        showFailure(code);
        return;
    }
    if (uid == QLatin1String(Uid::getdepartmentstream)) {
        fillDepartments();
        // An edited schedule loads its own settings under kEditTag once the tree is there.
        if (ID_Edit >= 0 && ClientThread) {
            ask(QLatin1String(Uid::email_settings_load),
                [&] { return ClientThread->emailSettings_Load(ID_Edit, handle(), kEditTag); });
            ui->lMode->setText(ResStr(Rs::EMailModeEdit));
            showReportPage(true);
        }
        // Counted here because the tree was filled with signals blocked.
        updateCount();
    } else if (uid == QLatin1String(Uid::email_settings_load)) {
        fillSettings();
    } else if (uid == QLatin1String(Uid::email_settings_test)) {
        MessageBox::show(ResStr(Rs::CaptionInformation), ResStr(Rs::EMailTestSent), MessageBox::Kind::Information);
    }
}
