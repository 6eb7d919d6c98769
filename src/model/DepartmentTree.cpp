#include "model/DepartmentTree.h"

#include <algorithm>

void TDepartmentTree::clear()
{
    m_nodes.clear();
    m_depth.clear();
    m_topLevel.clear();
    m_order.clear();
}

int TDepartmentTree::addTopLevel(const QString& name, qint64 idDepartment)
{
    const int index = count();
    m_nodes.push_back(TDepartmentNode{name, idDepartment, -1, {}});
    m_depth.push_back(0);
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
    m_depth.push_back(m_depth[size_t(parent)] + 1);
    m_nodes[size_t(parent)].Children.append(index);
    m_order.insert(m_order.begin() + qsizetype(at), index);
    return index;
}

size_t TDepartmentTree::subtreeEnd(int index) const
{
    // Children are only ever appended, so the subtree ends just after its
    // last node in tree order: the last child of the last child ... (a walk
    // as long as the subtree is deep, not one over all of its nodes).
    int last = index;
    while (!m_nodes[size_t(last)].Children.isEmpty())
        last = m_nodes[size_t(last)].Children.constLast();
    const auto it = std::find(m_order.begin(), m_order.end(), last);
    return size_t(it - m_order.begin()) + 1;
}

int TDepartmentTree::depth(int index) const
{
    return m_depth.at(size_t(index));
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
