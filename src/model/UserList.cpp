#include "model/UserList.h"

#include <QRegularExpression>
#include <algorithm>

namespace {

// The filter text prepared once for a whole pass over the list.
struct PreparedFilter {
    QString text;    // as typed
    QString trimmed; // without leading and trailing blanks
    bool exact = false;
    QString exactText;
    QRegularExpression pattern;

    PreparedFilter(const QString& t, int mode_) : text(t), trimmed(t.trimmed()), mode(mode_)
    {
        if (trimmed.size() >= 2 && trimmed.startsWith(QLatin1Char('"')) &&
            trimmed.endsWith(QLatin1Char('"'))) {
            exact = true;
            exactText = trimmed.mid(1, trimmed.size() - 2);
            return;
        }
        // Words in order with anything between them. The words are taken as
        // the operator typed them; a pattern that does not compile matches nothing.
        QString p = trimmed;
        p.replace(QRegularExpression(QStringLiteral(" +")), QStringLiteral(" "));
        p.replace(QLatin1Char(' '), QStringLiteral(".+ "));
        pattern = QRegularExpression(p, QRegularExpression::CaseInsensitiveOption |
                                            QRegularExpression::UseUnicodePropertiesOption);
    }

    bool matches(const TUser& u) const
    {
        if (!textMatches(u))
            return false;
        switch (mode) {
        case 0: return u.Enabled();
        case 1: return u.Enabled() && u.DIRECTION() == 1;
        case 2: return u.Enabled() && u.DIRECTION() == 0;
        case 3: return !u.Enabled();
        default: return true;
        }
    }

    bool textMatches(const TUser& u) const
    {
        const QString card = QString::number(u.CARD());
        if (exact) {
            return exactText == card || exactText == u.ExtId() || exactText == u.FIRST_NAME() ||
                   exactText == u.SUR_NAME() || exactText == u.LAST_NAME() ||
                   exactText == u.MANDATORY_INFO();
        }
        if (text.isEmpty())
            return true;
        const auto has = [this](const QString& s) { return s.contains(text, Qt::CaseInsensitive); };
        if (has(u.FIRST_NAME()) || has(u.SUR_NAME()) || has(u.LAST_NAME()) || has(card) ||
            has(u.ADDITIONAL_INFO()) || has(u.LICENSE_PLATE()) || has(u.DEPT_NAME()) ||
            has(u.ExtId()))
            return true;
        if (!pattern.isValid())
            return false;
        const QString names = u.FIRST_NAME() + QLatin1Char(' ') + u.SUR_NAME() +
                              QLatin1Char(' ') + u.LAST_NAME();
        return pattern.match(names).hasMatch() || pattern.match(u.MANDATORY_INFO()).hasMatch() ||
               pattern.match(u.LICENSE_PLATE()).hasMatch();
    }

    int mode;
};

// Case-insensitive for the 7-bit letters only; other characters by code.
int compareAsciiNoCase(const QString& a, const QString& b)
{
    const qsizetype n = qMin(a.size(), b.size());
    for (qsizetype i = 0; i < n; ++i) {
        char16_t x = a[i].unicode();
        char16_t y = b[i].unicode();
        if (x >= 'a' && x <= 'z')
            x = char16_t(x - 32);
        if (y >= 'a' && y <= 'z')
            y = char16_t(y - 32);
        if (x != y)
            return x < y ? -1 : 1;
    }
    return a.size() == b.size() ? 0 : (a.size() < b.size() ? -1 : 1);
}

qsizetype indexOfId(const TOwnerList<TUser>& list, quint64 id)
{
    for (qsizetype i = 0; i < list.size(); ++i)
        if (list.at(i)->ID() == id)
            return i;
    return -1;
}

} // namespace

TOwnerList<TUser>& UserList()
{
    static TOwnerList<TUser> list;
    return list;
}

QList<TUser*>& FilteredUserList()
{
    static QList<TUser*> list;
    return list;
}

std::unique_ptr<TUser>& SingleUser()
{
    static std::unique_ptr<TUser> u;
    return u;
}

TOwnerList<TUser>& UsersHereList()
{
    static TOwnerList<TUser> list;
    return list;
}

TOwnerList<TUser>& UsersAbsentList()
{
    static TOwnerList<TUser> list;
    return list;
}

qsizetype FindUserIndex(quint64 id)
{
    return indexOfId(UserList(), id);
}

bool UserPassesFilter(const TUser& user, const QString& text, int mode)
{
    return PreparedFilter(text, mode).matches(user);
}

