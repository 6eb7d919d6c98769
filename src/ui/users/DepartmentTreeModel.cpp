/*
 * Keeps the department tree as a QStandardItemModel of non-editable items, each carrying its
 * department id in IdRole. The model is built from TDepartmentTree, and nodes() flattens it back
 * into a list where each ParentIndex points to an earlier entry. Lookups walk the items depth
 * first from the top rows. Drag and drop only checks a drop and reports it, for a department or
 * for holder rows, as a signal. The DepartmentNodes functions edit such a list by turning it into
 * a forest of child index lists, changing that, and flattening it again.
 */
#include "ui/users/DepartmentTreeModel.h"

#include "model/DepartmentTree.h"
#include "ui/users/HolderGridModel.h"

#include <QCollator>
#include <QDataStream>
#include <QMimeData>
#include <functional>

TDepartmentTreeModel::TDepartmentTreeModel(QObject* parent) : QStandardItemModel(parent) {}

void TDepartmentTreeModel::setTree(const TDepartmentTree& tree, const QString& topName)
{
    clear();
    // items maps a tree index to its item so a child can find its parent's item. A node whose
    // parent has no item yet lands at the top level, so treeOrder must list parents first.
    QList<QStandardItem*> items(tree.count(), nullptr);
    auto make = [&](int i) {
        auto* item = new QStandardItem(tree.node(i).Name);
        item->setData(tree.node(i).ID_Department, IdRole);
        item->setEditable(false);
        items[i] = item;
        return item;
    };
    for (int i : tree.treeOrder()) {
        const int parent = tree.node(i).Parent;
        QStandardItem* item = make(i);
        if (parent >= 0 && items[parent])
            items[parent]->appendRow(item);
        else
            appendRow(item);
    }
    if (rowCount() == 0) {
        auto* top = new QStandardItem(topName);
        top->setData(qint64(0), IdRole);
        top->setEditable(false);
        appendRow(top);
    }
}

void TDepartmentTreeModel::collect(const QStandardItem* item, int parentIndex,
                                   QList<TReqDepartmentNode>& out) const
{
    // me is taken before appending, so the children receive this node's index as ParentIndex.
    // Example: A with children B and C gives A(-1), B(0), C(0).
    const int me = int(out.size());
    out.append(TReqDepartmentNode{item->text(), item->data(IdRole).toLongLong(), parentIndex});
    for (int r = 0; r < item->rowCount(); ++r)
        collect(item->child(r), me, out);
}

QList<TReqDepartmentNode> TDepartmentTreeModel::nodes() const
{
    QList<TReqDepartmentNode> out;
    for (int r = 0; r < rowCount(); ++r)
        collect(item(r), -1, out);
    return out;
}

QStandardItem* TDepartmentTreeModel::findDepartment(qint64 id) const
{
    // Depth first, top rows in order; if ids repeat, the first item found wins.
    std::function<QStandardItem*(QStandardItem*)> walk = [&](QStandardItem* it) -> QStandardItem* {
        if (it->data(IdRole).toLongLong() == id)
            return it;
        for (int r = 0; r < it->rowCount(); ++r)
            if (QStandardItem* found = walk(it->child(r)))
                return found;
        return nullptr;
    };
    for (int r = 0; r < rowCount(); ++r)
        if (QStandardItem* found = walk(item(r)))
            return found;
    return nullptr;
}

qint64 TDepartmentTreeModel::departmentOf(const QModelIndex& index) const
{
    // -1 for an invalid index; 0 is a real id, that of the top node of an empty tree.
    return index.isValid() ? index.data(IdRole).toLongLong() : -1;
}

bool TDepartmentTreeModel::isInSubtree(qint64 node, qint64 ancestor) const
{
    // Climbs from node to the top. An unknown node gives false; a node equal to ancestor matches
    // on the first step.
    for (const QStandardItem* it = findDepartment(node); it; it = it->parent())
        if (it->data(IdRole).toLongLong() == ancestor)
            return true;
    return false;
}

QList<qint64> TDepartmentTreeModel::subtreeOf(qint64 id) const
{
    QList<qint64> out;
    std::function<void(const QStandardItem*)> walk = [&](const QStandardItem* it) {
        out << it->data(IdRole).toLongLong();
        for (int r = 0; r < it->rowCount(); ++r)
            walk(it->child(r));
    };
    if (const QStandardItem* it = findDepartment(id))
        walk(it);
    return out;
}

