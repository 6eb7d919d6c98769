#pragma once
// A name list of users for pickers: "first sur last (screen name)" with the
// low 32 bits of the user's ID, sorted by the locale's case-insensitive order.
#include <QString>
#include <QtGlobal>
#include <memory>
#include <vector>

class TUserSimpleList {
public:
    struct Entry {
        QString text;
        quint32 id;
    };
    // From UserList: every user, or only the enabled ones.
    explicit TUserSimpleList(bool OnlyEnabled);
    qsizetype count() const { return qsizetype(m_entries.size()); }
    const Entry& at(qsizetype i) const { return m_entries.at(size_t(i)); }
    // Index of the entry with that ID, -1 when none.
    qsizetype indexOfId(quint32 id) const;

private:
    std::vector<Entry> m_entries;
};

std::unique_ptr<TUserSimpleList>& SimpleUserList();
// Replaces SimpleUserList with a new list built from UserList.
void CreateSimpleUserList(bool OnlyEnabled);
