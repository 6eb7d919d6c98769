#include "model/UserList.h"
#include "platform/ResStrings.h"

#include <QCollator>
#include <QLocale>
#include <QThread>

#include <algorithm>
#include <atomic>
#include <numeric>
#include <thread>
#include <charconv>
#include <unordered_map>
#include <unordered_set>

namespace {

// The filter text prepared once for a whole pass over the list.
//
// The words of the text are taken literally (a filter such as "(" or "a.b"
// means those characters), so the words-in-order test is a series of plain
// searches: each word, ignoring case, after the previous one on the same line,
// with anything or nothing between them. That is what the pattern
// "w1.* w2.* w3" with every word escaped finds.
struct PreparedFilter {
    QString text;    // as typed
    QString trimmed; // without leading and trailing blanks
    bool exact = false;
    QString exactText;
    QStringList words;    // the words of trimmed (runs of blanks count as one)
    QStringList literals; // "w1", " w2", " w3"
    int mode = 0;

    PreparedFilter(const QString& t, int mode_) : text(t), trimmed(t.trimmed()), mode(mode_)
    {
        if (isExact(trimmed)) {
            exact = true;
            exactText = trimmed.mid(1, trimmed.size() - 2);
            return;
        }
        words = trimmed.split(QLatin1Char(' '), Qt::SkipEmptyParts);
        for (const QString& w : words)
            literals.append(literals.isEmpty() ? w : QLatin1Char(' ') + w);
    }

    static bool isExact(const QString& trimmed)
    {
        return trimmed.size() >= 2 && trimmed.startsWith(QLatin1Char('"')) &&
               trimmed.endsWith(QLatin1Char('"'));
    }

    bool matches(const TUser& u) const
    {
        switch (mode) {
        case 0:
            if (!u.Enabled())
                return false;
            break;
        case 1:
            if (!u.Enabled() || u.DIRECTION() != 1)
                return false;
            break;
        case 2:
            if (!u.Enabled() || u.DIRECTION() != 0)
                return false;
            break;
        case 3:
            if (u.Enabled())
                return false;
            break;
        default: break;
        }
        return textMatches(u);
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
        if (literals.isEmpty())
            return true; // only blanks: the empty pattern finds every text
        // One word as typed was searched in the names and the plate above
        // already; what the words could still find is the screen name.
        if (literals.size() == 1 && text == trimmed)
            return inOrder(u.MANDATORY_INFO());
        if (inOrder(u.MANDATORY_INFO()) || inOrder(u.LICENSE_PLATE()))
            return true;
        // No word holds a blank, so none can run across the blanks joining the
        // names: a word found in none of them rules the names out without
        // building "first sur last".
        for (const QString& w : words)
            if (!u.FIRST_NAME().contains(w, Qt::CaseInsensitive) &&
                !u.SUR_NAME().contains(w, Qt::CaseInsensitive) &&
                !u.LAST_NAME().contains(w, Qt::CaseInsensitive))
                return false;
        return inOrder(u.FIRST_NAME() + QLatin1Char(' ') + u.SUR_NAME() + QLatin1Char(' ') +
                       u.LAST_NAME());
    }

    // The texts in order, ignoring case, all on one line (a pattern's "." does
    // not cross a line break). Taking each text where it first occurs leaves
    // the most room for the rest, so one pass per line decides.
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
                const qsizetype at = line.indexOf(l, from, Qt::CaseInsensitive);
                if (at < 0) {
                    all = false;
                    break;
                }
                from = at + l.size();
            }
            if (all)
                return true;
            lineStart = lineEnd + 1;
        }
        return false;
    }
};

// Sorting: every sortable column's text is compared with Bulgarian collation,
// ignoring case; equal texts order by user ID. The card column compares the
// numbers. Collation keys are made once per user and text and kept (by user
// ID, checked against the text) until the column changes, so sorting again
// after a pushed change or a new filter costs only the comparisons.
QCollator makeCollator()
{
    QCollator c(QLocale(QLocale::Bulgarian, QLocale::Bulgaria));
    c.setCaseSensitivity(Qt::CaseInsensitive);
    return c;
}

