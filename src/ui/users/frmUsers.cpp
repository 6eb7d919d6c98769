/*
 * A dialog that adds a new card holder or edits an existing one (ID_Edit is -1 when adding). The
 * constructor wires the fields and asks for departments, job positions and workstations, plus the
 * schedule and workstation accounts when editing. onAnswer routes each answer by uid and sets the
 * got* flags. Once both departments and positions are in, listsArrived asks for the holder and its
 * cards; OK stays disabled until all three have loaded. Saving runs a duplicate check, then the
 * add or edit request, then saveConfirmed: it broadcasts, sends the card operations of
 * TUserAccessPage, updates the local store and accepts. The dialog also handles the picture, a PDF
 * service card and workstation accounts.
 */
#include "ui/users/frmUsers.h"

#include "app/DM.h"
#include "link/ClientThread.h"
#include "link/LinkStatus.h"
#include "link/requests/RequestFormats.h"
#include "model/DaySchedule.h"
#include "model/Department.h"
#include "model/Holders.h"
#include "model/JobPosition.h"
#include "model/MessageQueue.h"
#include "model/ReadRules.h"
#include "model/Store.h"
#include "model/User.h"
#include "model/UserList.h"
#include "model/Workstation.h"
#include "model/WorkstationUser.h"
#include "platform/Dialogs.h"
#include "platform/ResStrings.h"
#include "ui/main/frmMain.h"
#include "ui/users/UserAccessPage.h"
#include "ui/users/UserCamera.h"
#include "ui_frmUsers.h"
#include "wire/JsonValue.h"
#include "wire/JsonWriter.h"
#include "wire/Uids.h"

#include <QApplication>
#include <QBuffer>
#include <QClipboard>
#include <QCloseEvent>
#include <QDateTime>
#include <QDir>
#include <QFileInfo>
#include <QHeaderView>
#include <QImageReader>
#include <QKeyEvent>
#include <QLoggingCategory>
#include <QMimeData>
#include <QPageSize>
#include <QPainter>
#include <QPdfWriter>
#include <QRegularExpressionValidator>
#include <QShortcut>
#include <QShowEvent>
#include <QSet>
#include <QSignalBlocker>
#include <algorithm>

// Category for the warnings this dialog logs.
Q_LOGGING_CATEGORY(lcUserEditor, "quorvel.ui.users")

namespace {

namespace F = RequestFormat;

// Indexes of the tabs in PageControl, in the order the pages follow.
enum { PageUser = 0, PageHardware = 1, PageValidity = 2, PageWorkstations = 3 };
// Customer-variant feature bits read here.
constexpr quint16 kFlagKoef = 0x0004;
constexpr quint16 kFlagHiddenEGN = 0x0040;
constexpr quint16 kFlagCostCenter = 0x0080;
constexpr quint16 kFlagPdf = 0x0100;
constexpr quint16 kFlagDepartmentLevels = 0x0400;
// Compared with ClientVariant; when equal, the eTab row replaces the personal-card panel.
constexpr int kVariantTab = 16;
// Columns of the workstation-account grid (the last three hidden).
enum { ColNo, ColWorkstation, ColUserName, ColPassword, ColAccountId, ColPcId, ColCount };

// A function-local static shared by every dialog; setCameraProbe replaces it. An empty probe
// counts as "no camera".
std::function<bool()>& cameraProbe()
{
    static std::function<bool()> probe = [] { return CameraPresent(); };
    return probe;
}
// The default capture reports an error only when the capture returns no image together with an
// error text; an empty image without text is a silent cancel.
std::function<QImage(QWidget*)>& cameraCapture()
{
    static std::function<QImage(QWidget*)> capture = [](QWidget* parent) {
        QString error;
        const QImage img = CaptureCameraPicture(parent, &error);
        if (img.isNull() && !error.isEmpty())
            MessageBox::show(ResStr(Rs::CaptionError), ResStr(Rs::UsersCameraFailed).arg(error),
                             MessageBox::Kind::Error);
        return img;
    };
    return capture;
}

// --- Blank dates ---------------------------------------------------------------------------
// A date field may be blank: its minimum date (the zero date) stands for
// "none" and shows as a single blank.
const QDate kZeroDate(1899, 12, 30);

// The special text shows when the date equals the minimum, so the zero date looks blank.
void makeBlankable(QDateEdit* e)
{
    e->setMinimumDate(kZeroDate);
    e->setSpecialValueText(QStringLiteral(" "));
}
void setBlank(QDateEdit* e) { e->setDate(kZeroDate); }
// <= treats any date at or before the zero date as blank.
bool isBlank(const QDateEdit* e) { return e->date() <= kZeroDate; }
void setDateOrBlank(QDateEdit* e, TDateTime v)
{
    // A zero or negative TDateTime blanks the field.
    if (v > 0)
        e->setDate(ReadRules::ToQDate(v));
    else
        setBlank(e);
}
// "dd.mm.yyyy", the zero date for a blank field (the server's "no date").
QString dateText(const QDateEdit* e) { return F::Date(isBlank(e) ? QDate() : e->date()); }

// Always two decimals, for example 1.5 gives "1.50" and 0 gives "0.00".
QString twoDecimals(double v) { return QString::number(v, 'f', 2); }

// The department whose ID is id, or null.
const TDepartment* departmentById(qint64 id)
{
    // Linear search over the shared department list; the first matching ID wins.
    for (qsizetype i = 0; i < DepartmentList().size(); ++i)
        if (qint64(DepartmentList().at(i)->ID()) == id)
            return DepartmentList().at(i);
    return nullptr;
}

// The departments at the top of the four-level choice: those under the first
// entry (the company, never offered) or under no department of the list.
bool isTopDepartment(const TDepartment& d)
{
    // With an empty list nothing is top, and the first entry itself never is. A department is top
    // when its parent is that first entry, is not in the list, or is itself. For example, with the
    // first entry ID 1, a department with parent 1 is top, and so is one whose parent 99 is
    // unknown.
    const auto& list = DepartmentList();
    if (list.isEmpty() || &d == list.at(0))
        return false;
    return d.Parent() == list.at(0)->ID() || !departmentById(qint64(d.Parent())) ||
           d.Parent() == d.ID();
}

void selectItemData(QComboBox* c, qint64 id)
{
    // An unknown ID falls back to index 0, which in the department and job lists is the blank
    // "none" item.
    const int at = c->findData(id);
    c->setCurrentIndex(at >= 0 ? at : 0);
}

} // namespace

// --- Creation --------------------------------------------------------------------------------