void ApplyUserFilter(const QString& text, int mode)
{
    UserFilterText = text;
    UserFilterMode = mode;
    auto& filtered = FilteredUserList();
    filtered.clear();
    const PreparedFilter filter(text, mode);
    for (const auto& u : UserList())
        if (filter.matches(*u))
            filtered.append(u.get());
}

qsizetype AddUserToLists(const TUser& user)
{
    auto copy = user.Clone();
    TUser* p = copy.get();
    UserList().append(std::move(copy));
    if (!UserPassesFilter(*p, UserFilterText, UserFilterMode))
        return -1;
    FilteredUserList().append(p);
    return FilteredUserList().size() - 1;
}

qsizetype ReplaceUserInLists(const TUser& user)
{
    const qsizetype at = FindUserIndex(user.ID());
    if (at < 0)
        return -1;
    // The filtered entry is the very record being replaced (not merely one
    // with the same ID), so no pointer to the freed record can stay behind.
    auto& filtered = FilteredUserList();
    const qsizetype view = filtered.indexOf(UserList().at(at));
    auto copy = user.Clone();
    TUser* p = copy.get();
    UserList().replace(at, std::move(copy));
    if (view < 0)
        return -1;
    filtered[view] = p;
    return view;
}

qsizetype RemoveUserFromLists(const TUser& user, QString& message)
{
    const qsizetype at = FindUserIndex(user.ID());
    if (at < 0)
        return -1;
    TUser* old = UserList().at(at);
    FilteredUserList().removeOne(old);
    message = QStringLiteral("Премахнат потребител %1 %2 %3 (%4)")
                  .arg(old->FIRST_NAME(), old->SUR_NAME(), old->LAST_NAME(),
                       old->MANDATORY_INFO());
    UserList().removeAt(at);
    return at;
}

qsizetype SetUserDirectionByCard(quint8 direction, quint64 card)
{
    for (const auto& u : UserList()) {
        if (u->CARD() == card) {
            u->SetDirection(direction);
            break;
        }
    }
    auto& filtered = FilteredUserList();
    for (qsizetype i = 0; i < filtered.size(); ++i) {
        if (filtered[i]->CARD() == card) {
            filtered[i]->SetDirection(direction);
            return i;
        }
    }
    return -1;
}

bool SortFilteredUsers(int column, bool toggle)
{
    if (toggle) {
        if (column == UserSortColumn) {
            UserSortDescending = !UserSortDescending;
        } else {
            UserSortColumn = column;
            UserSortDescending = false;
        }
    }
    QString (*key)(const TUser&) = nullptr;
    switch (UserSortColumn) {
    case uscMandatoryInfo: key = [](const TUser& u) { return u.MANDATORY_INFO(); }; break;
    case uscFirstName: key = [](const TUser& u) { return u.FIRST_NAME(); }; break;
    case uscSurName: key = [](const TUser& u) { return u.SUR_NAME(); }; break;
    case uscLastName: key = [](const TUser& u) { return u.LAST_NAME(); }; break;
    case uscLicensePlate: key = [](const TUser& u) { return u.LICENSE_PLATE(); }; break;
    case uscAdditionalInfo: key = [](const TUser& u) { return u.ADDITIONAL_INFO(); }; break;
    case uscCard: key = [](const TUser& u) { return QString::number(u.CARD()); }; break;
    case uscDeptName: key = [](const TUser& u) { return u.DEPT_NAME(); }; break;
    default: return false;
    }
    auto& filtered = FilteredUserList();
    // Keys are built once: the text, a blank and the ID, so equal texts order by ID as text.
    std::vector<std::pair<QString, TUser*>> keyed;
    keyed.reserve(size_t(filtered.size()));
    for (TUser* u : filtered)
        keyed.emplace_back(key(*u) + QLatin1Char(' ') + QString::number(u->ID()), u);
    const bool desc = UserSortDescending;
    std::sort(keyed.begin(), keyed.end(), [desc](const auto& a, const auto& b) {
        const int c = compareAsciiNoCase(a.first, b.first);
        return desc ? c > 0 : c < 0;
    });
    for (qsizetype i = 0; i < filtered.size(); ++i)
        filtered[i] = keyed[size_t(i)].second;
    return true;
}

void ResetUserLists()
{
    FilteredUserList().clear();
    UserList().clear();
    SingleUser().reset();
    UsersHereList().clear();
    UsersAbsentList().clear();
    UserFilterText.clear();
    UserFilterMode = 0;
    UserSortColumn = -1;
    UserSortDescending = false;
}
