/*
 * Backs the controller table with a vector of Row copies taken from ControllerList, so the view
 * never reads the controller objects themselves. load() rebuilds all rows, then turns off the
 * events box of rows whose address is in the events file. applyChange and UpdateControllerOnline
 * patch single rows afterwards and emit the matching model signals. The file is rewritten through
 * saveEventsFile after a box change, or after an edit or removal that alters the set of addresses
 * that are off. Each write lists the rows that are off, followed by m_otherAddresses, and no write
 * is made if load found the file present but unreadable.
 */
#include "ui/main/ControllerGridModel.h"
#include "platform/ResStrings.h"

#include "model/Controller.h"
#include "ui/main/LogPages.h"

#include <QFile>
#include <QFileInfo>
#include <QHash>
#include <QSaveFile>
#include <QTextStream>

TControllerGridModel::TControllerGridModel(const QString& eventsFile, QObject* parent)
    : QAbstractTableModel(parent), m_eventsFile(eventsFile)
{
}

int TControllerGridModel::rowCount(const QModelIndex& parent) const
{
    // A flat table: only the invisible root has rows.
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
    const int col = index.column();
    if (role == Qt::DisplayRole) {
        switch (col) {
        case colNo: return r.no;
        case colIP: return r.ip;
        case colPort: return QString::number(r.port);
        case colDescription: return r.description;
        case colReader1:
        case colReader2:
        case colReader3:
        // The four reader columns are consecutive, so colReader3, for example, maps to readers[2].
        case colReader4: return r.readers[col - colReader1];
        case colID: return QString::number(r.id);
        // The status word follows r.shown, not r.online, so a state above 2 keeps the last word.
        case colStatus: return statusText(r);
        case colOnline: return QString::number(r.online);
        default: return {};
        }
    }
    // Only colEvents answers CheckStateRole, which is what makes its box appear.
    if (role == Qt::CheckStateRole && col == colEvents)
        return r.events ? Qt::Checked : Qt::Unchecked;
    if (role == Qt::BackgroundRole) {
        // Online states 0, 1 and 2 each tint the whole row; any other value gives the default
        // background.
        switch (r.online) {
        case 0: return WinColor(0xC0C0C0);
        case 1: return WinColor(0x0000FF);
        case 2: return WinColor(0xC0DCC0);
        default: return {};
        }
    }
    return {};
}

bool TControllerGridModel::setData(const QModelIndex& index, const QVariant& value, int role)
{
    if (!index.isValid() || index.column() != colEvents || role != Qt::CheckStateRole)
        return false;
    // Edits go through setEventsShown, so a box ticked in the view also rewrites the file.
    return setEventsShown(index.row(), value.toInt() == Qt::Checked);
}

Qt::ItemFlags TControllerGridModel::flags(const QModelIndex& index) const
{
    if (!index.isValid())
        return Qt::NoItemFlags;
    Qt::ItemFlags f = Qt::ItemIsEnabled | Qt::ItemIsSelectable;
    if (index.column() == colEvents)
        f |= Qt::ItemIsUserCheckable;
    return f;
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
    case colReader1:
    case colReader2:
    case colReader3:
    // For example, colReader2 gives the reader header text filled with 2.
    case colReader4: return ResStr(Rs::ColReaderN).arg(section - colReader1 + 1);
    case colID: return QStringLiteral("ID_CONTROLLER");
    case colStatus: return ResStr(Rs::ColStatus);
    case colOnline: return QStringLiteral("Controller Online");
    case colEvents: return ResStr(Rs::ColEvents);
    default: return {};
    }
}

TControllerGridModel::Row TControllerGridModel::rowFrom(const TController& c)
{
    Row r;
    r.id = c.ID();
    r.ip = c.IP();
    r.port = c.Port();
    r.description = c.Description();
    for (int n = 1; n <= 4; ++n)
        r.readers[n - 1] = c.RFID_Description(n);
    r.online = c.Online();
    return r;
}

