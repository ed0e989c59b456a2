#pragma once
// The item tree of one class: its items in code order, each with its level
// and the index of its parent node, for walks along the hierarchy (the
// descendants of an item, sums into parent items).

#include "platform/result.h"

#include <QString>
#include <QStringList>
#include <vector>

namespace qb {
class Db;
}

namespace qb::basedata {

struct CNode {
    QString ObjID;        // item code
    int Level = 0;        // 1 for a top item
    int ParentIndex = 0;  // index of the parent node, 0 for a top item
};

class CObjsTree {
public:
    // Loads the items of the class from GLObj (the class row "*" left out).
    // An item whose parent code names no item of the class becomes a top
    // item; a parent cycle in damaged data is cut where it closes.
    Result<void> GenerateTree(Db& db, int classId);

    int NodeCount() const { return int(m_nodes.size()); }
    // Nodes 1 to NodeCount().
    const CNode& Nodes(int index) const { return m_nodes.at(std::size_t(index - 1)); }
    // Index of the node of the item code (case-insensitive), 0 when absent.
    int IndexOf(const QString& objId) const;
    // The item followed by every item below it, in tree order; just the item
    // when it is not in the tree.
    QStringList ItemAndDescendants(const QString& objId) const;

private:
    std::vector<CNode> m_nodes;
};

}  // namespace qb::basedata
