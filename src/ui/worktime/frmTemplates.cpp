/*
 * Edits shift templates, each an ordered list of shift IDs, through a schedule manager owned by
 * this dialog. The template box, the shift list and the element list are rebuilt from the manager
 * by fillTemplates, fillShifts and fillItems; the box keeps each template's key as item data, so
 * the selection is found again by key after a refill. Every element edit builds a whole new ID
 * list and hands it to changeItems, which passes it to the manager and redraws. The manager's
 * reload signals refill the lists, and m_filling stops the box's own index signal while
 * fillTemplates runs.
 */
#include "ui/worktime/frmTemplates.h"

#include "app/ScheduleManager.h"
#include "platform/Dialogs.h"
#include "platform/ResStrings.h"
#include "ui/worktime/frmNewTemplate.h"
#include "ui_frmTemplates.h"
#include "wire/Protocol.h"

#include <QAction>
#include <QKeySequence>

// A function-local static returned by reference, so an assignment through namePrompt() replaces
// the prompt for every later call. The default runs the name dialog modally and gives nullopt
// unless it is accepted.
TfrmTemplates::NamePrompt& TfrmTemplates::namePrompt()
{
    static NamePrompt prompt = [](QWidget* parent, bool rename, const QString& current) -> std::optional<QString> {
        TfrmNewTemplate dialog(parent, rename, current);
        if (dialog.exec() != QDialog::Accepted)
            return std::nullopt;
        return dialog.name();
    };
    return prompt;
}

TfrmTemplates::TfrmTemplates(QWidget* parent)
    : TWindowBase<QDialog>(parent), ui(std::make_unique<Ui::TfrmTemplates>())
{
    ui->setupUi(this);
    // Parented to the dialog, so the manager is deleted with it.
    m_manager = new TScheduleManager(handle(), true, this);

    // With a scope widget the shortcut is a WidgetShortcut added to that widget, so it fires only
    // while that widget has focus. Delete therefore acts only in the element list, and Return or
    // Enter only in the shift list. Without a scope it works anywhere in the window.
    auto action = [this](const QKeySequence& key, const std::function<void()>& run, QWidget* scope) {
        auto* a = new QAction(this);
        a->setShortcut(key);
        a->setShortcutContext(scope ? Qt::WidgetShortcut : Qt::WindowShortcut);
        (scope ? static_cast<QWidget*>(scope) : this)->addAction(a);
        connect(a, &QAction::triggered, this, run);
    };
    action(QKeySequence(Qt::Key_Insert), [this] { btnItemAddClick(); }, nullptr);
    action(QKeySequence(Qt::Key_Delete), [this] { btnItemDeleteClick(); }, ui->lbItems);
    action(QKeySequence(Qt::CTRL | Qt::Key_Up), [this] { moveItem(-1); }, nullptr);
    action(QKeySequence(Qt::CTRL | Qt::Key_Down), [this] { moveItem(1); }, nullptr);
    action(QKeySequence(Qt::Key_F2), [this] { btnRenameClick(); }, nullptr);
    action(QKeySequence(Qt::CTRL | Qt::Key_N), [this] { btnNewClick(); }, nullptr);
    // Return and Enter are different keys: the main keyboard's and the keypad's.
    action(QKeySequence(Qt::Key_Return), [this] { btnItemAddClick(); }, ui->lbShifts);
    action(QKeySequence(Qt::Key_Enter), [this] { btnItemAddClick(); }, ui->lbShifts);

    connect(ui->btnNew, &QPushButton::clicked, this, &TfrmTemplates::btnNewClick);
    connect(ui->btnDelete, &QPushButton::clicked, this, &TfrmTemplates::btnDeleteClick);
    connect(ui->btnRename, &QPushButton::clicked, this, &TfrmTemplates::btnRenameClick);
    connect(ui->btnItemAdd, &QToolButton::clicked, this, &TfrmTemplates::btnItemAddClick);
    connect(ui->btnItemDelete, &QToolButton::clicked, this, &TfrmTemplates::btnItemDeleteClick);
    connect(ui->btnItemUp, &QToolButton::clicked, this, [this] { moveItem(-1); });
    connect(ui->btnItemDown, &QToolButton::clicked, this, [this] { moveItem(1); });
    connect(ui->btnClose, &QPushButton::clicked, this, &QDialog::reject);
    connect(ui->lbShifts, &QListWidget::itemDoubleClicked, this, &TfrmTemplates::btnItemAddClick);
    connect(ui->lbItems, &QListWidget::itemDoubleClicked, this, &TfrmTemplates::btnItemDeleteClick);
    // clear() and addItem() inside fillTemplates emit this signal; m_filling skips those calls,
    // and fillTemplates calls fillItems once itself at the end.
    connect(ui->cbTemplates, &QComboBox::currentIndexChanged, this, [this] {
        if (!m_filling)
            fillItems();
    });
    connect(ui->lbItems, &QListWidget::currentRowChanged, this, &TfrmTemplates::updateButtons);
    connect(ui->lbShifts, &QListWidget::currentRowChanged, this, &TfrmTemplates::updateButtons);

    // m_addedShown makes an added ID select its template on one reload only. For example, after ID
    // 7 is added the first reload selects the index of 7 and records 7; later reloads see 7 == 7,
    // get -1 and keep currentTemplate(), which is read before the box is cleared.
    connect(m_manager, &TScheduleManager::templatesReloaded, this, [this] {
        // A template just stored is selected (once); otherwise the selection stays.
        const quint32 addedId = m_manager->LastAddedTemplateID();
        const int added = addedId != m_addedShown ? m_manager->TemplateIndexByID(addedId) : -1;
        m_addedShown = addedId;
        fillTemplates(added >= 0 ? added : currentTemplate());
    });
    connect(m_manager, &TScheduleManager::schedulesReloaded, this, [this] {
        fillShifts();
        fillItems();
    });
    connect(m_manager, &TScheduleManager::failed, this, [](const QString&, int code) { showFailure(code); });

    // fillTemplates(-1) falls back to the last template, or to none when there are none.
    fillShifts();
    fillTemplates(-1);
}