QList<qint64> TDepartmentTreeModel::childrenOf(qint64 id) const
{
    QList<qint64> out;
    if (const QStandardItem* it = findDepartment(id))
        for (int r = 0; r < it->rowCount(); ++r)
            out << it->child(r)->data(IdRole).toLongLong();
    return out;
}

QStringList TDepartmentTreeModel::names() const
{
    QStringList out;
    for (const TReqDepartmentNode& n : nodes())
        out << n.Name;
    return out;
}

Qt::ItemFlags TDepartmentTreeModel::flags(const QModelIndex& index) const
{
    // Items are never editable through the model.
    Qt::ItemFlags f = QStandardItemModel::flags(index) & ~Qt::ItemIsEditable;
    // The empty area outside the items takes no drops, so nothing can be dropped at the top level.
    if (!index.isValid())
        return f & ~Qt::ItemIsDropEnabled;
    f |= Qt::ItemIsDropEnabled;
    // The top node stays where it is.
    if (index.parent().isValid())
        f |= Qt::ItemIsDragEnabled;
    else
        f &= ~Qt::ItemIsDragEnabled;
    return f;
}

QStringList TDepartmentTreeModel::mimeTypes() const
{
    // Both formats are listed so a view accepts holder rows as well as departments.
    return {QLatin1String(DepartmentMime), QLatin1String(THolderGridModel::RowsMime)};
}

QMimeData* TDepartmentTreeModel::mimeData(const QModelIndexList& indexes) const
{
    if (indexes.isEmpty())
        return nullptr;
    auto* data = new QMimeData;
    // Only the first index is carried, as its department id in decimal text.
    data->setData(QLatin1String(DepartmentMime), QByteArray::number(departmentOf(indexes.first())));
    return data;
}

bool TDepartmentTreeModel::canDropMimeData(const QMimeData* data, Qt::DropAction, int, int,
                                           const QModelIndex& parent) const
{
    // A drop needs drops enabled, some data, and a real department under the cursor.
    if (!m_dropsEnabled || !data || !parent.isValid())
        return false;
    const qint64 target = departmentOf(parent);
    if (data->hasFormat(QLatin1String(DepartmentMime))) {
        bool ok = false;
        // A payload that is not a number is refused.
        const qint64 id = data->data(QLatin1String(DepartmentMime)).toLongLong(&ok);
        // Never onto itself or into its own subtree (that would cut the branch off).
        return ok && containsDepartment(id) && !isInSubtree(target, id);
    }
    // Holder rows are accepted on any department; their content is checked only on the actual
    // drop.
    return data->hasFormat(QLatin1String(THolderGridModel::RowsMime));
}

bool TDepartmentTreeModel::dropMimeData(const QMimeData* data, Qt::DropAction action, int row, int column,
                                        const QModelIndex& parent)
{
    if (!canDropMimeData(data, action, row, column, parent))
        return false;
    const qint64 target = departmentOf(parent);
    if (data->hasFormat(QLatin1String(DepartmentMime))) {
        // The id parses here because canDropMimeData has already checked it.
        Q_EMIT departmentDropped(data->data(QLatin1String(DepartmentMime)).toLongLong(), target);
        return true;
    }
    int source = 0;
    QList<qint64> ids;
    // Rows that cannot be decoded refuse the drop and send no signal.
    if (!THolderGridModel::decodeRows(data, source, ids))
        return false;
    Q_EMIT rowsDropped(source, ids, target);
    return true;
}

// --- Changes of a node list ----------------------------------------------------------