TfrmUsers::TfrmUsers(QWidget* parent, qint64 id)
    : TWindowBase<QDialog>(parent, rightManageUsers), ui(std::make_unique<Ui::TfrmUsers>()),
      ID_Edit(id <= 0 ? -1 : id)
{
    ui->setupUi(this);
    setObjectName(QStringLiteral("frmUsers"));
    // The four level combos, top to bottom; fillDepartmentLevel and chosenDepartment index them in
    // this order.
    m_levels = {ui->cbDepartmentLevel1, ui->cbDepartmentLevel2, ui->cbDepartmentLevel3, ui->cbDepartmentLevel4};

    // The "Хардуер" page.
    m_access = new TUserAccessPage(ui->tsHardware);
    m_access->setObjectName(QStringLiteral("UserAccessPage"));
    ui->layHardware->addWidget(m_access);
    // The page sends its requests under this window's handle.
    m_access->setHostHandle(handle());
    connect(m_access, &TUserAccessPage::templateLoadingChanged, this, &TfrmUsers::updateOK);
    // While the page is scanning, navigation and every bottom button except OK are disabled;
    // updateOK disables OK through scanning().
    connect(m_access, &TUserAccessPage::scanBusyChanged, this, [this](bool busy) {
        ui->PageControl->setEnabled(!busy);
        for (QWidget* w : {ui->btnBack, ui->btnNext, ui->btnCancel, ui->btnPDFExport})
            w->setEnabled(!busy);
        updateOK();
    });

    // Field rules.
    const auto digits = [](QLineEdit* e, int n) {
        e->setValidator(new QRegularExpressionValidator(QRegularExpression(QStringLiteral("^\\d{0,%1}$").arg(n)), e));
    };
    digits(ui->eEGN, 10);
    digits(ui->eExtID, 10);
    digits(ui->eTab, 10);
    // The pattern accepts digits with at most one dot, including an empty field or a lone dot.
    ui->eKoef->setValidator(
        new QRegularExpressionValidator(QRegularExpression(QStringLiteral("^\\d*\\.?\\d*$")), ui->eKoef));
    ui->eKoef->setText(twoDecimals(0));
    // On leaving the field the value is normalised: "3" becomes "3.00", while "" or "." becomes
    // "0.00".
    connect(ui->eKoef, &QLineEdit::editingFinished, this, [this] {
        const double v = ui->eKoef->text().toDouble();
        ui->eKoef->setText(twoDecimals(v > 0 ? v : 0));
    });
    // Caps the text at 200 characters. The blocker stops setPlainText from re-entering this
    // handler, and the cursor is put back at the end.
    connect(ui->mAdditionalInfo, &QPlainTextEdit::textChanged, this, [this] {
        const QString t = ui->mAdditionalInfo->toPlainText();
        if (t.size() > 200) {
            const QSignalBlocker block(ui->mAdditionalInfo);
            ui->mAdditionalInfo->setPlainText(t.left(200));
            ui->mAdditionalInfo->moveCursor(QTextCursor::End);
        }
    });
    // Both dates start blank. The event filter gives them the Backspace, dot and first-digit keys
    // handled in eventFilter.
    for (QDateEdit* d : {ui->dtPersonalCardDate, ui->dtDDog}) {
        makeBlankable(d);
        setBlank(d);
        d->installEventFilter(this);
    }
    // The leaving date defaults to today and is visible only while the box is checked.
    ui->dtRetired->setDate(QDate::currentDate());
    ui->dtRetired->setVisible(false);
    connect(ui->cbRetired, &QCheckBox::toggled, ui->dtRetired, &QWidget::setVisible);

    // Derived screen name (adding, until the operator types one).
    for (QLineEdit* e : {ui->eFirstName, ui->eLastName, ui->eLicensePlate, ui->eTDog})
        connect(e, &QLineEdit::textChanged, this, &TfrmUsers::deriveScreenName);
    // textEdited fires only on typing, so the derived text set by deriveScreenName never marks the
    // name as edited.
    connect(ui->eMandatoryInfo, &QLineEdit::textEdited, this, [this] { m_screenNameEdited = true; });

    // The personal-number check when one of its fields is left.
    m_focusWatch = connect(qApp, &QApplication::focusChanged, this, [this](QWidget* old, QWidget* now) {
        if (old == ui->eEGN || old == ui->eExtID || old == ui->eTab)
            checkEgnOnLeave(now);
    });

    // Departments.
    connect(ui->cbDepartment, &QComboBox::currentIndexChanged, this, &TfrmUsers::showCostCenter);
    // activated fires only on the operator's choice. Choosing in combo i refills the combos below
    // it (level i+1 onward), so loading code that sets indexes does not cascade.
    for (int i = 0; i < m_levels.size(); ++i)
        connect(m_levels[i], &QComboBox::activated, this, [this, i] { fillDepartmentLevel(i + 1); });

    // Picture.
    connect(ui->btnPictureLoad, &QPushButton::clicked, this, &TfrmUsers::btnPictureLoadClick);
    connect(ui->btnPicturePaste, &QPushButton::clicked, this, &TfrmUsers::btnPicturePasteClick);
    connect(ui->btnPictureCamera, &QPushButton::clicked, this, &TfrmUsers::btnPictureCameraClick);
    connect(ui->btnPictureRemove, &QPushButton::clicked, this, &TfrmUsers::btnPictureRemoveClick);
    // These picture keys work anywhere in the window.
    new QShortcut(QKeySequence(Qt::CTRL | Qt::Key_Insert), this, this, &TfrmUsers::btnPictureLoadClick);
    new QShortcut(QKeySequence(Qt::CTRL | Qt::Key_Delete), this, this, &TfrmUsers::btnPictureRemoveClick);
    // Enabled only when a probe is set and reports a camera.
    ui->btnPictureCamera->setEnabled(cameraProbe() && cameraProbe()());

    // Workstation accounts.
    ui->lvAccounts->setColumnCount(ColCount);
    for (int c : {ColPassword, ColAccountId, ColPcId})
        ui->lvAccounts->setColumnHidden(c, true);
    ui->lvAccounts->horizontalHeader()->setStretchLastSection(true);
    ui->lvAccounts->verticalHeader()->setVisible(false);
    connect(ui->btnAccountAdd, &QPushButton::clicked, this, &TfrmUsers::btnAccountAddClick);
    connect(ui->btnAccountEdit, &QPushButton::clicked, this, &TfrmUsers::btnAccountEditClick);
    connect(ui->btnAccountDelete, &QPushButton::clicked, this, &TfrmUsers::btnAccountDeleteClick);
    connect(ui->btnAccountConfirm, &QPushButton::clicked, this, &TfrmUsers::btnAccountConfirmClick);
    connect(ui->btnAccountCancel, &QPushButton::clicked, this, &TfrmUsers::btnAccountCancelClick);
    // These shortcuts act only while focus is inside the workstations page, so Insert, F2 and
    // Delete keep their usual meaning elsewhere.
    const auto pageKey = [this](QKeySequence k, void (TfrmUsers::*slot)()) {
        auto* s = new QShortcut(k, ui->tsWorkstations);
        s->setContext(Qt::WidgetWithChildrenShortcut);
        connect(s, &QShortcut::activated, this, slot);
    };
    pageKey(QKeySequence(Qt::Key_Insert), &TfrmUsers::btnAccountAddClick);
    pageKey(QKeySequence(Qt::Key_F2), &TfrmUsers::btnAccountEditClick);
    pageKey(QKeySequence(Qt::Key_Delete), &TfrmUsers::btnAccountDeleteClick);
    showAccountPanel(false);

    // Bottom bar.
    connect(ui->btnBack, &QPushButton::clicked, this, [this] { showPage(-2); });
    connect(ui->btnNext, &QPushButton::clicked, this, [this] { showPage(-1); });
    connect(ui->btnOK, &QPushButton::clicked, this, &TfrmUsers::btnOKClick);
    connect(ui->btnCancel, &QPushButton::clicked, this, &TfrmUsers::reject);
    connect(ui->btnPDFExport, &QPushButton::clicked, this, &TfrmUsers::btnPDFExportClick);
    ui->btnOK->setDefault(true);

    // A check that gets no answer in time ends as "no answer" (code 5 in checkAnswered).
    tmrCheck.setSingleShot(true);
    tmrCheck.setInterval(CheckTimeoutMs);
    connect(&tmrCheck, &QTimer::timeout, this, [this] { checkAnswered(ResultCode::Timeout); });

    // Opening: the page's frames, the mode, the first page, then the lists.
    m_access->buildFrames();
    ui->PageControl->setTabVisible(PageValidity, false);
    if (adding()) {
        ui->PageControl->setTabVisible(PageWorkstations, false);
        m_access->prepareForAdd();
    } else {
        m_access->prepareForEdit();
    }
    ui->PageControl->setCurrentIndex(PageUser);
    ui->gbSchedule->setVisible(false); // until the holder's next shifts arrive
    showPicture();
    applyClientVariant();
    m_access->initSubscription();
    retranslateTexts();
    if (DM)
        connect(DM, &TDM::languageChanged, this, &TfrmUsers::retranslateTexts);
    updateOK();
    requestLists();
}

TfrmUsers::~TfrmUsers()
{
    // Cut the global focus watch before anything else, so focus moving while the dialog is torn
    // down cannot reach checkEgnOnLeave. Closing makes onAnswer and onNotice ignore late answers.
    disconnect(m_focusWatch);
    Closing = true;
    // A save in progress leaves its progress notice open; it is closed here.
    if (m_saving)
        CloseProgressNotice();
}

// Replaces the shared hook for every dialog from now on.
void TfrmUsers::setCameraProbe(std::function<bool()> probe) { cameraProbe() = std::move(probe); }
void TfrmUsers::setCameraCapture(std::function<QImage(QWidget*)> capture) { cameraCapture() = std::move(capture); }

void TfrmUsers::retranslateTexts()
{
    setWindowTitle(ResStr(adding() ? Rs::UsersCaptionAdd : Rs::UsersCaptionEdit));
    // The three hidden columns get empty labels.
    ui->lvAccounts->setHorizontalHeaderLabels({ResStr(Rs::UsersColNo), ResStr(Rs::UsersColWorkstation),
                                               ResStr(Rs::UsersColUserName), QString(), QString(), QString()});
}

