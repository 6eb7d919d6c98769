#include "model/DepartmentTree.h"

#include <algorithm>

void TDepartmentTree::clear()
{
    m_nodes.clear();
    m_topLevel.clear();
    m_order.clear();
}

int TDepartmentTree::addTopLevel(const QString& name, qint64 idDepartment)
{
    const int index = count();
    m_nodes.push_back(TDepartmentNode{name, idDepartment, -1, {}});
    m_topLevel.append(index);
    m_order.push_back(index);
    return index;
}

int TDepartmentTree::addChild(int parent, const QString& name, qint64 idDepartment)
{
    if (parent < 0 || parent >= count())
        return addTopLevel(name, idDepartment);
    const size_t at = subtreeEnd(parent);
    const int index = count();
    m_nodes.push_back(TDepartmentNode{name, idDepartment, parent, {}});
    m_nodes[size_t(parent)].Children.append(index);
    m_order.insert(m_order.begin() + qsizetype(at), index);
    return index;
}

size_t TDepartmentTree::subtreeEnd(int index) const
{
    const auto it = std::find(m_order.begin(), m_order.end(), index);
    size_t pos = size_t(it - m_order.begin()) + 1;
    const int d = depth(index);
    while (pos < m_order.size() && depth(m_order[pos]) > d)
        ++pos;
    return pos;
}

int TDepartmentTree::depth(int index) const
{
    int d = 0;
    for (int p = m_nodes.at(size_t(index)).Parent; p >= 0; p = m_nodes[size_t(p)].Parent)
        ++d;
    return d;
}

int TDepartmentTree::nodeAtPosition(qint64 position) const
{
    if (position < 0 || position >= qint64(m_order.size()))
        return -1;
    return m_order[size_t(position)];
}

int TDepartmentTree::findByDepartment(qint64 idDepartment) const
{
    for (int i : m_order)
        if (m_nodes[size_t(i)].ID_Department == idDepartment)
            return i;
    return -1;
}

int TDepartmentTree::parentFor(qint64 parentId) const
{
    // The department ID first: that is what a saved tree names, and a small
    // ID would otherwise be taken for the position of an unrelated node.
    const int byId = findByDepartment(parentId);
    if (byId >= 0)
        return byId;
    return nodeAtPosition(parentId);
}
