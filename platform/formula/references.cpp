// Moving a formula's own references when rows and columns of its sheet are
// inserted, deleted or pasted elsewhere.
#include "platform/formula/formula.h"

#include <algorithm>

namespace qb::formula {

namespace {

// One replacement to make in the formula's text. The edits are gathered first and applied later,
// because node positions refer to the unchanged text.
struct Edit {
    int pos;  // 1-based
    // 1-based and exclusive, so end - pos is the length of the reference.
    int end;
    QString text;
};

// Walks the parsed tree and records an edit for a cell or range even if it did not move. A lost
// one becomes the bad-reference error text.
void collectEdits(const Node& node, const ReferenceMap& map, std::vector<Edit>& edits) {
    if (node.kind == Node::Kind::Cell) {
        const auto moved = map.cell(node.row1, node.col1);
        edits.push_back({node.pos, node.end,
                         moved ? CellAddress(moved->first, moved->second) : Errors::BadReference});
        return;
    }
    if (node.kind == Node::Kind::Range) {
        std::optional<std::array<int, 4>> moved;
        if (map.range) {
            moved = map.range(node.row1, node.col1, node.row2, node.col2);
        } else {
            // Without a range callback the two corners move on their own, and losing either one
            // spoils the whole range.
            const auto a = map.cell(node.row1, node.col1);
            const auto b = map.cell(node.row2, node.col2);
            if (a && b)
                moved = std::array<int, 4>{a->first, a->second, b->first, b->second};
        }
        edits.push_back({node.pos, node.end,
                         moved ? CellAddress((*moved)[0], (*moved)[1]) + u':' + CellAddress((*moved)[2], (*moved)[3])
                               : Errors::BadReference});
        return;
    }
    for (const NodePtr& arg : node.args)
        collectEdits(*arg, map, edits);
}

}  // namespace

QString MoveReferences(const QString& text, const ReferenceMap& map, const Dialect& dialect) {
    const ParseResult parsed = Parse(text, dialect);
    if (!parsed.root)
        return text;
    std::vector<Edit> edits;
    collectEdits(*parsed.root, map, edits);
    // Working from the back keeps the earlier positions valid: replacing "A9" at 1 by "A10" first
    // would push a reference at 4 to 5.
    std::sort(edits.begin(), edits.end(), [](const Edit& a, const Edit& b) { return a.pos > b.pos; });
    QString out = text;
    for (const Edit& e : edits)
        out.replace(e.pos - 1, e.end - e.pos, e.text);
    return out;
}

QString ShiftReferences(const QString& text, int rows, int cols, const Dialect& dialect) {
    ReferenceMap map;
    map.cell = [rows, cols](int r, int c) -> std::optional<std::pair<int, int>> {
        // With rows = 2 and cols = -1, row 3 column 2 becomes row 5 column 1, while column 1 would
        // become 0 and is lost.
        const int nr = r + rows, nc = c + cols;
        if (nr < 1 || nr > kMaxRows || nc < 1 || nc > kMaxColumns)
            return std::nullopt;
        return std::make_pair(nr, nc);
    };
    return MoveReferences(text, map, dialect);
}

// Appends to `out` in the order of the text's tree, repeats included. Row2 and col2 are read for a
// single cell as well.
void CollectPrecedents(const Node& node, std::vector<Precedent>& out) {
    if (node.kind == Node::Kind::Cell || node.kind == Node::Kind::Range) {
        out.push_back({node.row1, node.col1, node.row2, node.col2});
        return;
    }
    for (const NodePtr& arg : node.args)
        CollectPrecedents(*arg, out);
}

}  // namespace qb::formula
