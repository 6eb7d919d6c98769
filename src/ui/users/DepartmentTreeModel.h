#pragma once
// The department tree as an item model, and the filter and sort over it that
// the views show.
//
// The model always holds the whole tree in the server's order; the view sees
// it through TDepartmentFilterModel (filter by name, alphabetical sort). What
// is sent back to the server is built from the model, never from the view,
// so a filter or a sort never changes the tree the server receives.
//
// Drag and drop: a department can be dragged onto another one (never onto
// itself or one of its own descendants), and rows of a holder grid
// (HolderGridModel.h) onto a department. The model changes nothing itself: it
// reports the drop and the window asks the server.
#include "link/requests/RequestTypes.h"

#include <QList>
#include <QSortFilterProxyModel>
#include <QStandardItemModel>
#include <QString>

class TDepartmentTree;

class TDepartmentTreeModel : public QStandardItemModel {
    Q_OBJECT
public:
    static constexpr int IdRole = Qt::UserRole + 1;
    static constexpr const char* DepartmentMime = "application/x-quorvel-department";

    explicit TDepartmentTreeModel(QObject* parent = nullptr);

    // Rebuilds the tree; an empty tree gets the single node topName
    // carrying department 0.
    void setTree(const TDepartmentTree& tree, const QString& topName);
    // The whole tree in tree order (each node followed by its descendants).
    QList<TReqDepartmentNode> nodes() const;

    QStandardItem* findDepartment(qint64 id) const;
    qint64 departmentOf(const QModelIndex& index) const;
    // True when node is ancestor itself or lies in its subtree.
    bool isInSubtree(qint64 node, qint64 ancestor) const;
    // The departments of the node's subtree (the node first), in tree order.
    QList<qint64> subtreeOf(qint64 id) const;
    // The departments of the node's direct children, in order.
    QList<qint64> childrenOf(qint64 id) const;
    bool containsDepartment(qint64 id) const { return findDepartment(id) != nullptr; }
    // Every caption, in tree order.
    QStringList names() const;

    // Drops are accepted only while enabled (the window turns them off while
    // a change is on its way and in modes where dragging does nothing).
    void setDropsEnabled(bool on) { m_dropsEnabled = on; }

    Qt::ItemFlags flags(const QModelIndex& index) const override;
    QStringList mimeTypes() const override;
    QMimeData* mimeData(const QModelIndexList& indexes) const override;
    Qt::DropActions supportedDragActions() const override { return Qt::CopyAction; }
    Qt::DropActions supportedDropActions() const override { return Qt::CopyAction; }
    bool canDropMimeData(const QMimeData* data, Qt::DropAction action, int row, int column,
                         const QModelIndex& parent) const override;
    bool dropMimeData(const QMimeData* data, Qt::DropAction action, int row, int column,
                      const QModelIndex& parent) override;

Q_SIGNALS:
    // A department was dropped onto another one (target is not it, nor in its subtree).
    void departmentDropped(qint64 id, qint64 target);
    // Rows of the holder grid named source were dropped onto a department.
    void rowsDropped(int source, const QList<qint64>& ids, qint64 target);

private:
    void collect(const QStandardItem* item, int parentIndex, QList<TReqDepartmentNode>& out) const;
    bool m_dropsEnabled = true;
};

// Changes of a tree given as nodes in tree order (what DepartmentChange
// sends); each returns the changed tree in tree order, parents before their
// children. Departments are named by ID.
namespace DepartmentNodes {
int indexOf(const QList<TReqDepartmentNode>& nodes, qint64 id);
// A new node as the last child of parent.
QList<TReqDepartmentNode> withChild(const QList<TReqDepartmentNode>& nodes, qint64 parent,
                                    const QString& name, qint64 id);
QList<TReqDepartmentNode> renamed(const QList<TReqDepartmentNode>& nodes, qint64 id, const QString& name);
// The node with its subtree as the last child of target; empty when target is
// the node itself or lies in its subtree, or either is unknown.
QList<TReqDepartmentNode> moved(const QList<TReqDepartmentNode>& nodes, qint64 id, qint64 target);
// Without the node and its subtree; without the top node the tree is one
// fresh top node topName carrying 0.
QList<TReqDepartmentNode> without(const QList<TReqDepartmentNode>& nodes, qint64 id, const QString& topName);
} // namespace DepartmentNodes

// Filter: a node whose caption contains the text (ignoring case) is shown
// with its whole subtree, and a node with such a descendant is shown too.
// Sorting: alphabetical (Bulgarian collation) when on, the server's order when off.
class TDepartmentFilterModel : public QSortFilterProxyModel {
    Q_OBJECT
public:
    explicit TDepartmentFilterModel(QObject* parent = nullptr);
    void setNameFilter(const QString& text);
    void setSorted(bool on);
    bool isSorted() const { return m_sorted; }

protected:
    bool lessThan(const QModelIndex& left, const QModelIndex& right) const override;

private:
    bool m_sorted = false;
};