const QCollator& collator()
{
    static const QCollator c = makeCollator();
    return c;
}

// The column the lists were last filtered or sorted by, for the threads that
// prepare a new list (UserSortColumn belongs to the lists' thread).
std::atomic<int> lastSortColumn{-1};

const QString* sortText(const TUser& u, int column)
{
    switch (column) {
    case uscMandatoryInfo: return &u.MANDATORY_INFO();
    case uscFirstName: return &u.FIRST_NAME();
    case uscSurName: return &u.SUR_NAME();
    case uscLastName: return &u.LAST_NAME();
    case uscLicensePlate: return &u.LICENSE_PLATE();
    case uscAdditionalInfo: return &u.ADDITIONAL_INFO();
    case uscDeptName: return &u.DEPT_NAME();
    default: return nullptr;
    }
}

struct TSortKeys {
    struct Entry {
        QString text;
        QCollatorSortKey key;
    };
    int column = -1;
    std::unordered_map<quint64, Entry> byId;

    const QCollatorSortKey& keyOf(const TUser& u, const QString& text)
    {
        auto it = byId.find(u.ID());
        if (it == byId.end())
            it = byId.emplace(u.ID(), Entry{text, collator().sortKey(text)}).first;
        else if (it->second.text != text)
            it->second = Entry{text, collator().sortKey(text)};
        return it->second.key;
    }

    // Sorts list (ascending, then reversed for a descending order).
    void sort(std::vector<TUser*>& list, int col, bool descending)
    {
        if (col != column || byId.size() > size_t(2 * UserList().size() + 1024)) {
            byId.clear();
            column = col;
        }
        if (col == uscCard) {
            std::sort(list.begin(), list.end(), [](const TUser* a, const TUser* b) {
                return a->CARD() != b->CARD() ? a->CARD() < b->CARD() : a->ID() < b->ID();
            });
        } else {
            struct Item {
                QCollatorSortKey key;
                TUser* user;
            };
            std::vector<Item> items;
            items.reserve(list.size());
            for (TUser* u : list)
                items.push_back({keyOf(*u, *sortText(*u, col)), u});
            std::sort(items.begin(), items.end(), [](const Item& a, const Item& b) {
                const int c = a.key.compare(b.key);
                return c != 0 ? c < 0 : a.user->ID() < b.user->ID();
            });
            for (size_t i = 0; i < items.size(); ++i)
                list[i] = items[i].user;
        }
        if (descending)
            std::reverse(list.begin(), list.end());
    }
};

TSortKeys& sortKeys()
{
    static TSortKeys keys;
    return keys;
}

bool sortable(int column)
{
    switch (column) {
    case uscMandatoryInfo:
    case uscFirstName:
    case uscSurName:
    case uscLastName:
    case uscLicensePlate:
    case uscAdditionalInfo:
    case uscCard:
    case uscDeptName: return true;
    default: return false;
    }
}

// Every user of UserList in the current sort order, as indexes into UserList,
// kept while UserList, the column and the direction stay the same: a new
// filter tests the users in UserList's order (the order they lie in memory)
// and only picks the passing ones out in this order.
struct TSortedAll {
    bool built = false;
    quint64 generation = 0;
    int column = -1;
    bool descending = false;
    std::vector<qsizetype> order;

    const std::vector<qsizetype>& get()
    {
        const auto& list = UserList();
        if (built && generation == list.generation() && column == UserSortColumn &&
            descending == UserSortDescending)
            return order;
        std::vector<TUser*> users;
        users.reserve(size_t(list.size()));
        std::unordered_map<const TUser*, qsizetype> at;
        at.reserve(size_t(list.size()));
        for (qsizetype i = 0; i < list.size(); ++i) {
            users.push_back(list.at(i));
            at.emplace(list.at(i), i);
        }
        sortKeys().sort(users, UserSortColumn, UserSortDescending);
        order.clear();
        order.reserve(users.size());
        for (const TUser* u : users)
            order.push_back(at[u]);
        generation = list.generation();
        column = UserSortColumn;
        descending = UserSortDescending;
        built = true;
        return order;
    }