void TfrmUsers::applyClientVariant()
{
    const quint16 flags = ClientVariantFlags;
    ui->layUserForm->setRowVisible(ui->eKoef, (flags & kFlagKoef) != 0);
    if (flags & kFlagHiddenEGN)
        ui->eEGN->setEchoMode(QLineEdit::Password);
    ui->layUserForm->setRowVisible(ui->lblCostCenter, (flags & kFlagCostCenter) != 0);
    ui->btnPDFExport->setVisible((flags & kFlagPdf) != 0);
    const bool levels = (flags & kFlagDepartmentLevels) != 0;
    // The four-level panel and the single combo are never both shown.
    ui->layUserForm->setRowVisible(ui->pnlDepartmentLevels, levels);
    ui->layUserForm->setRowVisible(ui->cbDepartment, !levels);
    // eTab and the personal-card panel swap according to the variant.
    const bool tab = ClientVariant == kVariantTab;
    ui->layUserForm->setRowVisible(ui->eTab, tab);
    ui->layUserForm->setRowVisible(ui->pnlPersonalCard, !tab);
}

void TfrmUsers::showEvent(QShowEvent* e)
{
    TWindowBase<QDialog>::showEvent(e);
    // Spontaneous shows (restored from minimised) are skipped, and the property lets the first
    // field get focus only once.
    if (e->spontaneous() || property("shownOnce").toBool())
        return;
    setProperty("shownOnce", true);
    focusFirstField();
}

void TfrmUsers::changeEvent(QEvent* e)
{
    TWindowBase<QDialog>::changeEvent(e);
    // Each time the window becomes active, the access page is told and the first field may take
    // focus.
    if (e->type() == QEvent::ActivationChange && isActiveWindow()) {
        m_access->activated();
        focusFirstField();
    }
}

void TfrmUsers::focusFirstField()
{
    // Focus moves only when it is not already inside the current page, so returning to the window
    // does not pull it off the field the operator was in.
    if (page() == PageUser && ui->eFirstName->isVisible() && ui->eFirstName->isEnabled() &&
        !ui->PageControl->currentWidget()->isAncestorOf(QApplication::focusWidget())) {
        ui->eFirstName->setFocus();
        ui->eFirstName->selectAll();
    }
}

int TfrmUsers::page() const { return ui->PageControl->currentIndex(); }

// -1 next, -2 previous visible page (wrapping around); else that page.
void TfrmUsers::showPage(int p)
{
    showAccountPanel(false);
    const int n = ui->PageControl->count();
    // The loop walks at most n steps and wraps with modulo. With four pages and the validity and
    // workstations pages hidden (adding), Next from the hardware page tries 2, then 3, and lands
    // on 0. If no other page is visible, it comes back to the current one.
    if (p < 0) {
        const int step = p == -1 ? 1 : -1;
        int at = page();
        for (int i = 0; i < n; ++i) {
            at = (at + step + n) % n;
            if (ui->PageControl->isTabVisible(at))
                break;
        }
        p = at;
    }
    // An explicit page is shown only when it exists and is visible.
    if (p >= 0 && p < n && ui->PageControl->isTabVisible(p))
        ui->PageControl->setCurrentIndex(p);
}

// --- Loading -------------------------------------------------------------------------------

void TfrmUsers::requestLists()
{
    // Without a client thread nothing is requested, and an edited holder never loads, so OK stays
    // disabled.
    if (!ClientThread)
        return;
    ask(QLatin1String(Uid::getdepartmentstream), [&] { return ClientThread->GetDepartmentStream(handle()); });
    ask(QLatin1String(Uid::job_position_list), [&] { return ClientThread->JobPositionList(handle()); });
    ask(QLatin1String(Uid::workstation_list), [&] { return ClientThread->WorkstationCmd(handle(), 0, nullptr); });
    if (!adding()) {
        ask(QLatin1String(Uid::get_single_user_schedule),
            [&] { return ClientThread->GetSingleUserSchedule(handle(), ID_Edit); });
        requestAccounts();
    }
}

void TfrmUsers::listsArrived()
{
    // Runs once, after both departments and positions are in, so the holder's department and
    // position can be selected as soon as the holder arrives.
    if (!gotDepartments || !gotJobPositions || m_listsHandled)
        return;
    m_listsHandled = true;
    // The date fields are reset before the holder's values are loaded into them.
    ui->dtRetired->setDate(QDate::currentDate());
    setBlank(ui->dtPersonalCardDate);
    setBlank(ui->dtDDog);
    if (adding() || !ClientThread)
        return;
    // The three load flags are cleared before asking, so OK stays disabled until the holder and
    // its card list both answer.
    gotSingleUser = gotUserPic = gotCardController = false;
    ask(QLatin1String(Uid::getsingleuser), [&] { return ClientThread->GetSingleUser(handle(), ID_Edit); });
    ask(QLatin1String(Uid::getcardlist), [&] { return ClientThread->GetUserCardList(handle(), ID_Edit); });
    updateOK();
}

void TfrmUsers::updateOK()
{
    // Adding needs nothing loaded. Editing needs the holder, its picture and its card list. OK
    // also waits for the save, template loading and scanning.
    const bool loaded = adding() || (gotSingleUser && gotUserPic && gotCardController);
    m_access->setDataLoaded(loaded);
    ui->btnOK->setEnabled(loaded && !m_saving && !m_access->templateLoading() && !m_access->scanning());
}

void TfrmUsers::fillDepartments()
{
    const auto& list = DepartmentList();
    {
        // The blocker stops showCostCenter from running for each added item. Entry 0 of the list
        // is skipped, and the blank item with ID 0 stands for "none".
        const QSignalBlocker block(ui->cbDepartment);
        ui->cbDepartment->clear();
        ui->cbDepartment->addItem(QString(), qint64(0));
        for (qsizetype i = 1; i < list.size(); ++i)
            ui->cbDepartment->addItem(list.at(i)->Dept_name(), qint64(list.at(i)->ID()));
        ui->cbDepartment->setCurrentIndex(0);
    }
    QComboBox* top = m_levels.first();
    top->clear();
    top->addItem(QString(), qint64(0));
    // The top level lists only isTopDepartment entries, then the lower levels are emptied through
    // fillDepartmentLevel(1).
    for (qsizetype i = 0; i < list.size(); ++i)
        if (isTopDepartment(*list.at(i)))
            top->addItem(list.at(i)->Dept_name(), qint64(list.at(i)->ID()));
    fillDepartmentLevel(1);
    // A holder loaded before this refill gets its department selected again.
    if (m_departmentToSelect >= 0)
        selectDepartmentPath(m_departmentToSelect);
    showCostCenter();
}

// Refills the levels below level (1-based) with the children of its choice.
void TfrmUsers::fillDepartmentLevel(int level)
{
    // Combos from index level onward are emptied, and only combo level is refilled with the
    // children of combo level-1's choice. For example, level 1 refills combo 1 from combo 0 and
    // leaves combos 2 and 3 with just the blank item. A department listed as its own parent is
    // skipped.
    for (int i = level; i < m_levels.size(); ++i) {
        QComboBox* c = m_levels[i];
        c->clear();
        c->addItem(QString(), qint64(0));
        if (i != level)
            continue;
        const qint64 parent = m_levels[i - 1]->currentData().toLongLong();
        if (parent <= 0)
            continue;
        for (qsizetype k = 0; k < DepartmentList().size(); ++k) {
            const TDepartment* d = DepartmentList().at(k);
            if (qint64(d->Parent()) == parent && qint64(d->ID()) != parent)
                c->addItem(d->Dept_name(), qint64(d->ID()));
        }
    }
    // Keeps the single combo on the chosen department, for cost center and saving.
    selectItemData(ui->cbDepartment, chosenDepartment());
}

void TfrmUsers::selectDepartmentPath(qint64 id)
{
    // The path from the top level down to the department.
    QList<qint64> path;
    // Walks up from the department, prepending each ID, and stops at a top department. The limit
    // of 16 ends a loop in the parent links. For example, department 9 under 5, which is under the
    // first entry, gives the path [5, 9].
    for (const TDepartment* d = departmentById(id); d && path.size() < 16; d = departmentById(qint64(d->Parent()))) {
        path.prepend(qint64(d->ID()));
        if (isTopDepartment(*d))
            break;
    }
    // Each level selects its part of the path and refills the next. The walk stops at the first ID
    // a combo does not hold, and never goes past four levels.
    for (int i = 0; i < m_levels.size() && i < path.size(); ++i) {
        const int at = m_levels[i]->findData(path[i]);
        if (at < 0)
            break;
        m_levels[i]->setCurrentIndex(at);
        fillDepartmentLevel(i + 1);
    }
    selectItemData(ui->cbDepartment, id);
}

