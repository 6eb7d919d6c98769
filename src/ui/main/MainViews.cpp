/*
 * Two Qt models for the main window's central area. TUsersViewModel holds no rows of its own and
 * reads the filtered user list on every call, so the store's usersAboutToChange and usersChanged
 * signals must bracket each change of that list for the view's reset to stay in step.
 * TControllerGridModel copies the controller list into its own rows on load. After that, it
 * updates only the online state of single rows as the store reports it, and its status text reads
 * OK until the first reported state.
 */
#include "ui/main/MainViews.h"
#include "platform/ResStrings.h"

#include "model/Controller.h"
#include "model/Store.h"
#include "model/UserList.h"
#include "ui/main/LogPages.h"

#include <QColor>

int TUsersViewModel::rowCount(const QModelIndex& parent) const
{
    // A flat list: a valid parent has no children.
    return parent.isValid() ? 0 : int(FilteredUserList().size());
}

QVariant TUsersViewModel::data(const QModelIndex& index, int role) const
{
    const auto& list = FilteredUserList();
    // The row is checked against the list's current size, so a stale index yields an empty value
    // instead of reading past the end.
    if (!index.isValid() || index.row() >= list.size())
        return {};
    const TUser* u = list.at(index.row());
    switch (role) {
    case Qt::DisplayRole: return u->MANDATORY_INFO();
    case Qt::ToolTipRole: return u->FullName();
    // Users whose DIRECTION is 1 are drawn dark green; the rest use the view's default colour.
    case Qt::ForegroundRole: return u->DIRECTION() == 1 ? QColor(Qt::darkGreen) : QVariant();
    default: return {};
    }
}

TUsersViewModel::TUsersViewModel(QObject* parent) : QAbstractListModel(parent)
{
    connect(&Store(), &TStore::usersAboutToChange, this, &TUsersViewModel::beginChange);
    connect(&Store(), &TStore::usersChanged, this, &TUsersViewModel::refresh);
    connect(&Store(), &TStore::userRowChanged, this, &TUsersViewModel::refreshRow);
}

void TUsersViewModel::beginChange()
{
    // m_resetting makes a repeated usersAboutToChange harmless, because beginResetModel is not
    // called a second time before the matching endResetModel.
    if (m_resetting)
        return;
    m_resetting = true;
    beginResetModel();
}

void TUsersViewModel::refresh()
{
    // Works with or without a preceding beginChange. If none came, the reset is opened here, so
    // endResetModel always follows a beginResetModel.
    if (!m_resetting)
        beginResetModel();
    m_resetting = false;
    endResetModel();
}

void TUsersViewModel::refreshRow(qsizetype row)
{
    // A row outside the current filtered list emits nothing.
    if (row >= 0 && row < FilteredUserList().size())
        emit dataChanged(index(int(row)), index(int(row)));
}

TControllerGridModel::TControllerGridModel(QObject* parent) : QAbstractTableModel(parent)
{
    // The grid keeps its own rows: it is rebuilt once the store's list changed.
    connect(&Store(), &TStore::controllersChanged, this, &TControllerGridModel::load);
    // A state change touches only the matching row; the grid is not reloaded.
    connect(&Store(), &TStore::controllerStateChanged, this, &TControllerGridModel::UpdateControllerOnline);
}

int TControllerGridModel::rowCount(const QModelIndex& parent) const
{
    return parent.isValid() ? 0 : int(m_rows.size());
}

int TControllerGridModel::columnCount(const QModelIndex& parent) const
{
    return parent.isValid() ? 0 : colCount;
}

QVariant TControllerGridModel::data(const QModelIndex& index, int role) const
{
    if (!index.isValid() || size_t(index.row()) >= m_rows.size())
        return {};
    const Row& r = m_rows[size_t(index.row())];
    if (role == Qt::DisplayRole) {
        switch (index.column()) {
        // The number column shows the position, with row 0 shown as 1, and no stored value.
        case colNo: return index.row() + 1;
        case colIP: return r.ip;
        case colPort: return QString::number(r.port);
        case colDescription: return r.description;
        case colID: return QString::number(r.id);
        case colStatus: return statusText(r);
        case colOnline: return QString::number(r.online);
        default: return {};
        }
    }
    if (role == Qt::BackgroundRole) {
        // The background follows online values 0, 1 and 2; any other value leaves the view's
        // default.
        switch (r.online) {
        case 0: return WinColor(0xC0C0C0);
        case 1: return WinColor(0x0000FF);
        case 2: return WinColor(0xC0DCC0);
        default: return {};
        }
    }
    return {};
}

QVariant TControllerGridModel::headerData(int section, Qt::Orientation o, int role) const
{
    if (o != Qt::Horizontal || role != Qt::DisplayRole)
        return {};
    switch (section) {
    case colNo: return QStringLiteral("№");
    case colIP: return ResStr(Rs::ColIP);
    case colPort: return ResStr(Rs::ColPort);
    case colDescription: return ResStr(Rs::ColDescription);
    case colID: return QStringLiteral("ID_CONTROLLER");
    case colStatus: return ResStr(Rs::ColStatus);
    case colOnline: return QStringLiteral("Controller Online");
    default: return {};
    }
}

void TControllerGridModel::load()
{
    // The online value is copied at load, so the background shows it at once. reported starts
    // false, so the status text stays OK until a state change arrives. The reset also drops the
    // views' selection in this grid.
    beginResetModel();
    m_rows.clear();
    for (const auto& c : ControllerList())
        m_rows.push_back({c->ID(), c->IP(), c->Port(), c->Description(), c->Online(), false});
    endResetModel();
}

QString TControllerGridModel::statusText(const Row& r)
{
    // Until a state is reported, the text is OK whatever online holds. After that, 0 and 1 have
    // their own texts and 2 reads OK.
    if (!r.reported)
        return QStringLiteral("OK");
    switch (r.shown) {
    case 0: return ResStr(Rs::StateNoLink);
    case 1: return ResStr(Rs::StateBadParameters);
    default: return QStringLiteral("OK");
    }
}

void TControllerGridModel::retranslate()
{
    // Headers and the status column are signalled, since their texts come from resource strings.
    Q_EMIT headerDataChanged(Qt::Horizontal, 0, colCount - 1);
    if (!m_rows.empty())
        Q_EMIT dataChanged(index(0, colStatus), index(int(m_rows.size()) - 1, colStatus));
}

// Only the first row with this id is changed, and a value equal to the stored one returns false
// without emitting. For example, a row loaded with online 0 receives 1: online becomes 1, reported
// becomes true and shown becomes 1, so the status reads the bad-parameters text and the whole row
// is repainted. A value such as 5 changes online, so the background falls back to the default,
// while the status keeps the earlier text.
bool TControllerGridModel::UpdateControllerOnline(quint32 id, quint8 value)
{
    for (size_t i = 0; i < m_rows.size(); ++i) {
        Row& r = m_rows[i];
        if (r.id != id)
            continue;
        if (r.online == value)
            return false;
        r.online = value;
        if (value <= 2) { // other values leave the text as it was
            r.reported = true;
            r.shown = value;
        }
        emit dataChanged(index(int(i), 0), index(int(i), colCount - 1));
        return true;
    }
    return false;
}
