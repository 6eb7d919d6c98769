#pragma once
// An owning list of records: it frees what it holds when an entry is removed,
// replaced or the list is cleared. Readers fill a holder only through clear()
// and append(), so a list never points at a record that was freed, even when
// an answer breaks off in the middle of its body.
#include "platform/Background.h"

#include <QtGlobal>
#include <memory>
#include <vector>

// Frees what p holds on the background thread (a list of 100,000 records
// takes a while to free). The application waits for that thread before it
// ends, so nothing is still being freed while the program shuts down.
template <class T>
void FreeElsewhere(std::unique_ptr<T> p)
{
    std::shared_ptr<T> keep(std::move(p));
    RunInBackground([keep = std::move(keep)]() mutable { keep.reset(); });
}

template <class T>
class TOwnerList {
public:
    using Ptr = std::unique_ptr<T>;
    using const_iterator = typename std::vector<Ptr>::const_iterator;

    qsizetype size() const { return qsizetype(m_items.size()); }
    qsizetype count() const { return size(); }
    bool isEmpty() const { return m_items.empty(); }
    T* at(qsizetype i) const { return m_items.at(size_t(i)).get(); }
    T* operator[](qsizetype i) const { return at(i); }
    T* first() const { return m_items.empty() ? nullptr : m_items.front().get(); }
    T* last() const { return m_items.empty() ? nullptr : m_items.back().get(); }

    void append(Ptr p)
    {
        if (p) {
            m_items.push_back(std::move(p));
            ++m_generation;
        }
    }
    void insert(qsizetype i, Ptr p)
    {
        if (p) {
            m_items.insert(m_items.begin() + i, std::move(p));
            ++m_generation;
        }
    }
    // Frees the old entry at i.
    void replace(qsizetype i, Ptr p)
    {
        if (p) {
            m_items[size_t(i)] = std::move(p);
            ++m_generation;
        }
    }
    void removeAt(qsizetype i)
    {
        m_items.erase(m_items.begin() + i);
        ++m_generation;
    }
    Ptr takeAt(qsizetype i)
    {
        Ptr p = std::move(m_items[size_t(i)]);
        m_items.erase(m_items.begin() + i);
        ++m_generation;
        return p;
    }
    void clear()
    {
        m_items.clear();
        ++m_generation;
    }
    void reserve(qsizetype n) { m_items.reserve(size_t(n)); }

    const_iterator begin() const { return m_items.begin(); }
    const_iterator end() const { return m_items.end(); }
    // Changes with every change of the entries, so an index built over the
    // list can tell whether it is still current.
    quint64 generation() const { return m_generation; }

private:
    std::vector<Ptr> m_items;
    quint64 m_generation = 0;
};