qint64 TfrmUsers::chosenDepartment() const
{
    // Without levels, the single combo decides.
    if (!(ClientVariantFlags & kFlagDepartmentLevels))
        return ui->cbDepartment->currentData().toLongLong();
    // The deepest level with a choice decides.
    for (int i = int(m_levels.size()) - 1; i >= 0; --i) {
        const qint64 id = m_levels[i]->currentData().toLongLong();
        if (id > 0)
            return id;
    }
    return 0;
}

void TfrmUsers::showCostCenter()
{
    // Found by ID: two departments may share a name.
    const TDepartment* d = departmentById(ui->cbDepartment->currentData().toLongLong());
    QString text;
    if (d && ui->cbDepartment->currentIndex() > 0) {
        // For example, cost center 120 with type "X" shows "120 (X)"; a zero cost center shows
        // only the type.
        if (d->Cost_Center() != 0)
            text = QString::number(d->Cost_Center()) + QLatin1Char(' ');
        if (!d->_Type().isEmpty())
            text += QLatin1Char('(') + d->_Type() + QLatin1Char(')');
    }
    ui->lblCostCenter->setText(text);
}

void TfrmUsers::fillJobPositions()
{
    ui->cbJobPosition->clear();
    // The blank item with ID 0 stands for "no position".
    ui->cbJobPosition->addItem(QString(), qint64(0));
    for (qsizetype i = 0; i < PositionList().size(); ++i)
        ui->cbJobPosition->addItem(PositionList().at(i)->Description(), qint64(PositionList().at(i)->ID()));
    ui->cbJobPosition->setCurrentIndex(0);
    // A holder loaded before this refill gets its position selected again.
    if (m_jobToSelect >= 0)
        selectItemData(ui->cbJobPosition, m_jobToSelect);
}

void TfrmUsers::loadUser(const TUser& u)
{
    // While set, deriveScreenName does nothing, so loading names does not overwrite the screen
    // name.
    m_loadingFields = true;
    ui->eFirstName->setText(u.FIRST_NAME());
    ui->eSurName->setText(u.SUR_NAME());
    ui->eLastName->setText(u.LAST_NAME());
    // A hidden personal number is never filled from the server.
    ui->eEGN->setText((ClientVariantFlags & kFlagHiddenEGN) ? QString() : u.EGN());
    ui->ePersonalCardID->setText(u.PERSONAL_CARD_ID());
    setDateOrBlank(ui->dtPersonalCardDate, u.PERSONAL_CARD_ID_DATE());
    ui->eMandatoryInfo->setText(u.MANDATORY_INFO());
    ui->mAdditionalInfo->setPlainText(u.ADDITIONAL_INFO());
    ui->eEmail->setText(u.EMail());
    ui->eLicensePlate->setText(u.LICENSE_PLATE());
    ui->cbLPR->setChecked(u.LPR() == 1);
    // The text "0" is shown as an empty field; collectUser sends the field as typed.
    ui->eExtID->setText(u.ExtId() == QLatin1String("0") ? QString() : u.ExtId());
    ui->eTab->setText(u.Tab() == QLatin1String("0") ? QString() : u.Tab());
    ui->eLocation->setText(u.Location());
    ui->ePhone->setText(u.Phone());
    ui->eNDog->setText(u.NDog() == QLatin1String("0") ? QString() : u.NDog());
    setDateOrBlank(ui->dtDDog, u.DDog());
    ui->eTDog->setText(u.TDog());
    // The ID goes through a signed 32-bit value; an all-ones ID becomes -1, which fillDepartments'
    // ">= 0" test then skips.
    m_departmentToSelect = qint64(qint32(quint32(u.ID_DEPARTMENT())));
    selectDepartmentPath(m_departmentToSelect);
    showCostCenter();
    // Kept so a later refill of the job list selects it again.
    m_jobToSelect = qint64(u.ID_JOB_POSITION());
    selectItemData(ui->cbJobPosition, m_jobToSelect);
    ui->cbRetired->setChecked(!u.Enabled());
    if (u.DRetired() > 0)
        ui->dtRetired->setDate(ReadRules::ToQDate(u.DRetired()));
    // A negative coefficient shows as 0.00.
    ui->eKoef->setText(twoDecimals(std::max(0.0, u.Koef())));
    m_access->loadFromUser(u);
    // The picture is scaled as when loaded by hand. A missing timestamp becomes "0", the value a
    // removed picture gets.
    Bmp = u.Picture().isNull() ? QImage() : ScalePicture(u.Picture());
    fPictureExtension = u.PictureExtension();
    fPictureTimestamp = u.PictureTimestamp().isEmpty() ? QStringLiteral("0") : u.PictureTimestamp();
    showPicture();
    m_loadingFields = false;
}

void TfrmUsers::showSchedule()
{
    const auto& list = SingleUserScheduleList();
    QList<int> rows; // which of the three rows show entries 0, 1, 2
    // One shift shows in the middle row, two in the top two rows, and three or more fill all three
    // rows with the first three entries.
    if (list.size() == 1)
        rows = {1};
    else if (list.size() == 2)
        rows = {0, 1};
    else if (list.size() >= 3)
        rows = {0, 1, 2};
    QLineEdit* cells[3][4] = {
        {ui->eScheduleName1, ui->eScheduleDate1, ui->eScheduleStart1, ui->eScheduleEnd1},
        {ui->eScheduleName2, ui->eScheduleDate2, ui->eScheduleStart2, ui->eScheduleEnd2},
        {ui->eScheduleName3, ui->eScheduleDate3, ui->eScheduleStart3, ui->eScheduleEnd3}};
    // Every cell is cleared and hidden first, so rows left over from a longer earlier list
    // disappear.
    for (auto& row : cells)
        for (QLineEdit* e : row) {
            e->clear();
            e->setVisible(false);
        }
    ui->gbSchedule->setVisible(!rows.isEmpty());
    const QDate today = QDate::currentDate();
    for (int i = 0; i < rows.size(); ++i) {
        const TSingleUserSchedule* s = list.at(i);
        const QDate date = ReadRules::ToQDate(s->Date());
        const QStringList texts{s->Name(), date.toString(QStringLiteral("dd.MM.yyyy")),
                                ReadRules::ToQDateTime(s->StartTime()).time().toString(QStringLiteral("HH:mm")),
                                ReadRules::ToQDateTime(s->EndTime()).time().toString(QStringLiteral("HH:mm"))};
        for (int c = 0; c < 4; ++c) {
            QLineEdit* e = cells[rows[i]][c];
            e->setText(texts[c]);
            QFont f = e->font();
            // Today's shift is bold and larger.
            f.setBold(date == today);
            f.setPointSize(date == today ? 10 : 8);
            e->setFont(f);
            e->setVisible(true);
        }
    }
}

void TfrmUsers::deriveScreenName()
{
    // Only while adding, before the operator types a screen name and outside loadUser. For
    // example, "Ivan" and "Petrov" give "Ivan Petrov"; the other connected fields only trigger the
    // same rebuild.
    if (!adding() || m_screenNameEdited || m_loadingFields)
        return;
    ui->eMandatoryInfo->setText(ui->eFirstName->text() + QLatin1Char(' ') + ui->eLastName->text());
}

// --- Personal number ---------------------------------------------------------------------------

bool TfrmUsers::CheckEGN(const QString& text)
{
    const QString egn = text.trimmed();
    // Exactly ten digits after trimming. The first nine are weighted and summed, and the sum
    // modulo 11 and then modulo 10 must equal the tenth. For "7501010004" the sum is
    // 2·7+4·5+5·1+9·1 = 48, 48 mod 11 is 4, and that matches the last digit. A remainder of 10
    // needs a 0.
    if (egn.size() != 10)
        return false;
    int d[10];
    for (int i = 0; i < 10; ++i) {
        if (egn[i] < QLatin1Char('0') || egn[i] > QLatin1Char('9'))
            return false;
        d[i] = egn[i].unicode() - '0';
    }
    static const int weights[9] = {2, 4, 8, 5, 10, 9, 7, 3, 6};
    int sum = 0;
    for (int i = 0; i < 9; ++i)
        sum += weights[i] * d[i];
    if (sum % 11 % 10 != d[9])
        return false;
    // Digits 1-2 give the year, 3-4 the month and 5-6 the day; the example above is 1 January
    // 1975.
    const int yy = d[0] * 10 + d[1];
    const int m = d[2] * 10 + d[3];
    const int day = d[4] * 10 + d[5];
    if (m >= 1 && m <= 12)
        return QDate(1900 + yy, m, day).isValid();
    // Months 41 to 52 mean the 2000s, so month 41 with year digits 05 is January 2005. Any other
    // month fails.
    if (m >= 41 && m <= 52)
        return QDate(2000 + yy, m - 40, day).isValid();
    return false;
}

