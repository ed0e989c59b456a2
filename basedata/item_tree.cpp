/*
 * Loads the items of one class into a flat vector in code order and turns their parent codes into
 * 1-based node indexes, with 0 for no node. GenerateTree has to succeed before the walks are used.
 * It leaves the parent links free of cycles, which is what lets the upward walk in
 * ItemAndDescendants end.
 */
#include "basedata/item_tree.h"

#include "platform/sql/db.h"

#include <QHash>

namespace qb::basedata {

Result<void> CObjsTree::GenerateTree(Db& db, int classId) {
    m_nodes.clear();
    auto q = db.prepare(QStringLiteral(
        "SELECT FObjID, COALESCE(FParentID, '') FROM GLObj WHERE FClsID = ? AND FObjID <> '*' ORDER BY FObjID"));
    if (!q)
        return q.error();
    q->bind(1, Value(classId));
    std::vector<QString> parents;
    QHash<QString, int> index;  // upper-cased code -> node index
    auto read = q->forEach([&] {
        CNode n;
        n.ObjID = q->getText(0);
        index.insert(n.ObjID.toUpper(), int(m_nodes.size()) + 1);
        m_nodes.push_back(n);
        parents.push_back(q->getText(1));
    });
    if (!read)
        return read.error();
    // Done after the read, since a parent may come later in code order than its child; an unknown
    // code gives 0.
    for (std::size_t i = 0; i < m_nodes.size(); ++i)
        m_nodes[i].ParentIndex = index.value(parents[i].toUpper(), 0);
    // Levels from the top down; a node met again on its own way up is part
    // of a cycle and becomes a top node there.
    std::vector<int> state(m_nodes.size(), 0);  // 0 new, 1 on the path, 2 done
    // Climbs to a top, finished or already visited node, then sets levels on the way back, parent
    // before child. If A and B name each other, A then B are pushed, B is cut to level 1 and A
    // gets level 2.
    for (std::size_t start = 0; start < m_nodes.size(); ++start) {
        std::vector<std::size_t> path;
        std::size_t i = start;
        while (state[i] == 0) {
            state[i] = 1;
            path.push_back(i);
            const int p = m_nodes[i].ParentIndex;
            if (p == 0 || p - 1 == int(i))
                break;
            const auto pi = std::size_t(p - 1);
            if (state[pi] == 1) {
                m_nodes[i].ParentIndex = 0;
                break;
            }
            i = pi;
        }
        for (auto it = path.rbegin(); it != path.rend(); ++it) {
            CNode& n = m_nodes[*it];
            // A node that names itself as parent also stops the climb, and loses that parent here.
            if (n.ParentIndex - 1 == int(*it))
                n.ParentIndex = 0;
            n.Level = n.ParentIndex == 0 ? 1 : m_nodes[std::size_t(n.ParentIndex - 1)].Level + 1;
            state[*it] = 2;
        }
    }
    return {};
}

int CObjsTree::IndexOf(const QString& objId) const {
    for (std::size_t i = 0; i < m_nodes.size(); ++i) {
        if (m_nodes[i].ObjID.compare(objId, Qt::CaseInsensitive) == 0)
            return int(i) + 1;
    }
    return 0;
}

QStringList CObjsTree::ItemAndDescendants(const QString& objId) const {
    QStringList out{objId};
    const int p = IndexOf(objId);
    if (p == 0)
        return out;
    const int level = Nodes(p).Level;
    for (int i = 1; i <= NodeCount(); ++i) {
        if (Nodes(i).Level <= level)
            continue;
        for (int up = Nodes(i).ParentIndex; up != 0; up = Nodes(up).ParentIndex) {
            if (up == p) {
                out << Nodes(i).ObjID;
                break;
            }
            // Levels drop by one per step up, so another node at the item's level means this
            // branch hangs elsewhere.
            if (Nodes(up).Level <= level)
                break;
        }
    }
    return out;
}

}  // namespace qb::basedata
