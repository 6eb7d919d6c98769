/*
 * Presents the filtered user list to Qt views as a twenty-column table, with every cell computed
 * on request from the TUser at that row, so no user data is cached. The store's usersAboutToChange
 * and usersChanged signals bracket a model reset through beginChange and endChange, and while that
 * bracket is open the model reports no rows and no data. Single-row edits arrive through
 * userRowChanged as dataChanged. The static helpers (cellText, exportValue, designWidth, caption)
 * need no instance, and the same texts feed both the views and the workbook export.
 */
#include "ui/main/UsersViewModel.h"
#include "platform/ResStrings.h"

#include "model/Store.h"
#include "model/User.h"
#include "model/UserList.h"
#include "platform/DateTimeText.h"

#include <QColor>
#include <QPainter>
#include <QPainterPath>
#include <QPixmap>

namespace {

const QString kTick = QStringLiteral("   \u2713  ");
const QString kInfinity = QStringLiteral("\u221E");

// Gives a single space rather than an empty string, so cells of a user without a subscription are
// still not empty.
QString orBlank(bool enabled, const QString& s)
{
    return enabled ? s : QStringLiteral(" ");
}

} // namespace

TUsersViewModel::TUsersViewModel(QObject* parent) : QAbstractTableModel(parent)
{
    // The store drives every refresh of this model. The about-to-change and changed pair becomes
    // one reset, and a per-row change becomes a dataChanged.
    connect(&Store(), &TStore::usersAboutToChange, this, &TUsersViewModel::beginChange);
    connect(&Store(), &TStore::usersChanged, this, &TUsersViewModel::endChange);
    connect(&Store(), &TStore::userRowChanged, this, &TUsersViewModel::refreshRow);
}

int TUsersViewModel::rowCount(const QModelIndex& parent) const
{
    // Reports zero rows while a change is open, so no view asks for rows of a list that is being
    // rebuilt.
    return parent.isValid() || m_changing ? 0 : int(FilteredUserList().size());
}

int TUsersViewModel::columnCount(const QModelIndex& parent) const
{
    return parent.isValid() ? 0 : kColumns;
}

const TUser* TUsersViewModel::userAt(int row)
{
    const auto& list = FilteredUserList();
    // Bounds-checks the row because views can still hold indexes from before the last reset. Any
    // row outside the list gives nullptr.
    return row >= 0 && row < list.size() ? list.at(row) : nullptr;
}

QVariant TUsersViewModel::data(const QModelIndex& index, int role) const
{
    // Between beginChange and endChange the filtered list may be half rebuilt, so every role
    // answers empty.
    if (m_changing || !index.isValid())
        return {};
    const TUser* u = userAt(index.row());
    if (!u)
        return {};
    switch (role) {
    case Qt::DisplayRole: return cellText(*u, index.column());
    case Qt::DecorationRole:
        // Only the screen-name column has an icon. A DIRECTION() of 1 picks the "in" image, and
        // any other value picks "out".
        return index.column() == colScreenName ? QVariant(presenceIcon(u->DIRECTION() == 1)) : QVariant();
    case Qt::ToolTipRole: return index.column() == colScreenName ? QVariant(u->FullName()) : QVariant();
    case Qt::TextAlignmentRole:
        switch (index.column()) {
        case colID:
        case colCard:
        // The ID, card and passes columns hold numbers and are right-aligned. All other columns
        // keep the view's default alignment.
        case colPasses: return int(Qt::AlignRight | Qt::AlignVCenter);
        default: return {};
        }
    default: return {};
    }
}

QVariant TUsersViewModel::headerData(int section, Qt::Orientation o, int role) const
{
    if (o == Qt::Horizontal && role == Qt::DisplayRole)
        return caption(section);
    return {};
}