void TfrmUsers::checkEgnOnLeave(QWidget* now)
{
    // Only in Bulgarian, only for a number typed, and not on the way to "Отказ";
    // focus leaving the window (a message box) is no leave.
    if (CurrentLanguage() != 0 || now == ui->btnCancel || !now || !isAncestorOf(now) || Closing)
        return;
    // The field is trimmed in place before checking. An empty number is accepted.
    ui->eEGN->setText(ui->eEGN->text().trimmed());
    if (ui->eEGN->text().isEmpty() || CheckEGN(ui->eEGN->text()))
        return;
    // The message is deferred to the event loop, so the box does not open inside the focusChanged
    // handling that called this.
    QTimer::singleShot(0, this, [this] {
        MessageBox::show(ResStr(Rs::CaptionError), ResStr(Rs::UsersWrongEGN), MessageBox::Kind::Error);
        ui->PageControl->setCurrentIndex(PageUser);
        ui->eEGN->setFocus();
        ui->eEGN->selectAll();
    });
}

// --- Keys of the date fields ------------------------------------------------------------------

bool TfrmUsers::eventFilter(QObject* watched, QEvent* e)
{
    // Backspace or a dot blanks the date and is consumed.
    auto* date = qobject_cast<QDateEdit*>(watched);
    if (date && e->type() == QEvent::KeyPress) {
        auto* k = static_cast<QKeyEvent*>(e);
        if (k->key() == Qt::Key_Backspace || k->text() == QLatin1String(".")) {
            setBlank(date);
            return true;
        }
        // The key is not consumed, so the typed digit then reaches the freshly selected day
        // section.
        if (isBlank(date) && !k->text().isEmpty() && k->text().at(0).isDigit()) {
            // Typing starts a date: today, its day part ready to be overwritten.
            date->setDate(QDate::currentDate());
            date->setCurrentSection(QDateTimeEdit::DaySection);
            date->setSelectedSection(QDateTimeEdit::DaySection);
        }
    }
    return TWindowBase<QDialog>::eventFilter(watched, e);
}

// --- Results ---------------------------------------------------------------------------------

void TfrmUsers::onAnswer(const QString& uid, int code)
{
    if (Closing)
        return;
    // The duplicate check and the save answers are handled before the generic failure path,
    // because each has its own error handling.
    auto is = [&](const char* u) { return uid == QLatin1String(u); };
    if (is(Uid::check_user_exists))
        return checkAnswered(code);
    if (is(Uid::addedituser)) {
        if (code != ResultCode::Ready)
            return saveFailed(code);
        return saveConfirmed();
    }
    if (code != ResultCode::Ready) {
        // A list that did not come: the error is shown (once for a lost link
        // that ends every wait); a holder that did not load cannot be saved
        // (OK stays disabled), only left.
        if (!m_failureShown)
            showFailure(code);
        m_failureShown = true;
        updateOK();
        return;
    }
    // A success re-arms the failure message, so a later, separate failure is shown again.
    m_failureShown = false;
    if (is(Uid::getdepartmentstream)) {
        gotDepartments = true;
        fillDepartments();
    } else if (is(Uid::job_position_list)) {
        gotJobPositions = true;
        fillJobPositions();
    } else if (is(Uid::workstation_list)) {
        gotWorkstations = true;
    } else if (is(Uid::getsingleuser)) {
        // The holder is moved out of the shared SingleUser() slot and freed when this block ends.
        // A missing holder shows a failure and leaves the load flags false, so OK stays disabled.
        if (SingleUser()) {
            const std::unique_ptr<TUser> u = std::move(SingleUser());
            loadUser(*u);
            gotSingleUser = gotUserPic = true;
        } else {
            qCWarning(lcUserEditor) << "holder" << ID_Edit << "not found on the server";
            showFailure(ResultCode::InvalidOperation);
        }
    } else if (is(Uid::getcardlist)) {
        // The card list counts as the third load flag and is passed to the access page.
        gotCardController = true;
        m_access->applyCardList();
    } else if (is(Uid::get_single_user_schedule)) {
        showSchedule();
    } else if (uid.startsWith(QLatin1String("workstationuser_"))) {
        if (is(Uid::workstationuser_list))
            fillAccounts();
        else
            requestAccounts();
    }
    // Every successful answer can complete the lists and change OK's state.
    listsArrived();
    updateOK();
}

void TfrmUsers::onNotice(const QString& name, int code)
{
    if (Closing)
        return;
    // Notices go to the access page unless the dialog is closing.
    m_access->handleNotice(name, code);
}

// --- Saving ----------------------------------------------------------------------------------

void TfrmUsers::setSaving(bool on)
{
    m_saving = on;
    // During a save the pages and Cancel are locked, and updateOK disables OK.
    ui->PageControl->setEnabled(!on);
    ui->btnCancel->setEnabled(!on);
    updateOK();
}

void TfrmUsers::btnOKClick()
{
    // Broadcasted blocks a second save after the holder was confirmed.
    if (m_saving || Broadcasted || !ui->btnOK->isEnabled() || !ClientThread)
        return;
    showAccountPanel(false);
    if (!LinkStatus().connected()) {
        MessageBox::show(ResStr(Rs::CaptionError), ResStr(Rs::CannotConnect), MessageBox::Kind::Error);
        return;
    }
    if (ui->eMandatoryInfo->text().trimmed().isEmpty()) {
        MessageBox::show(ResStr(Rs::CaptionWarning), ResStr(Rs::UsersFillScreenName), MessageBox::Kind::Warning);
        ui->PageControl->setCurrentIndex(PageUser);
        ui->eMandatoryInfo->setFocus();
        return;
    }
    // The duplicate check: screen name, card, licence plate and external ID.
    usercheckResult = 16;
    const bool sent = ask(QLatin1String(Uid::check_user_exists), [&] {
        return ClientThread->CheckUserExists(adding() ? 0 : ID_Edit, ui->eMandatoryInfo->text(),
                                             qint64(m_access->cardNew()), ui->eLicensePlate->text(),
                                             ui->eExtID->text());
    });
    // An unsent check leaves no outstanding mark and never enters the saving state.
    if (!sent) {
        usercheckResult = 0;
        return;
    }
    setSaving(true);
    ShowProgressNotice(this, ResStr(Rs::UsersCheckingData));
    // The timer starts after the request, and its timeout ends the check as "no answer".
    tmrCheck.start();
}

void TfrmUsers::checkAnswered(int code)
{
    // A late answer, after the check ended by itself, changes nothing.
    if (!m_saving || usercheckResult != 16)
        return;
    tmrCheck.stop();
    CloseProgressNotice();
    // A real error ends the save and keeps its code in usercheckResult.
    if (code != ResultCode::Ready && code != ResultCode::Timeout) {
        usercheckResult = quint8(code);
        setSaving(false);
        showFailure(code);
        return;
    }
    // A timeout becomes 5; a server answer takes ExistsCheckResult.
    usercheckResult = code == ResultCode::Ready ? ExistsCheckResult : quint8(5);
    quint32 text = 0;
    switch (usercheckResult) {
    // 1 is the only result that goes on to save. Codes with no case end the save without a
    // message.
    case 1:
        return sendUser();
    case 2:
        text = Rs::UsersDupScreenName;
        break;
    case 3:
        text = Rs::UsersDupCard;
        break;
    case 4:
        text = Rs::UsersDupPlate;
        break;
    case 6:
        text = Rs::UsersDupExtId;
        break;
    case 5:
        text = Rs::UsersCheckNoAnswer;
        break;
    default:
        break;
    }
    setSaving(false);
    if (text)
        MessageBox::show(ResStr(Rs::CaptionError), ResStr(text), MessageBox::Kind::Error);
    // A duplicate screen name takes the operator back to that field.
    if (usercheckResult == 2) {
        ui->PageControl->setCurrentIndex(PageUser);
        ui->eMandatoryInfo->setFocus();
    }
}