    // Takes in the ascending order of the current UserList by column.
    void adopt(std::vector<qsizetype> ascending)
    {
        order = std::move(ascending);
        if (UserSortDescending)
            std::reverse(order.begin(), order.end());
        generation = UserList().generation();
        column = UserSortColumn;
        descending = UserSortDescending;
        built = true;
    }
};

TSortedAll& sortedAll()
{
    lastSortColumn.store(UserSortColumn, std::memory_order_relaxed);
    static TSortedAll all;
    return all;
}

// What the filtered list was last built from. A text that only grows keeps
// the users that failed out, so the filtered list is narrowed rather than
// rebuilt, as long as nothing else the test reads changed in between.
struct TFilterState {
    bool valid = false;
    quint64 generation = 0;       // UserList's
    quint64 directionStamp = 0;   // directions changed in place
};

TFilterState& filterState()
{
    static TFilterState s;
    return s;
}

quint64 directionStamp = 0;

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

    // After UserList().replace() of a user by one with the same ID: the card
    // lookup follows without a rebuild, unless a shared card makes the first
    // holder a question of order.
    void replaced(quint64 generationBefore, quint64 userId, quint64 oldCard, const void* old)
    {
        const auto& list = UserList();
        if (!built || generation != generationBefore) {
            built = false;
            return;
        }
        const auto id = byId.find(userId);
        if (id == byId.end() || list.at(id->second)->ID() != userId || sharedCards.count(oldCard)) {
            built = false;
            return;
        }
        TUser* now = list.at(id->second);
        const auto held = byCard.find(oldCard);
        if (held == byCard.end() || held->second != old) {
            built = false;
            return;
        }
        byCard.erase(held);
        if (!byCard.try_emplace(now->CARD(), now).second) {
            built = false; // now shared: rebuilt when next needed
            return;
        }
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

namespace {
// passes[i]: whether UserList's user i passes. A long list is tested on
// several threads at once: the test only reads the records, and the caller
// waits for all of them.
qsizetype markPassing(const PreparedFilter& filter, std::vector<char>& passes)
{
    const auto& list = UserList();
    const qsizetype n = list.size();
    passes.assign(size_t(n), 0);
    auto run = [&](qsizetype from, qsizetype to) {
        qsizetype found = 0;
        for (qsizetype i = from; i < to; ++i)
            found += passes[size_t(i)] = filter.matches(*list.at(i));
        return found;
    };
    constexpr qsizetype kPerThread = 16384;
    const int threads = int(std::min<qsizetype>(std::max(1, QThread::idealThreadCount()), n / kPerThread));
    if (threads < 2)
        return run(0, n);
    std::vector<qsizetype> found(size_t(threads), 0);
    std::vector<std::thread> workers;
    const qsizetype step = (n + threads - 1) / threads;
    for (int t = 1; t < threads; ++t)
        workers.emplace_back([&, t] { found[size_t(t)] = run(t * step, std::min(n, (t + 1) * step)); });
    found[0] = run(0, std::min(n, step));
    for (std::thread& w : workers)
        w.join();
    qsizetype total = 0;
    for (qsizetype f : found)
        total += f;
    return total;
}
} // namespace

QList<TUser*> UsersPassingFilter(const QString& text, int mode)
{
    QList<TUser*> out;
    const PreparedFilter filter(text, mode);
    const auto& list = UserList();
    std::vector<char> passes;
    out.reserve(markPassing(filter, passes));
    if (sortable(UserSortColumn)) {
        for (qsizetype i : sortedAll().get())
            if (passes[size_t(i)])
                out.append(list.at(i));
    } else {
        for (qsizetype i = 0; i < list.size(); ++i)
            if (passes[size_t(i)])
                out.append(list.at(i));
    }
    return out;
}

void ApplyUserFilter(const QString& text, int mode)
{
    TFilterState& state = filterState();
    auto& filtered = FilteredUserList();
    // A text that grows by characters at its end passes no user the shorter
    // one did not pass (every test is "contains" or "words in order", and the
    // last word only grows), except when either text is a quoted exact text.
    // The presence test reads the directions, which change in place.
    const bool narrow = state.valid && mode == UserFilterMode &&
                        state.generation == UserList().generation() &&
                        state.directionStamp == directionStamp && text.startsWith(UserFilterText) &&
                        !PreparedFilter::isExact(UserFilterText.trimmed()) &&
                        !PreparedFilter::isExact(text.trimmed());
    UserFilterText = text;
    UserFilterMode = mode;
    filteredChanged();
    if (narrow) {
        const PreparedFilter filter(text, mode);
        filtered.removeIf([&filter](TUser* u) { return !filter.matches(*u); });
    } else {
        filtered = UsersPassingFilter(text, mode);
    }
    state.valid = true;
    state.generation = UserList().generation();
    state.directionStamp = directionStamp;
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
    const void* replaced = UserList().at(at); // compared, never read, once freed
    const quint64 oldCard = UserList().at(at)->CARD();
    const quint64 before = UserList().generation();
    UserList().replace(at, std::move(copy));
    userIndex().replaced(before, user.ID(), oldCard, replaced);
    filteredChanged();
    if (view < 0)
        return -1;
    filtered[view] = p;
    return view;
}

qsizetype PlaceUserInFilteredList(quint64 id)
{
    const qsizetype at = FindUserIndex(id);
    if (at < 0)
        return -1;
    TUser* p = UserList().at(at);
    auto& filtered = FilteredUserList();
    const qsizetype was = filtered.indexOf(p);
    const bool passes = UserPassesFilter(*p, UserFilterText, UserFilterMode);
    if (!sortable(UserSortColumn)) {
        // Unsorted, the filtered list keeps UserList's order.
        if (was >= 0 && passes)
            return was;
        filteredChanged();
        if (was >= 0) {
            filtered.removeAt(was);
            return -1;
        }
        if (!passes)
            return -1;
        if (at == UserList().size() - 1) {
            filtered.append(p);
            return filtered.size() - 1;
        }
        ApplyUserFilter(UserFilterText, UserFilterMode); // a rare case: placed by a full pass
        return filtered.indexOf(p);
    }
    filteredChanged();
    if (was >= 0)
        filtered.removeAt(was);
    if (!passes)
        return -1;
    // The list is sorted: the user goes where a full sort would put it.
    TSortKeys& keys = sortKeys();
    const int column = UserSortColumn;
    auto less = [&keys, column](const TUser* a, const TUser* b) {
        if (column == uscCard)
            return a->CARD() != b->CARD() ? a->CARD() < b->CARD() : a->ID() < b->ID();
        const int c = keys.keyOf(*a, *sortText(*a, column)).compare(keys.keyOf(*b, *sortText(*b, column)));
        return c != 0 ? c < 0 : a->ID() < b->ID();
    };
    const auto pos = UserSortDescending
                         ? std::lower_bound(filtered.begin(), filtered.end(), p,
                                            [&less](const TUser* x, const TUser* y) { return less(y, x); })
                         : std::lower_bound(filtered.begin(), filtered.end(), p, less);
    const qsizetype index = pos - filtered.begin();
    filtered.insert(index, p);
    return index;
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
    ++directionStamp;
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
        if (!sortable(column))
            return false;
        if (column == UserSortColumn) {
            UserSortDescending = !UserSortDescending;
        } else {
            UserSortColumn = column;
            UserSortDescending = false;
        }
    }
    if (!sortable(UserSortColumn))
        return false;
    auto& filtered = FilteredUserList();
    // The whole list in order once; the filtered users are picked from it.
    const std::vector<qsizetype>& all = sortedAll().get();
    const auto& list = UserList();
    {
        const std::unordered_set<const TUser*> members(filtered.begin(), filtered.end());
        QList<TUser*> sorted;
        sorted.reserve(filtered.size());
        for (qsizetype i : all)
            if (members.count(list.at(i)))
                sorted.append(list.at(i));
        if (sorted.size() == filtered.size()) {
            filtered = std::move(sorted);
        } else {
            // A user twice in the list (never made here): sorted as it stands.
            std::vector<TUser*> v(filtered.begin(), filtered.end());
            sortKeys().sort(v, UserSortColumn, UserSortDescending);
            filtered = QList<TUser*>(v.begin(), v.end());
        }
    }
    filteredChanged();
    return true;
}