void TControllerGridModel::load()
{
    beginResetModel();
    m_rows.clear();
    for (const auto& c : ControllerList()) {
        m_rows.push_back(rowFrom(*c));
        // Row numbers are 1-based positions in list order.
        m_rows.back().no = int(m_rows.size());
    }
    m_otherAddresses.clear();
    QString error;
    m_fileUnreadable = false;
    if (!m_eventsFile.isEmpty()) {
        const QStringList hidden = readEventsFile(m_eventsFile, &error);
        // A read error counts as unreadable only when the file exists; if a missing file could not
        // be created, later saves still try to write it.
        m_fileUnreadable = !error.isEmpty() && QFileInfo::exists(m_eventsFile);
        // The n-th line of an address turns off the n-th row of that address,
        // so that rows sharing an address come back as they were written.
        QHash<QString, size_t> from;
        for (const QString& address : hidden) {
            // Worked example: with address A on rows 0 and 2, the first A line clears row 0 and
            // sets from to 1, and the second clears row 2 and sets from to 3. A third A line on a
            // three-row grid finds no row and goes to m_otherAddresses.
            size_t i = from.value(address, 0);
            while (i < m_rows.size() && m_rows[i].ip != address)
                ++i;
            if (i < m_rows.size()) {
                m_rows[i].events = false;
                from.insert(address, i + 1);
            } else {
                // Once an address has run out of rows, its later lines skip the search and are all
                // kept as other addresses.
                from.insert(address, m_rows.size());
                m_otherAddresses << address;
            }
        }
    }
    endResetModel();
    // A creation or read problem is reported after the reset, and the grid still shows all rows
    // with the boxes as far as they were applied.
    if (!error.isEmpty())
        Q_EMIT eventsFileProblem(error);
}

void TControllerGridModel::applyChange(TQueueAction action, const TController& c)
{
    const int at = rowOf(c.ID());
    switch (action) {
    case qaAdd:
    case qaEdit: {
        Row r = rowFrom(c);
        // The state the record carries, at once.
        r.shown = r.online <= 2 ? r.online : -1;
        // An unknown ID is appended at the bottom with the next number.
        if (at < 0) {
            const int n = int(m_rows.size());
            r.no = n + 1;
            beginInsertRows({}, n, n);
            m_rows.push_back(std::move(r));
            endInsertRows();
            return;
        }
        Row& old = m_rows[size_t(at)];
        // An edit keeps the row's box and number; only the controller's data is replaced.
        r.events = old.events;
        r.no = old.no;
        // A row whose box is off and whose address changes alters the file's list; the save runs
        // after the assignment, so the new address is written.
        const bool moved = !old.events && old.ip != r.ip;
        old = std::move(r);
        Q_EMIT dataChanged(index(at, 0), index(at, colCount - 1));
        if (moved)
            saveEventsFile();
        return;
    }
    case qaDelete: {
        if (at < 0)
            return;
        // Read before the erase: only removing a row whose box is off changes the file.
        const bool hidden = !m_rows[size_t(at)].events;
        beginRemoveRows({}, at, at);
        m_rows.erase(m_rows.begin() + at);
        endRemoveRows();
        // The rows below are numbered again.
        for (size_t i = size_t(at); i < m_rows.size(); ++i)
            m_rows[i].no = int(i) + 1;
        // Renumbering is signalled only when rows follow the removed one.
        if (at < int(m_rows.size()))
            Q_EMIT dataChanged(index(at, colNo), index(int(m_rows.size()) - 1, colNo));
        if (hidden)
            saveEventsFile();
        return;
    }
    default:
        return;
    }
}

QString TControllerGridModel::statusText(const Row& r) const
{
    switch (r.shown) {
    case 0: return ResStr(Rs::StateNoLink);
    case 1: return ResStr(Rs::StateBadParameters);
    // -1, and any value other than 0 or 1, shows "OK".
    default: return QStringLiteral("OK");
    }
}