TReqUser TfrmUsers::collectUser() const
{
    TReqUser u;
    u.forGroup = 0;
    u.first_name_ = ui->eFirstName->text();
    u.sur_name_ = ui->eSurName->text();
    u.last_name_ = ui->eLastName->text();
    // The personal number is sent trimmed, matching checkEgnOnLeave.
    u.egn_ = ui->eEGN->text().trimmed();
    u.lk_num_ = ui->ePersonalCardID->text();
    u.lk_date_ = dateText(ui->dtPersonalCardDate);
    u.mandatory_info_ = ui->eMandatoryInfo->text();
    u.additional_info_ = ui->mAdditionalInfo->toPlainText().left(200);
    u.email_ = ui->eEmail->text();
    u.pic_ = Bmp;
    u.ext = fPictureExtension;
    u.ts = fPictureTimestamp;
    u.license_plate_ = ui->eLicensePlate->text();
    // In levels mode this is the deepest level with a choice.
    u.id_dept = chosenDepartment();
    u.id_jobpos = ui->cbJobPosition->currentData().toLongLong();
    u.Retired = ui->cbRetired->isChecked();
    const double koef = ui->eKoef->text().toDouble();
    u.Koef = koef > 0 ? koef : 0;
    u.ext_id = ui->eExtID->text();
    u.Tab = ui->eTab->text();
    u.Phone = ui->ePhone->text();
    u.Location = ui->eLocation->text();
    u.NDog = ui->eNDog->text();
    u.DDog = dateText(ui->dtDDog);
    u.TDog = ui->eTDog->text();
    // The leaving date is always sent, set to today unless changed, whether or not the holder has
    // left.
    u.DRetired = F::Date(ui->dtRetired->date());
    u.lpr = ui->cbLPR->isChecked() ? 1 : 0;
    // CARD, ACCESS_TEMPLATE and the subscription come from the "Хардуер" page.
    m_access->fillUser(u, !adding(), u.Retired);
    return u;
}

void TfrmUsers::sendUser()
{
    ShowProgressNotice(this, ResStr(Rs::UsersWritingData));
    // In levels mode the single combo is synced first, so publishToOwnList reads the right
    // department name from it.
    if (ClientVariantFlags & kFlagDepartmentLevels)
        selectItemData(ui->cbDepartment, chosenDepartment());
    // The request is kept until confirmed, for publishToOwnList, and the left flag is kept for the
    // card operations.
    m_pending = std::make_unique<TReqUser>(collectUser());
    m_pendingHasLeft = m_pending->Retired;
    // Log function 2 for an add, 3 for an edit, as in saveConfirmed.
    ClientThread->setLogFunction(adding() ? 2 : 3);
    const bool sent = ask(QLatin1String(Uid::addedituser), [&] {
        return adding() ? ClientThread->userAdd(handle(), *m_pending)
                        : ClientThread->userEdit(handle(), *m_pending, ID_Edit);
    });
    // A request that could not be sent is reported with the "already sent" text.
    if (!sent)
        saveFailed(ResultCode::Duplicate);
}

void TfrmUsers::saveFailed(int code)
{
    CloseProgressNotice();
    m_pending.reset();
    setSaving(false);
    // Duplicate shows the "already sent" text; other codes their failure text.
    const QString why = code == ResultCode::Duplicate ? ResStr(Rs::RequestAlreadySent) : ResultFailureText(code);
    MessageBox::show(ResStr(Rs::CaptionError), ResStr(Rs::UsersSaveFailed).arg(why), MessageBox::Kind::Error);
}

void TfrmUsers::saveConfirmed()
{
    CloseProgressNotice();
    // A new holder's ID comes from the confirming notice's count field. A missing or non-positive
    // ID becomes -1 with a warning. Then nothing is broadcast or published, while the card
    // operations still run with -1.
    qint64 id = ID_Edit;
    if (adding())
        id = currentNotice() ? qint64(currentNotice()->data.count) : 0;
    if (id <= 0) {
        qCWarning(lcUserEditor) << "the server confirmed the new holder without its ID";
        id = -1;
    }
    if (id > 0)
        ClientThread->BroadcastUser(id, adding() ? 1 : 2);
    Broadcasted = true;
    // The card operations name the holder by the ID the server gave it and
    // are logged under the add or edit they belong to.
    ClientThread->setLogFunction(adding() ? 2 : 3);
    // When the access page reports 0 card operations, the log function goes back to 0.
    if (m_access->sendCardOperations(qint32(id), adding(), m_pendingHasLeft) == 0)
        ClientThread->setLogFunction(0);
    m_access->writeReaderMemory();
    if (id > 0 && m_pending)
        publishToOwnList(id, *m_pending);
    m_pending.reset();
    m_saving = false;
    // 1 records a saved holder for the caller; reject and closeEvent set 0.
    m_result = 1;
    accept();
}

// The server tells the other clients; this client shows the holder at once.
void TfrmUsers::publishToOwnList(qint64 id, const TReqUser& u)
{
    // A JSON object with the server's field names is built and parsed into a TUser. Department and
    // position names come from the combos only when a real item is chosen. Numeric text fields go
    // through IntOrZero. ENABLED is the inverse of Retired. A parse failure changes nothing.
    TJsonWriter w(1024);
    w.beginObject();
    w.field("ID", id);
    w.field("FIRST_NAME", u.first_name_);
    w.field("SUR_NAME", u.sur_name_);
    w.field("LAST_NAME", u.last_name_);
    w.field("MANDATORY_INFO", u.mandatory_info_);
    w.field("ADDITIONAL_INFO", u.additional_info_);
    w.field("LICENSE_PLATE", u.license_plate_);
    w.field("CARD", qint64(u.card_));
    w.field("ID_DEPARTMENT", u.id_dept);
    w.field("ID_JOB_POSITION", u.id_jobpos);
    w.field("DEPT_NAME", ui->cbDepartment->currentIndex() > 0 ? ui->cbDepartment->currentText() : QString());
    w.field("JOB_POSITION_NAME",
            ui->cbJobPosition->currentIndex() > 0 ? ui->cbJobPosition->currentText() : QString());
    w.field("PERSONAL_CARD_ID", u.lk_num_);
    w.field("PERSONAL_CARD_ID_DATE", u.lk_date_);
    w.field("EGN", u.egn_);
    w.field("EMAIL", u.email_);
    w.field("IMG_TS", u.ts);
    w.field("IMG_EXT", u.ext);
    w.field("ENABLED", u.Retired ? 0 : 1);
    w.field("EXT_ID", F::IntOrZero(u.ext_id));
    w.field("TAB", F::IntOrZero(u.Tab));
    w.field("PHONE", u.Phone);
    w.field("LOCATION", u.Location);
    w.field("NDOG", F::IntOrZero(u.NDog));
    w.field("TDOG", u.TDog);
    w.field("LPR", u.lpr);
    w.endObject();
    const JsonDocument doc = JsonDocument::parse(w.take());
    if (!doc.ok())
        return;
    TUser user(doc.root());
    // The picture is copied in separately rather than through the JSON.
    user.CopyImageFrom(u.pic_);
    // Add when the ID is not yet in the user list, else edit.
    Store().applyUserChange(FindUserIndex(quint64(id)) < 0 ? qaAdd : qaEdit, user);
}

void TfrmUsers::reject()
{
    // Cancel does nothing while saving.
    if (m_saving)
        return;
    showAccountPanel(false);
    if (!MessageBox::show(ResStr(Rs::CaptionConfirm), ResStr(Rs::UsersAskCancel), MessageBox::Kind::Question))
        return;
    Closing = true;
    m_result = 0;
    TWindowBase<QDialog>::reject();
}

void TfrmUsers::closeEvent(QCloseEvent* e)
{
    // The operator closing the window is asked like "Отказ"; a close from the
    // program (sign-out, end of session) closes without a question.
    if (e->spontaneous() || m_saving)
        return TWindowBase<QDialog>::closeEvent(e);
    // QDialog::reject is called directly to skip this class's reject and its question.
    Closing = true;
    m_result = 0;
    QDialog::reject();
    e->accept();
}

// --- ID-document reader ---------------------------------------------------------------------