TfrmTemplates::~TfrmTemplates() = default;

void TfrmTemplates::onAnswer(const QString& uid, int code)
{
    m_manager->handleResult(uid, code);
}

void TfrmTemplates::onNotice(const QString& name, int code)
{
    m_manager->handleResult(name, code);
}

int TfrmTemplates::currentTemplate() const
{
    // An empty box gives invalid data and so -1. Otherwise the stored key is mapped to the
    // manager's current index, which is the box row only while both lists are in the same order.
    const QVariant key = ui->cbTemplates->currentData();
    return key.isValid() ? m_manager->TemplateIndexByKey(key.toULongLong()) : -1;
}

bool TfrmTemplates::selectTemplate(int index)
{
    const TScheduleManager::TTemplate* t = m_manager->TemplateByIndex(index);
    if (!t)
        return false;
    // This emits currentIndexChanged outside a fill, so the element list follows the new template.
    ui->cbTemplates->setCurrentIndex(ui->cbTemplates->findData(QVariant::fromValue(t->Key)));
    return true;
}

void TfrmTemplates::fillTemplates(int select)
{
    m_filling = true;
    ui->cbTemplates->clear();
    for (int i = 0; i < m_manager->TemplatesCount(); ++i) {
        const TScheduleManager::TTemplate* t = m_manager->TemplateByIndex(i);
        ui->cbTemplates->addItem(t->Name, QVariant::fromValue(t->Key));
    }
    // Any index out of range selects the last template; with no templates that is -1, an empty
    // selection.
    if (select < 0 || select >= m_manager->TemplatesCount())
        select = m_manager->TemplatesCount() - 1;
    ui->cbTemplates->setCurrentIndex(select);
    m_filling = false;
    fillItems();
}

void TfrmTemplates::fillShifts()
{
    const int row = ui->lbShifts->currentRow();
    ui->lbShifts->clear();
    for (const TScheduleManager::TNamedID& s : m_manager->Schedules()) {
        auto* item = new QListWidgetItem(s.Name, ui->lbShifts);
        item->setData(Qt::UserRole, s.ID);
    }
    // Keeps the old row where it still exists. For example, row 5 with 3 shifts left becomes row
    // 2; -1 stays -1.
    ui->lbShifts->setCurrentRow(std::min(row, ui->lbShifts->count() - 1));
    updateButtons();
}

void TfrmTemplates::fillItems()
{
    const int row = ui->lbItems->currentRow();
    ui->lbItems->clear();
    if (const TScheduleManager::TTemplate* t = m_manager->TemplateByIndex(currentTemplate()))
        for (qint32 id : t->Items) {
            auto* item = new QListWidgetItem(m_manager->ScheduleCaptionByID(id), ui->lbItems);
            item->setData(Qt::UserRole, id);
        }
    // With no previous selection the element list is left without a current row.
    if (row >= 0)
        ui->lbItems->setCurrentRow(std::min(row, ui->lbItems->count() - 1));
    updateButtons();
}

