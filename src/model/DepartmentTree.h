#pragma once
// The department tree as plain data: captions, the department each node
// carries, parents and children. A window's tree widget is filled from it,
// and tests read it directly.
#include <QList>
#include <QString>
#include <QtGlobal>
#include <vector>

struct TDepartmentNode {
    QString Name;
    qint64 ID_Department = 0;
    int Parent = -1;      // node index, -1 for a top-level node
    QList<int> Children;  // node indexes, in order
};

class TDepartmentTree {
public:
    void clear();
    int count() const { return int(m_nodes.size()); }
    bool isEmpty() const { return m_nodes.empty(); }
    // Node by index (indexes are given in the order nodes were added).
    const TDepartmentNode& node(int index) const { return m_nodes.at(size_t(index)); }

    // Adds a node and returns its index.
    int addTopLevel(const QString& name, qint64 idDepartment);
    // Adds a node as the last child of parent (a node index).
    int addChild(int parent, const QString& name, qint64 idDepartment);

    QList<int> topLevel() const { return m_topLevel; }
    // Node indexes in tree order: each node followed by its descendants.
    QList<int> treeOrder() const { return QList<int>(m_order.begin(), m_order.end()); }
    // Depth of a node: 0 for top-level nodes.
    int depth(int index) const;
    // The node at a position of the tree order; -1 outside 0..count()-1.
    int nodeAtPosition(qint64 position) const;
    // The first node in tree order that carries the department; -1 when none.
    int findByDepartment(qint64 idDepartment) const;

    // Where a stream element with this PARENT_ID hangs: the first node in tree
    // order carrying that department, else the node at that position of the
    // tree order; -1 when neither exists.
    int parentFor(qint64 parentId) const;

private:
    // Position in m_order just after the subtree of index.
    size_t subtreeEnd(int index) const;

    std::vector<TDepartmentNode> m_nodes;
    std::vector<int> m_depth; // per node, fixed when it is added
    QList<int> m_topLevel;
    std::vector<int> m_order;
};