void TfrmUsers::applyDocumentData(const TDocumentData& d)
{
    // Empty values leave fields as they are, and values are cut to each field's maximum length.
    const auto put = [](QLineEdit* e, const QString& v) {
        if (!v.isEmpty())
            e->setText(v.left(e->maxLength()));
    };
    put(ui->eFirstName, d.firstName);
    put(ui->eSurName, d.surName);
    put(ui->eLastName, d.lastName);
    put(ui->ePersonalCardID, d.personalCardId);
    // With the date flag set, the date is blanked and then set only if valid. Without the flag, a
    // valid date is still taken and an invalid one leaves the field.
    if (d.hasPersonalCardDate) {
        setBlank(ui->dtPersonalCardDate);
        if (d.personalCardDate.isValid())
            ui->dtPersonalCardDate->setDate(d.personalCardDate);
    } else if (d.personalCardDate.isValid()) {
        ui->dtPersonalCardDate->setDate(d.personalCardDate);
    }
    put(ui->eEGN, d.egn);
    if (!d.picture.isNull()) {
        Bmp = ScalePicture(d.picture);
        fPictureExtension = d.pictureExtension;
        // A document picture without a timestamp gets the current time in seconds.
        fPictureTimestamp = d.pictureTimestamp.isEmpty() ? QString::number(QDateTime::currentSecsSinceEpoch())
                                                         : d.pictureTimestamp;
        showPicture();
    }
    ui->PageControl->setCurrentIndex(PageUser);
    ui->eMandatoryInfo->setFocus();
    ui->eMandatoryInfo->selectAll();
}

// --- Picture ---------------------------------------------------------------------------------

QImage TfrmUsers::ScalePicture(const QImage& image)
{
    // Wider pictures get width 230, others height 205, and the other side keeps the proportion.
    // 640x480 gives 230x172, and 480x640 gives 153x205. The short side is at least 1, so 1000x3
    // gives 230x1.
    if (image.isNull() || image.width() <= 0 || image.height() <= 0)
        return QImage();
    const int w = image.width();
    const int h = image.height();
    const QSize to = w > h ? QSize(230, std::max(1, h * 230 / w)) : QSize(std::max(1, w * 205 / h), 205);
    return image.scaled(to, Qt::IgnoreAspectRatio, Qt::SmoothTransformation);
}

void TfrmUsers::showPicture()
{
    if (Bmp.isNull())
        ui->imgPicture->clear();
    else
        ui->imgPicture->setPixmap(QPixmap::fromImage(Bmp));
    // Remove is enabled only while there is a picture.
    ui->btnPictureRemove->setEnabled(!Bmp.isNull());
}

bool TfrmUsers::loadPictureFile(const QString& fileName)
{
    // The suffix is stored as the picture's extension as typed, for example "PNG".
    const QString ext = QFileInfo(fileName).suffix();
    QImageReader reader(fileName);
    // ".jpg" and ".jpeg" are read as JPEG whatever their content claims; others by their content.
    if (ext.compare(QLatin1String("jpg"), Qt::CaseInsensitive) == 0 ||
        ext.compare(QLatin1String("jpeg"), Qt::CaseInsensitive) == 0)
        reader.setFormat("jpeg");
    // Orientation metadata in the file is applied while reading.
    reader.setAutoTransform(true);
    const QImage img = reader.read();
    if (img.isNull()) {
        qCWarning(lcUserEditor) << "picture" << fileName << "not read:" << reader.errorString();
        MessageBox::show(ResStr(Rs::CaptionError),
                         ResStr(Rs::UsersPictureUnreadable).arg(QDir::toNativeSeparators(fileName)),
                         MessageBox::Kind::Error);
        return false;
    }
    setPicture(img, ext);
    return true;
}

void TfrmUsers::setPicture(const QImage& image, const QString& ext)
{
    const QImage scaled = ScalePicture(image);
    if (scaled.isNull())
        return;
    Bmp = scaled;
    fPictureExtension = ext;
    // A new picture gets the current time in seconds as its timestamp.
    fPictureTimestamp = QString::number(QDateTime::currentSecsSinceEpoch());
    showPicture();
}

void TfrmUsers::btnPictureLoadClick()
{
    if (m_saving)
        return;
    const QString file =
        FileDialog::getOpenFileName(ResStr(Rs::UsersPictureCaption), QString(), ResStr(Rs::UsersPictureFilter));
    if (!file.isEmpty())
        loadPictureFile(file);
}

void TfrmUsers::btnPicturePasteClick()
{
    const QMimeData* data = QApplication::clipboard()->mimeData();
    // A clipboard picture is stored as "bmp".
    const QImage img = data && data->hasImage() ? qvariant_cast<QImage>(data->imageData()) : QImage();
    if (img.isNull()) {
        MessageBox::show(ResStr(Rs::CaptionInformation), ResStr(Rs::UsersClipboardNoPicture),
                         MessageBox::Kind::Information);
        return;
    }
    setPicture(img, QStringLiteral("bmp"));
}

void TfrmUsers::btnPictureCameraClick()
{
    if (!cameraCapture())
        return;
    const QImage img = cameraCapture()(this);
    // A camera picture is stored as "jpg"; an empty capture changes nothing.
    if (!img.isNull())
        setPicture(img, QStringLiteral("jpg"));
}

void TfrmUsers::btnPictureRemoveClick()
{
    if (m_saving || Bmp.isNull())
        return;
    if (!MessageBox::show(ResStr(Rs::CaptionConfirm), ResStr(Rs::UsersAskRemovePicture), MessageBox::Kind::Question))
        return;
    // Removal gives timestamp "0" and an empty extension, the same state as a holder loaded
    // without a timestamp.
    Bmp = QImage();
    fPictureTimestamp = QStringLiteral("0");
    fPictureExtension.clear();
    showPicture();
}

// --- Service card ------------------------------------------------------------------------------

QString TfrmUsers::PdfFilePath(const QString& folder, const QString& screenName)
{
    // Separators become part of the name, never a folder.
    QString name = screenName;
    // For example, "A/B\C" becomes "A_B_C.pdf" in the folder, after SanitizeFileName.
    name.replace(QLatin1Char('/'), QLatin1Char('_')).replace(QLatin1Char('\\'), QLatin1Char('_'));
    return QDir(folder).filePath(SanitizeFileName(name.trimmed()) + QStringLiteral(".pdf"));
}

QString TfrmUsers::exportPdf()
{
    // The folder is PDFExport under DM->LPath, or under the working directory without DM. An empty
    // result means it could not be created.
    const QString folder = (DM ? DM->LPath : QDir::currentPath() + QLatin1Char('/')) + QStringLiteral("PDFExport");
    if (!QDir().mkpath(folder))
        return QString();
    const QString file = PdfFilePath(folder, ui->eMandatoryInfo->text());
    QPdfWriter pdf(file);
    pdf.setPageSize(QPageSize(QPageSize::A4));
    pdf.setResolution(300);
    pdf.setTitle(ResStr(Rs::UsersCardCaption));
    QPainter p;
    if (!p.begin(&pdf))
        return QString();
    // A card of 85.6 x 54 mm at the top left of the page.
    const double dotsPerMm = 300 / 25.4;
    const QRectF card(0, 0, 85.6 * dotsPerMm, 54 * dotsPerMm);
    p.setPen(QPen(Qt::black, 3));
    p.drawRoundedRect(card, 20, 20);
    QFont title(QStringLiteral("DejaVu Sans"));
    title.setPixelSize(int(5 * dotsPerMm));
    title.setBold(true);
    p.setFont(title);
    p.drawText(QRectF(card.left(), card.top() + 2 * dotsPerMm, card.width(), 7 * dotsPerMm), Qt::AlignCenter,
               ResStr(Rs::UsersCardCaption));
    // The photo box is 28 x 36 mm, 4 mm from the left and 12 mm from the top of the card. The
    // picture keeps its proportions inside it from the top-left corner, and an empty frame is
    // drawn when there is no picture.
    const QRectF photo(card.left() + 4 * dotsPerMm, card.top() + 12 * dotsPerMm, 28 * dotsPerMm, 36 * dotsPerMm);
    if (!Bmp.isNull()) {
        const QSizeF s = QSizeF(Bmp.size()).scaled(photo.size(), Qt::KeepAspectRatio);
        p.drawImage(QRectF(photo.topLeft(), s), Bmp);
    } else {
        p.drawRect(photo);
    }
    QFont label(QStringLiteral("DejaVu Sans"));
    label.setPixelSize(int(2.6 * dotsPerMm));
    QFont value(label);
    value.setPixelSize(int(3.6 * dotsPerMm));
    value.setBold(true);
    // Text runs right of the photo. Each line takes 9.2 mm: a caption of 3.6 mm, then the value
    // and a gap of 5.6 mm. After three lines the department, without a caption, sits 27.6 mm below
    // the photo's top.
    const double x = photo.right() + 4 * dotsPerMm;
    const double width = card.right() - x - 3 * dotsPerMm;
    double y = photo.top();
    const auto line = [&](const QString& caption, const QString& text) {
        p.setFont(label);
        p.drawText(QRectF(x, y, width, 3.4 * dotsPerMm), Qt::AlignLeft | Qt::AlignVCenter, caption);
        y += 3.6 * dotsPerMm;
        p.setFont(value);
        p.drawText(QRectF(x, y, width, 4.6 * dotsPerMm), Qt::AlignLeft | Qt::AlignVCenter, text);
        y += 5.6 * dotsPerMm;
    };
    line(ResStr(Rs::UsersCardFirstName), ui->eFirstName->text());
    line(ResStr(Rs::UsersCardLastName), ui->eLastName->text());
    line(ResStr(Rs::UsersCardJobPosition), ui->cbJobPosition->currentText());
    p.setFont(value);
    p.drawText(QRectF(x, y, width, 4.6 * dotsPerMm), Qt::AlignLeft | Qt::AlignVCenter, ui->cbDepartment->currentText());
    // end() finishes the file; a failure returns an empty path.
    if (!p.end())
        return QString();
    return file;
}