bool UserColumnSortable(int column)
{
    return sortable(column);
}

struct TPreparedUserOrder {
    int column = -1;
    qsizetype size = 0;
    std::vector<qsizetype> ascending; // indexes into the list, ascending
    std::unordered_map<quint64, TSortKeys::Entry> keys;
};

std::shared_ptr<TPreparedUserOrder> PrepareUserOrder(const std::vector<std::unique_ptr<TUser>>& users)
{
    const int column = lastSortColumn.load(std::memory_order_relaxed);
    if (!sortable(column) || users.empty())
        return nullptr;
    auto out = std::make_shared<TPreparedUserOrder>();
    out->column = column;
    out->size = qsizetype(users.size());
    auto& order = out->ascending;
    order.resize(users.size());
    std::iota(order.begin(), order.end(), qsizetype(0));
    // Equal values order by ID, then by place in the list.
    if (column == uscCard) {
        std::sort(order.begin(), order.end(), [&users](qsizetype a, qsizetype b) {
            const TUser& x = *users[size_t(a)];
            const TUser& y = *users[size_t(b)];
            if (x.CARD() != y.CARD())
                return x.CARD() < y.CARD();
            return x.ID() != y.ID() ? x.ID() < y.ID() : a < b;
        });
        return out;
    }
    // This thread's own collator: a QCollator is not to be shared between
    // threads. Keys of collators made alike compare alike.
    thread_local const QCollator c = makeCollator();
    struct Item {
        QCollatorSortKey key;
        quint64 id;
        qsizetype at;
    };
    std::vector<Item> items;
    items.reserve(users.size());
    out->keys.reserve(users.size());
    for (size_t i = 0; i < users.size(); ++i) {
        const TUser& u = *users[i];
        const QString& text = *sortText(u, column);
        QCollatorSortKey key = c.sortKey(text);
        out->keys.insert_or_assign(u.ID(), TSortKeys::Entry{text, key});
        items.push_back({std::move(key), u.ID(), qsizetype(i)});
    }
    std::sort(items.begin(), items.end(), [](const Item& a, const Item& b) {
        const int k = a.key.compare(b.key);
        if (k != 0)
            return k < 0;
        return a.id != b.id ? a.id < b.id : a.at < b.at;
    });
    for (size_t i = 0; i < items.size(); ++i)
        order[i] = items[i].at;
    return out;
}

void AdoptUserOrder(const std::shared_ptr<TPreparedUserOrder>& order)
{
    if (!order || order->column != UserSortColumn || order->size != UserList().size())
        return;
    if (order->column != uscCard) {
        TSortKeys& keys = sortKeys();
        keys.column = order->column;
        // The keys of the list being replaced are freed on a worker thread:
        // 100,000 of them take a while, and nothing else holds them.
        auto old = std::make_unique<std::unordered_map<quint64, TSortKeys::Entry>>();
        old->swap(keys.byId);
        keys.byId.swap(order->keys);
        if (old->size() > 1000)
            FreeElsewhere(std::move(old));
    }
    sortedAll().adopt(std::move(order->ascending));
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
    filterState() = {};
    sortedAll() = {};
    sortKeys() = {};
}