void TfrmTemplates::updateButtons()
{
    const bool any = m_manager->TemplatesCount() > 0;
    const bool tmpl = currentTemplate() >= 0;
    const int row = ui->lbItems->currentRow();
    const int count = ui->lbItems->count();
    ui->btnDelete->setEnabled(any && tmpl);
    ui->btnRename->setEnabled(any && tmpl);
    ui->btnItemAdd->setEnabled(tmpl && ui->lbShifts->currentRow() >= 0);
    ui->btnItemDelete->setEnabled(tmpl && row >= 0);
    // For example, with 3 elements and row 2 selected, Down is off because 2 is not below count -
    // 1 = 2.
    ui->btnItemUp->setEnabled(tmpl && row > 0);
    ui->btnItemDown->setEnabled(tmpl && row >= 0 && row < count - 1);
}

void TfrmTemplates::btnNewClick()
{
    const std::optional<QString> name = namePrompt()(this, false, QString());
    // Names made only of spaces are refused; an accepted name is passed on untrimmed.
    if (!name || name->trimmed().isEmpty())
        return;
    // NewTemplateWithName gives the index to select; an index out of range falls back to the last
    // template in fillTemplates.
    fillTemplates(m_manager->NewTemplateWithName(*name));
}

void TfrmTemplates::btnRenameClick()
{
    const int index = currentTemplate();
    const TScheduleManager::TTemplate* t = m_manager->TemplateByIndex(index);
    if (!t)
        return;
    const std::optional<QString> name = namePrompt()(this, true, t->Name);
    if (!name || name->trimmed().isEmpty())
        return;
    m_manager->RenameTemplate(index, *name);
    fillTemplates(index);
}

void TfrmTemplates::btnDeleteClick()
{
    const int index = currentTemplate();
    if (index < 0)
        return;
    if (!MessageBox::show(ResStr(Rs::TemplateQuestionCaption), ResStr(Rs::TemplateDeleteQuestion),
                          MessageBox::Kind::Question))
        return;
    m_manager->DeleteTemplate(index);
    // Keeps the same position or the new last one. Deleting index 4 of 5 leaves 4 templates, so
    // min(4, 3) selects 3; deleting the only one gives -1.
    fillTemplates(std::min(index, m_manager->TemplatesCount() - 1));
}

void TfrmTemplates::changeItems(const QList<qint32>& items, int selectRow)
{
    const int index = currentTemplate();
    m_manager->SetTemplateItems(index, items);
    // fillItems restores the old row first, and the next line then moves the selection to
    // selectRow.
    fillItems();
    ui->lbItems->setCurrentRow(selectRow);
    updateButtons();
}

void TfrmTemplates::btnItemAddClick()
{
    const TScheduleManager::TTemplate* t = m_manager->TemplateByIndex(currentTemplate());
    QListWidgetItem* shift = ui->lbShifts->currentItem();
    if (!t || !shift)
        return;
    QList<qint32> items = t->Items;
    // For example, with row 2 selected the shift goes in at 3; with no selection (-1) it goes in
    // at 0.
    const int at = ui->lbItems->currentRow() + 1; // after the selected element, first when none
    items.insert(at, shift->data(Qt::UserRole).toInt());
    changeItems(items, at);
}

void TfrmTemplates::btnItemDeleteClick()
{
    const TScheduleManager::TTemplate* t = m_manager->TemplateByIndex(currentTemplate());
    const int row = ui->lbItems->currentRow();
    if (!t || row < 0 || row >= t->Items.size())
        return;
    QList<qint32> items = t->Items;
    items.removeAt(row);
    // Removing the last element selects the new last one; removing the only element leaves -1, no
    // selection.
    changeItems(items, std::min(row, int(items.size()) - 1));
}

void TfrmTemplates::moveItem(int step)
{
    const TScheduleManager::TTemplate* t = m_manager->TemplateByIndex(currentTemplate());
    const int row = ui->lbItems->currentRow();
    const int to = row + step;
    // Moving the first element up (to = -1) or the last one down (to = size) is ignored.
    if (!t || row < 0 || to < 0 || to >= t->Items.size())
        return;
    QList<qint32> items = t->Items;
    items.swapItemsAt(row, to);
    changeItems(items, to);
}