namespace DepartmentNodes {
namespace {
// nodes keeps the input order; kids[i] lists the indexes of i's children and roots the top nodes.
// flatten derives the new ParentIndex values from this shape.
struct Forest {
    QList<TReqDepartmentNode> nodes;
    QList<QList<int>> kids;
    QList<int> roots;
};

Forest toForest(const QList<TReqDepartmentNode>& nodes)
{
    Forest f{nodes, QList<QList<int>>(nodes.size()), {}};
    for (qsizetype i = 0; i < nodes.size(); ++i) {
        // A parent index that is negative, out of range or not before its child makes the node a
        // root, so a malformed list cannot form a cycle.
        const int p = nodes[i].ParentIndex;
        if (p >= 0 && p < i)
            f.kids[p] << int(i);
        else
            f.roots << int(i);
    }
    return f;
}

QList<TReqDepartmentNode> flatten(const Forest& f)
{
    QList<TReqDepartmentNode> out;
    // Writes a node and then its subtree, giving each child the node's new position. Example:
    // roots 0 and 1, where 2 is a child of 0, give the order 0, 2, 1 with parents -1, 0, -1.
    std::function<void(int, int)> visit = [&](int i, int parent) {
        TReqDepartmentNode n = f.nodes[i];
        n.ParentIndex = parent;
        const int me = int(out.size());
        out << n;
        for (int k : f.kids[i])
            visit(k, me);
    };
    for (int r : f.roots)
        visit(r, -1);
    return out;
}

bool detach(Forest& f, int i)
{
    // Unhooks i from wherever it hangs; its own children stay with it.
    if (f.roots.removeOne(i))
        return true;
    for (QList<int>& k : f.kids)
        if (k.removeOne(i))
            return true;
    return false;
}
} // namespace

int indexOf(const QList<TReqDepartmentNode>& nodes, qint64 id)
{
    // Linear search; the first match wins.
    for (qsizetype i = 0; i < nodes.size(); ++i)
        if (nodes[i].ID_Department == id)
            return int(i);
    return -1;
}

QList<TReqDepartmentNode> withChild(const QList<TReqDepartmentNode>& nodes, qint64 parent, const QString& name,
                                    qint64 id)
{
    Forest f = toForest(nodes);
    // An unknown parent gives -1, and the new node becomes the last root.
    const int p = indexOf(nodes, parent);
    f.nodes << TReqDepartmentNode{name, id, p};
    f.kids << QList<int>{};
    if (p >= 0)
        f.kids[p] << int(f.nodes.size() - 1);
    else
        f.roots << int(f.nodes.size() - 1);
    return flatten(f);
}

QList<TReqDepartmentNode> renamed(const QList<TReqDepartmentNode>& nodes, qint64 id, const QString& name)
{
    QList<TReqDepartmentNode> out = nodes;
    const int i = indexOf(nodes, id);
    if (i >= 0)
        out[i].Name = name;
    return out;
}

QList<TReqDepartmentNode> moved(const QList<TReqDepartmentNode>& nodes, qint64 id, qint64 target)
{
    const int i = indexOf(nodes, id);
    const int t = indexOf(nodes, target);
    if (i < 0 || t < 0)
        return {};
    // Not onto itself nor into its own subtree.
    for (int a = t; a >= 0; a = nodes[a].ParentIndex < a ? nodes[a].ParentIndex : -1)
        if (a == i)
            return {};
    Forest f = toForest(nodes);
    detach(f, i);
    // The node, with its subtree, becomes target's last child; flatten renumbers the parents.
    f.kids[t] << i;
    return flatten(f);
}

QList<TReqDepartmentNode> without(const QList<TReqDepartmentNode>& nodes, qint64 id, const QString& topName)
{
    const int i = indexOf(nodes, id);
    if (i < 0)
        return nodes;
    Forest f = toForest(nodes);
    // Removing the only root would leave nothing, so a fresh top node with id 0 takes its place.
    if (f.roots.contains(i) && f.roots.size() == 1)
        return {TReqDepartmentNode{topName, 0, -1}};
    // Detaching also drops i's subtree, because flatten reaches nodes only from the roots.
    detach(f, i);
    return flatten(f);
}
} // namespace DepartmentNodes

// --- Filter and sort -------------------------------------------------------------------

TDepartmentFilterModel::TDepartmentFilterModel(QObject* parent) : QSortFilterProxyModel(parent)
{
    // Recursive filtering keeps the ancestors of a match, and auto-accepting child rows keeps its
    // descendants.
    setRecursiveFilteringEnabled(true);
    setAutoAcceptChildRows(true);
    setFilterCaseSensitivity(Qt::CaseInsensitive);
    // Filter and sort follow later changes of the source model.
    setDynamicSortFilter(true);
}

void TDepartmentFilterModel::setNameFilter(const QString& text)
{
    // Surrounding spaces are ignored; an empty text shows every node.
    setFilterFixedString(text.trimmed());
}

void TDepartmentFilterModel::setSorted(bool on)
{
    m_sorted = on;
    if (on)
        sort(0, Qt::AscendingOrder);
    else
        sort(-1); // the source's (server's) order
}

bool TDepartmentFilterModel::lessThan(const QModelIndex& left, const QModelIndex& right) const
{
    // Built once on first use and shared by every filter model: a case-insensitive Bulgarian
    // order.
    static const QCollator collator = [] {
        QCollator c(QLocale(QLocale::Bulgarian, QLocale::Bulgaria));
        c.setCaseSensitivity(Qt::CaseInsensitive);
        return c;
    }();
    // Only the display text of column 0 items is compared.
    return collator.compare(left.data().toString(), right.data().toString()) < 0;
}