QString TUsersViewModel::caption(int column)
{
    switch (column) {
    case colScreenName: return ResStr(Rs::UserColScreenName);
    case colExtId: return ResStr(Rs::UserColExtId);
    case colFirstName: return ResStr(Rs::UserColFirstName);
    case colSurName: return ResStr(Rs::UserColSurName);
    case colLastName: return ResStr(Rs::UserColLastName);
    case colPlate: return ResStr(Rs::UserColPlate);
    case colAdditionalInfo: return ResStr(Rs::UserColAdditionalInfo);
    // These three captions are fixed strings, so they do not change when the language changes.
    case colID: return QStringLiteral("ID");
    case colEnabled: return QStringLiteral("Enabled");
    case colDT: return QStringLiteral("DT");
    case colCard: return ResStr(Rs::UserColCard);
    case colCardDescription: return ResStr(Rs::UserColCardDescription);
    case colDepartment: return ResStr(Rs::UserColDepartment);
    case colJobPosition: return ResStr(Rs::UserColJobPosition);
    case colSubscription: return ResStr(Rs::UserColSubscription);
    case colStart: return ResStr(Rs::UserColStart);
    case colValidity: return ResStr(Rs::UserColValidity);
    case colPasses: return ResStr(Rs::UserColPassCount);
    case colDays: return ResStr(Rs::UserColDays);
    case colRepetition: return ResStr(Rs::UserColRepetition);
    default: return {};
    }
}

int TUsersViewModel::designWidth(int column, qint32 variant)
{
    // The table is indexed by Column. For example, colID (7) gives 0, so the column is hidden, and
    // colPasses (17) gives -1, so it keeps the view's default width.
    static constexpr int kWidths[kColumns] = {200, 80, 100, 100, 100, 0,   180, 0,   0,   0,
                                              80,  0,  160, 160, 100, 130, 80,  -1,  100, 110};
    if (column == colPlate)
        return variant == 11 ? 80 : 0;
    return column >= 0 && column < kColumns ? kWidths[column] : 0;
}

QString TUsersViewModel::cellText(const TUser& u, int column)
{
    // The five subscription columns after colSubscription show only blanks when this flag is zero.
    const bool sub = u.abonament_enabled() != 0;
    switch (column) {
    case colScreenName: return u.MANDATORY_INFO();
    case colExtId: return u.ExtId();
    case colFirstName: return u.FIRST_NAME();
    case colSurName: return u.SUR_NAME();
    case colLastName: return u.LAST_NAME();
    case colPlate: return u.LICENSE_PLATE();
    case colAdditionalInfo: return u.ADDITIONAL_INFO();
    case colID: return QString::number(u.ID());
    case colEnabled: return QStringLiteral("1");
    case colDT: return QString();
    case colCard: return QString::number(u.CARD());
    case colCardDescription: return u.CARD_DESCRIPTION().trimmed();
    case colDepartment: return u.DEPT_NAME().trimmed();
    case colJobPosition: return u.JOB_POSITION_NAME().trimmed();
    case colSubscription: return sub ? kTick : QStringLiteral("      ");
    case colStart:
        return orBlank(sub, DateTimeText::formatDateTime(ReadRules::ToQDateTime(u.abonament_start())));
    case colValidity: return orBlank(sub, validityText(u));
    case colPasses:
        // A pass count of zero is shown as the infinity sign rather than as "0".
        return orBlank(sub, u.abonament_count() == 0 ? kInfinity : QString::number(u.abonament_count()));
    case colDays: return orBlank(sub, weekdayPattern(u.abonament_dow()));
    case colRepetition: return sub && u.abonament_repeat() ? kTick : QStringLiteral(" ");
    default: return {};
    }
}

QVariant TUsersViewModel::exportValue(const TUser& u, int column)
{
    const bool sub = u.abonament_enabled() != 0;
    // Whole numbers up to 2^53 are exact in a workbook's numbers.
    constexpr quint64 kExact = quint64(1) << 53;
    switch (column) {
    case colID:
        if (u.ID() < kExact)
            return double(u.ID());
        break;
    case colCard:
        if (u.CARD() < kExact)
            return double(u.CARD());
        break;
    case colPasses:
        if (sub && u.abonament_count() != 0)
            return double(u.abonament_count());
        break;
    case colStart:
        if (sub)
            return ReadRules::ToQDateTime(u.abonament_start());
        break;
    default: break;
    }
    return cellText(u, column);
}

