#include "model/UserList.h"
#include "platform/ResStrings.h"

#include <QRegularExpression>
#include <algorithm>
#include <charconv>
#include <unordered_map>
#include <unordered_set>

namespace {

// The filter text prepared once for a whole pass over the list.
struct PreparedFilter {
    QString text;    // as typed
    QString trimmed; // without leading and trailing blanks
    bool exact = false;
    QString exactText;
    // The pattern as plain texts ("w1", " w2", " w3" for "w1.+ w2.+ w3"), when
    // the words hold no pattern characters; empty otherwise.
    QStringList literals;
    QRegularExpression pattern;

    PreparedFilter(const QString& t, int mode_) : text(t), trimmed(t.trimmed()), mode(mode_)
    {
        if (trimmed.size() >= 2 && trimmed.startsWith(QLatin1Char('"')) &&
            trimmed.endsWith(QLatin1Char('"'))) {
            exact = true;
            exactText = trimmed.mid(1, trimmed.size() - 2);
            return;
        }
        // Words without characters a pattern gives a meaning to are found by
        // plain searches that do what the pattern below does (the filter runs
        // on every key press over every holder, and a pattern can backtrack
        // for long over a text with many blanks).
        static const QString patternChars = QStringLiteral("\\^$.|?*+()[]{}");
        if (std::none_of(trimmed.begin(), trimmed.end(),
                         [](QChar c) { return patternChars.contains(c); })) {
            const QStringList words = trimmed.split(QLatin1Char(' '), Qt::SkipEmptyParts);
            for (const QString& w : words)
                literals.append(literals.isEmpty() ? w : QLatin1Char(' ') + w);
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
        if (!exact && text.isEmpty())
            return true;
        // The card number's digits without a QString per holder.
        char digits[24];
        const auto end = std::to_chars(digits, digits + sizeof digits, u.CARD()).ptr;
        const QLatin1StringView card(digits, end - digits);
        if (exact) {
            return exactText == card || exactText == u.ExtId() || exactText == u.FIRST_NAME() ||
                   exactText == u.SUR_NAME() || exactText == u.LAST_NAME() ||
                   exactText == u.MANDATORY_INFO();
        }
        const auto has = [this](const QString& s) { return s.contains(text, Qt::CaseInsensitive); };
        if (has(u.FIRST_NAME()) || has(u.SUR_NAME()) || has(u.LAST_NAME()) ||
            card.contains(text, Qt::CaseInsensitive) || has(u.ADDITIONAL_INFO()) ||
            has(u.LICENSE_PLATE()) || has(u.DEPT_NAME()) || has(u.ExtId()))
            return true;
        // One word as typed was searched in the names and the plate above
        // already; what the pattern could still find is the screen name.
        if (literals.size() == 1 && text == trimmed)
            return has(u.MANDATORY_INFO());
        const QString names = u.FIRST_NAME() + QLatin1Char(' ') + u.SUR_NAME() +
                              QLatin1Char(' ') + u.LAST_NAME();
        if (!literals.isEmpty())
            return inOrder(names) || inOrder(u.MANDATORY_INFO()) || inOrder(u.LICENSE_PLATE());
        if (!pattern.isValid())
            return false;
        return pattern.match(names).hasMatch() || pattern.match(u.MANDATORY_INFO()).hasMatch() ||
               pattern.match(u.LICENSE_PLATE()).hasMatch();
    }

    // What the pattern "w1.+ w2.+ w3" finds: the texts in order, ignoring
    // case, with at least one character between them, all on one line (a
    // pattern's "." does not cross a line break). Taking each text where it
    // first occurs leaves the most room for the rest, so one pass decides.
    bool inOrder(const QString& s) const
    {
        qsizetype lineStart = 0;
        while (lineStart <= s.size()) {
            qsizetype lineEnd = s.indexOf(QLatin1Char('\n'), lineStart);
            if (lineEnd < 0)
                lineEnd = s.size();
            const QStringView line = QStringView(s).mid(lineStart, lineEnd - lineStart);
            qsizetype from = 0;
            bool all = true;
            for (const QString& l : literals) {
                const qsizetype at = from <= line.size() ? line.indexOf(l, from, Qt::CaseInsensitive) : -1;
                if (at < 0) {
                    all = false;
                    break;
                }
                from = at + l.size() + 1; // at least one character before the next
            }
            if (all)
                return true;
            lineStart = lineEnd + 1;
        }
        return false;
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

// The lookups a pushed card event makes (by user ID and by card), so that
// they do not walk a list of 100,000 holders for every event. Built when first
// needed after UserList changed (its generation tells); an append is taken in
// without a rebuild.
struct TUserIndex {
    bool built = false;
    quint64 generation = 0;
    std::unordered_map<quint64, qsizetype> byId; // first index in UserList
    std::unordered_map<quint64, TUser*> byCard;  // first user holding the card
    std::unordered_set<quint64> sharedCards;     // cards more than one user holds

    void take(TUser* u, qsizetype at)
    {
        byId.try_emplace(u->ID(), at);
        if (!byCard.try_emplace(u->CARD(), u).second)
            sharedCards.insert(u->CARD());
    }

    void ensure()
    {
        const auto& list = UserList();
        if (built && generation == list.generation())
            return;
        byId.clear();
        byCard.clear();
        sharedCards.clear();
        byId.reserve(size_t(list.size()));
        byCard.reserve(size_t(list.size()));
        for (qsizetype i = 0; i < list.size(); ++i)
            take(list.at(i), i);
        generation = list.generation();
        built = true;
    }

    // After UserList().append(): when the index was current just before, the
    // new last user is added to it.
    void appended(quint64 generationBefore)
    {
        const auto& list = UserList();
        if (!built || generation != generationBefore || list.isEmpty()) {
            built = false;
            return;
        }
        take(list.last(), list.size() - 1);
        generation = list.generation();
    }
};

TUserIndex& userIndex()
{
    static TUserIndex index;
    return index;
}

// Where each user stands in FilteredUserList. FilteredUserList is a plain
// list, so this index is dropped by every function here that changes it and is
// also checked against the list's size, buffer and UserList's generation; a
// position is used only after checking the list holds that user there.
struct TViewIndex {
    bool built = false;
    quint64 generation = 0;
    qsizetype size = -1;
    const void* data = nullptr;
    std::unordered_map<const TUser*, qsizetype> at;

    bool current() const
    {
        const auto& f = FilteredUserList();
        return built && generation == UserList().generation() && size == f.size() &&
               data == f.constData();
    }

    void rebuild()
    {
        const auto& f = FilteredUserList();
        at.clear();
        at.reserve(size_t(f.size()));
        for (qsizetype i = 0; i < f.size(); ++i)
            at.try_emplace(f[i], i);
        generation = UserList().generation();
        size = f.size();
        data = f.constData();
        built = true;
    }

    qsizetype indexOf(const TUser* u)
    {
        const auto& f = FilteredUserList();
        for (int attempt = 0; attempt < 2; ++attempt) {
            if (!current())
                rebuild();
            const auto it = at.find(u);
            if (it == at.end())
                return -1;
            if (it->second < f.size() && f[it->second] == u)
                return it->second;
            built = false; // moved in place (sorted): look again over a new index
        }
        return f.indexOf(const_cast<TUser*>(u));
    }
};

TViewIndex& viewIndex()
{
    static TViewIndex index;
    return index;
}

void filteredChanged()
{
    viewIndex().built = false;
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
    TUserIndex& index = userIndex();
    index.ensure();
    const auto it = index.byId.find(id);
    return it == index.byId.end() ? -1 : it->second;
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
    filteredChanged();
    const PreparedFilter filter(text, mode);
    for (const auto& u : UserList())
        if (filter.matches(*u))
            filtered.append(u.get());
}

qsizetype AddUserToLists(const TUser& user)
{
    auto copy = user.Clone();
    TUser* p = copy.get();
    const quint64 before = UserList().generation();
    UserList().append(std::move(copy));
    userIndex().appended(before);
    if (!UserPassesFilter(*p, UserFilterText, UserFilterMode))
        return -1;
    FilteredUserList().append(p);
    filteredChanged();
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
    // A walk, not the view index: a wrong answer here would leave a freed record
    // in the view, and edits are rare.
    const qsizetype view = filtered.indexOf(UserList().at(at));
    auto copy = user.Clone();
    TUser* p = copy.get();
    UserList().replace(at, std::move(copy));
    filteredChanged();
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
    FilteredUserList().removeOne(old); // a walk, as in ReplaceUserInLists
    filteredChanged();
    message = ResStr(Rs::UserRemoved)
                  .arg(old->FIRST_NAME(), old->SUR_NAME(), old->LAST_NAME(),
                       old->MANDATORY_INFO());
    UserList().removeAt(at);
    return at;
}

qsizetype SetUserDirectionByCard(quint8 direction, quint64 card)
{
    TUserIndex& index = userIndex();
    index.ensure();
    const auto it = index.byCard.find(card);
    if (it == index.byCard.end())
        return -1; // nobody holds the card
    it->second->SetDirection(direction);
    if (index.sharedCards.count(card) == 0)
        return viewIndex().indexOf(it->second);
    // Several holders of one card: the first of them in the view's order.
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
    filteredChanged();
    return true;
}

void ResetUserLists()
{
    FilteredUserList().clear();
    filteredChanged();
    UserList().clear();
    SingleUser().reset();
    UsersHereList().clear();
    UsersAbsentList().clear();
    UserFilterText.clear();
    UserFilterMode = 0;
    UserSortColumn = -1;
    UserSortDescending = false;
}
