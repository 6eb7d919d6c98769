/*
 * Builds a picker list from UserList, one entry per user with the text "first sur last (screen
 * name)" and the low 32 bits of the ID, then sorts it with a case-insensitive QCollator. One
 * shared instance lives in SimpleUserList, and CreateSimpleUserList replaces it wholesale.
 */
#include "model/UserSimpleList.h"

#include "model/UserList.h"

#include <QCollator>
#include <algorithm>

TUserSimpleList::TUserSimpleList(bool OnlyEnabled)
{
    for (const auto& u : UserList()) {
        if (OnlyEnabled && !u->Enabled())
            continue;
        // Users whose IDs differ only above bit 31 get the same id here.
        m_entries.push_back({u->FIRST_NAME() + QLatin1Char(' ') + u->SUR_NAME() +
                                 QLatin1Char(' ') + u->LAST_NAME() + QLatin1String(" (") +
                                 u->MANDATORY_INFO() + QLatin1Char(')'),
                             quint32(u->ID() & 0xFFFFFFFFu)});
    }
    QCollator collator;
    collator.setCaseSensitivity(Qt::CaseInsensitive);
    std::sort(m_entries.begin(), m_entries.end(), [&collator](const Entry& a, const Entry& b) {
        return collator.compare(a.text, b.text) < 0;
    });
}

qsizetype TUserSimpleList::indexOfId(quint32 id) const
{
    // A linear scan that returns the first match in sorted order.
    for (size_t i = 0; i < m_entries.size(); ++i)
        if (m_entries[i].id == id)
            return qsizetype(i);
    return -1;
}

std::unique_ptr<TUserSimpleList>& SimpleUserList()
{
    static std::unique_ptr<TUserSimpleList> list;
    return list;
}

void CreateSimpleUserList(bool OnlyEnabled)
{
    // Assigning frees the previous list, so an Entry reference taken from it must not be kept
    // across this call.
    SimpleUserList() = std::make_unique<TUserSimpleList>(OnlyEnabled);
}