QString TUsersViewModel::validityText(const TUser& u)
{
    const qint32 n = u.abonament_validitycount();
    if (n == 0)
        return kInfinity;
    const QString count = QString::number(n);
    switch (u.abonament_validitytype()) {
    case 0: return count + QLatin1Char(' ') + ResStr(n == 1 ? Rs::ValidityHour : Rs::ValidityHours);
    case 1: return count + QLatin1Char(' ') + ResStr(n == 1 ? Rs::ValidityDay : Rs::ValidityDays);
    case 2: return count + QLatin1Char(' ') + ResStr(n == 1 ? Rs::ValidityMonth : Rs::ValidityMonths);
    // An unknown validity type gives just the number with no unit. For example, type 1 with n = 3
    // gives "3 " followed by the plural day word.
    default: return count;
    }
}

QString TUsersViewModel::weekdayPattern(quint8 mask)
{
    QStringList letters = ResStr(Rs::WeekdayLetters).split(QLatin1Char(' '), Qt::SkipEmptyParts);
    // Pads a translation that splits into fewer than seven parts, so letters.at(day) stays in
    // range for every day.
    while (letters.size() < 7) // a short translation still gives seven parts
        letters.append(QStringLiteral("?"));
    QStringList parts;
    for (int day = 0; day < 7; ++day)
        parts << ((mask >> day) & 1 ? letters.at(day) : QStringLiteral("x"));
    return parts.join(QLatin1Char('-'));
}

QIcon TUsersViewModel::presenceIcon(bool in)
{
    // The two icons are drawn once per process on first use and then returned from this cache.
    static QIcon icons[2];
    QIcon& icon = icons[in ? 1 : 0];
    if (icon.isNull()) {
        // A head and shoulders: green for in, grey for out.
        for (int size : {16, 32, 48}) {
            QPixmap p(size, size);
            p.fill(Qt::transparent);
            QPainter g(&p);
            g.setRenderHint(QPainter::Antialiasing);
            const QColor fill = in ? QColor(46, 160, 67) : QColor(150, 150, 150);
            g.setPen(QPen(fill.darker(140), qMax(1.0, size / 24.0)));
            g.setBrush(fill);
            const qreal s = size;
            g.drawEllipse(QRectF(s * 0.32, s * 0.08, s * 0.36, s * 0.36));
            QPainterPath body;
            body.moveTo(s * 0.12, s * 0.94);
            body.cubicTo(s * 0.12, s * 0.56, s * 0.88, s * 0.56, s * 0.88, s * 0.94);
            body.closeSubpath();
            g.drawPath(body);
            icon.addPixmap(p);
        }
    }
    return icon;
}

void TUsersViewModel::beginChange()
{
    // A nested begin does nothing, so only the first begin starts the reset and emits
    // aboutToReset.
    if (m_changing)
        return;
    Q_EMIT aboutToReset();
    beginResetModel();
    m_changing = true;
}

void TUsersViewModel::endChange()
{
    // An end without a matching begin still opens a reset itself. This keeps beginResetModel and
    // endResetModel paired.
    if (!m_changing) {
        Q_EMIT aboutToReset();
        beginResetModel();
    }
    m_changing = false;
    endResetModel();
    // wasReset comes after endResetModel, so receivers see the rebuilt rows when they restore
    // their selection.
    Q_EMIT wasReset();
}

void TUsersViewModel::refreshRow(qsizetype row)
{
    // Ignored during a change, because the coming reset redraws every row anyway. Rows outside the
    // list are dropped.
    if (!m_changing && row >= 0 && row < FilteredUserList().size())
        Q_EMIT dataChanged(index(int(row), 0), index(int(row), kColumns - 1));
}

void TUsersViewModel::retranslate()
{
    Q_EMIT headerDataChanged(Qt::Horizontal, 0, kColumns - 1);
    const int rows = rowCount();
    // Refreshes only DisplayRole, and only when there are rows, because an empty model has no
    // valid range to name.
    if (rows > 0)
        Q_EMIT dataChanged(index(0, 0), index(rows - 1, kColumns - 1), {Qt::DisplayRole});
}