void TfrmUsers::btnPDFExportClick()
{
    const QString file = exportPdf();
    // On failure the path is shown relative to PDFExport.
    if (file.isEmpty())
        MessageBox::show(ResStr(Rs::CaptionError),
                         ResStr(Rs::UsersPdfFailed).arg(PdfFilePath(QStringLiteral("PDFExport"), ui->eMandatoryInfo->text())),
                         MessageBox::Kind::Error);
    else
        MessageBox::show(ResStr(Rs::CaptionInformation), ResStr(Rs::UsersPdfSaved).arg(QDir::toNativeSeparators(file)),
                         MessageBox::Kind::Information);
}

// --- Workstation accounts ------------------------------------------------------------------------

void TfrmUsers::requestAccounts()
{
    if (adding() || !ClientThread)
        return;
    // The grid stays disabled until the list arrives in fillAccounts.
    ui->lvAccounts->setEnabled(false);
    TWorkstationUser filter;
    filter.User_ID = ID_Edit;
    ask(QLatin1String(Uid::workstationuser_list), [&] { return ClientThread->WorkstationUserCmd(handle(), 0, &filter); });
}

void TfrmUsers::fillAccounts()
{
    QTableWidget* g = ui->lvAccounts;
    g->setRowCount(0);
    const auto& list = WorkstationUserList();
    for (qsizetype i = 0; i < list.size(); ++i) {
        const TWorkstationUser* a = list.at(i);
        // Only accounts of this holder, or with User_ID 0, are listed. The workstation name is
        // found by PC_ID, with the last match winning and an empty name for an unknown one. Rows
        // are numbered from 1.
        if (a->User_ID != 0 && a->User_ID != ID_Edit)
            continue;
        QString ws;
        for (qsizetype k = 0; k < WorkstationList().size(); ++k)
            if (WorkstationList().at(k)->ID == a->PC_ID)
                ws = WorkstationList().at(k)->Name;
        const int row = g->rowCount();
        g->insertRow(row);
        const QStringList cells{QString::number(row + 1), ws, a->Username, a->Password,
                                QString::number(a->ID), QString::number(a->PC_ID)};
        for (int c = 0; c < ColCount; ++c)
            g->setItem(row, c, new QTableWidgetItem(cells[c]));
    }
    g->setEnabled(true);
}

void TfrmUsers::showAccountPanel(bool on)
{
    // The edit panel and the grid with its buttons are never usable at once. Hiding the panel
    // clears the password and leaves edit mode.
    ui->pnlAccount->setVisible(on);
    ui->lvAccounts->setEnabled(!on);
    for (QWidget* w : {ui->btnAccountAdd, ui->btnAccountEdit, ui->btnAccountDelete})
        w->setEnabled(!on);
    if (!on) {
        ui->eAccountPassword->clear();
        ToEdit = false;
    }
}

void TfrmUsers::fillWorkstationChoice(qint64 keepPcId)
{
    // Workstations that already have an account in the grid are left out of the choice, except
    // keepPcId. Adding passes -1, so no workstation is kept, and the choice falls to its first
    // entry.
    QSet<qint64> used;
    for (int r = 0; r < ui->lvAccounts->rowCount(); ++r)
        used.insert(ui->lvAccounts->item(r, ColPcId)->text().toLongLong());
    ui->cbAccountWorkstation->clear();
    for (qsizetype k = 0; k < WorkstationList().size(); ++k) {
        const TWorkstation* w = WorkstationList().at(k);
        if (w->ID == keepPcId || !used.contains(w->ID))
            ui->cbAccountWorkstation->addItem(w->Name, w->ID);
    }
    selectItemData(ui->cbAccountWorkstation, keepPcId);
}

void TfrmUsers::btnAccountAddClick()
{
    if (page() != PageWorkstations || !gotWorkstations || ui->pnlAccount->isVisible())
        return;
    ToEdit = false;
    ui->eAccountUser->clear();
    ui->eAccountPassword->clear();
    fillWorkstationChoice(-1);
    // With every workstation used, the panel does not open.
    if (ui->cbAccountWorkstation->count() == 0) {
        MessageBox::show(ResStr(Rs::CaptionInformation), ResStr(Rs::UsersNoAccountWorkstation),
                         MessageBox::Kind::Information);
        return;
    }
    showAccountPanel(true);
    ui->eAccountUser->setFocus();
}

void TfrmUsers::btnAccountEditClick()
{
    const int row = ui->lvAccounts->currentRow();
    if (page() != PageWorkstations || !gotWorkstations || row < 0 || ui->pnlAccount->isVisible())
        return;
    ToEdit = true;
    // The hidden cells give the account's ID, password and workstation for the panel.
    m_accountEditId = ui->lvAccounts->item(row, ColAccountId)->text().toLongLong();
    ui->eAccountUser->setText(ui->lvAccounts->item(row, ColUserName)->text());
    ui->eAccountPassword->setText(ui->lvAccounts->item(row, ColPassword)->text());
    fillWorkstationChoice(ui->lvAccounts->item(row, ColPcId)->text().toLongLong());
    showAccountPanel(true);
    ToEdit = true;
    ui->eAccountUser->setFocus();
}

void TfrmUsers::btnAccountDeleteClick()
{
    const int row = ui->lvAccounts->currentRow();
    if (page() != PageWorkstations || row < 0 || ui->pnlAccount->isVisible() || !ClientThread)
        return;
    if (!MessageBox::show(ResStr(Rs::CaptionConfirm), ResStr(Rs::UsersAccountAskDelete), MessageBox::Kind::Question))
        return;
    TWorkstationUser a;
    // The row is removed at once; the delete answer then re-reads the list (see onAnswer).
    a.ID = ui->lvAccounts->item(row, ColAccountId)->text().toLongLong();
    a.User_ID = ID_Edit;
    a.PC_ID = ui->lvAccounts->item(row, ColPcId)->text().toLongLong();
    a.Username = ui->lvAccounts->item(row, ColUserName)->text();
    ask(QLatin1String(Uid::workstationuser_delete), [&] { return ClientThread->WorkstationUserCmd(handle(), 3, &a); });
    ui->lvAccounts->removeRow(row);
}

void TfrmUsers::btnAccountConfirmClick()
{
    if (!ui->pnlAccount->isVisible() || !ClientThread || ui->cbAccountWorkstation->currentIndex() < 0)
        return;
    TWorkstationUser a;
    // A new account is sent with ID 0. Command 1 adds, 2 edits and 3 (in the delete handler)
    // deletes. The panel closes at once, and the answer re-reads the list.
    a.ID = ToEdit ? m_accountEditId : 0;
    a.User_ID = ID_Edit;
    a.PC_ID = ui->cbAccountWorkstation->currentData().toLongLong();
    a.Username = ui->eAccountUser->text();
    a.Password = ui->eAccountPassword->text();
    const int cmd = ToEdit ? 2 : 1;
    ask(QLatin1String(ToEdit ? Uid::workstationuser_edit : Uid::workstationuser_add),
        [&] { return ClientThread->WorkstationUserCmd(handle(), cmd, &a); });
    showAccountPanel(false);
}

void TfrmUsers::btnAccountCancelClick()
{
    // Closing the panel discards the typed values only after confirmation.
    if (!MessageBox::show(ResStr(Rs::CaptionConfirm), ResStr(Rs::UsersAccountDiscard), MessageBox::Kind::Question))
        return;
    showAccountPanel(false);
}