void TControllerGridModel::retranslate()
{
    Q_EMIT headerDataChanged(Qt::Horizontal, 0, colCount - 1);
    if (!m_rows.empty())
        Q_EMIT dataChanged(index(0, colStatus), index(int(m_rows.size()) - 1, colStatus));
}

bool TControllerGridModel::UpdateControllerOnline(quint32 id, quint8 value)
{
    const int at = rowOf(id);
    if (at < 0)
        return false;
    Row& r = m_rows[size_t(at)];
    // An unchanged state emits nothing and returns false.
    if (r.online == value)
        return false;
    r.online = value;
    if (value <= 2) // other values leave the word as it was
        r.shown = value;
    Q_EMIT dataChanged(index(at, 0), index(at, colCount - 1));
    return true;
}

bool TControllerGridModel::isEventVisible(const QString& address) const
{
    for (const Row& r : m_rows)
        if (r.ip == address)
            return r.events;
    return true;
}

bool TControllerGridModel::setEventsShown(int row, bool shown)
{
    if (row < 0 || size_t(row) >= m_rows.size())
        return false;
    Row& r = m_rows[size_t(row)];
    // Setting a box to the value it already has writes no file but still returns true.
    if (r.events != shown) {
        r.events = shown;
        Q_EMIT dataChanged(index(row, colEvents), index(row, colEvents));
        saveEventsFile();
    }
    return true;
}

quint32 TControllerGridModel::idAt(int row) const
{
    // A row out of range gives ID 0.
    return row >= 0 && size_t(row) < m_rows.size() ? m_rows[size_t(row)].id : 0;
}

int TControllerGridModel::rowOf(quint32 id) const
{
    for (size_t i = 0; i < m_rows.size(); ++i)
        if (m_rows[i].id == id)
            return int(i);
    return -1;
}

void TControllerGridModel::saveEventsFile()
{
    if (m_eventsFile.isEmpty())
        return;
    // Overwriting a file that could not be read would drop its addresses, so the save is refused
    // and reported instead.
    if (m_fileUnreadable) {
        Q_EMIT eventsFileProblem(ResStr(Rs::EventsFileNotWritten).arg(m_eventsFile, ResStr(Rs::EventsFileKept)));
        return;
    }
    QStringList addresses;
    for (const Row& r : m_rows)
        if (!r.events)
            addresses << r.ip;
    // Addresses that matched no row are appended after the grid's own, so they stay in the file.
    addresses << m_otherAddresses;
    QString error;
    if (!writeEventsFile(m_eventsFile, addresses, &error))
        Q_EMIT eventsFileProblem(error);
}

QStringList TControllerGridModel::readEventsFile(const QString& fileName, QString* error)
{
    QStringList out;
    QFile f(fileName);
    if (!f.exists()) {
        // A missing file is created empty, and any error from that goes to error.
        writeEventsFile(fileName, {}, error);
        return out;
    }
    if (!f.open(QIODevice::ReadOnly | QIODevice::Text)) {
        if (error)
            *error = ResStr(Rs::EventsFileNotRead).arg(fileName, f.errorString());
        return out;
    }
    QTextStream in(&f);
    QString line;
    // Blank lines are skipped, but lines are not trimmed, so an address with trailing spaces
    // matches no row's ip.
    while (in.readLineInto(&line))
        if (!line.isEmpty())
            out << line;
    return out;
}

bool TControllerGridModel::writeEventsFile(const QString& fileName, const QStringList& addresses, QString* error)
{
    QSaveFile f(fileName);
    QByteArray bytes;
    for (const QString& a : addresses)
        bytes += a.toUtf8() + '\n';
    // QSaveFile writes to a temporary file and replaces the target only on commit, so a failed or
    // short write leaves the old file in place.
    if (f.open(QIODevice::WriteOnly) && f.write(bytes) == bytes.size() && f.commit())
        return true;
    if (error)
        *error = ResStr(Rs::EventsFileNotWritten).arg(fileName, f.errorString());
    return false;
}
