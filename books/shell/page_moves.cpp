/*
 * Supplies the captions, tips and status texts for moving between the pages of a book, and works
 * out where a move leads. The texts come from a table with one row per kind of page, whose arrays
 * all run in the order first, previous, next, last. PageMoveTarget and PageMoveEnabled keep no
 * state and take zero-based page positions.
 */
#include "books/shell/page_moves.h"

#include <iterator>

namespace qb::books {

namespace {

// One kind of page: the four words of its moves ("%1" the class or
// attribute name), the accelerator letters of the menu items, the words of
// the button tips when they differ from the menu's, and the status texts.
struct PageMoveRow {
    PageMoveKind kind;
    const char* words[4];
    // One letter per move, read by the same index as `words`, so it needs at least four.
    const char* keys;
    const char* tips[4];
    const char* status[4];
};

// An empty {} leaves null pointers: the tips then repeat the menu words and the status texts stay
// empty.
const PageMoveRow kPageMoves[] = {
    {PageMoveKind::LedgerAccount, {"第一科目", "上一科目", "下一科目", "最末科目"}, "IPNL", {}, {}},
    {PageMoveKind::ItemLedgerAccount, {"第一科目", "上一科目", "下一科目", "最后科目"}, "SPNL", {}, {}},
    {PageMoveKind::ItemOfClass,
     {"第一%1", "上一%1", "下一%1", "最末%1"},
     "DPNL",
     {},
     {"显示第一个%1的明细表", "显示上一个%1的明细表", "显示下一个%1的明细表", "显示最后一个%1的明细表"}},
    {PageMoveKind::PayAccount, {"第一科目", "上一科目", "下一科目", "最末科目"}, "SPNL", {}, {}},
    {PageMoveKind::PayAttribute, {"第一%1", "上一%1", "下一%1", "最末%1"}, "SPNL", {}, {}},
    {PageMoveKind::Employee, {"第一职员", "上一职员", "下一职员", "最末职员"}, "SPNL", {}, {}},
    {PageMoveKind::AssetClass,
     {"第一个类别", "上一个类别", "下一个类别", "最末一个类别"},
     "SPNL",
     {},
     {"显示第一个类别的固定资产明细账", "显示上一个类别的固定资产明细账", "显示下一个类别的固定资产明细账",
      "显示最末一个类别的固定资产明细账"}},
    {PageMoveKind::AssetDepartment,
     {"第一个使用部门", "上一个使用部门", "下一个使用部门", "最末一个使用部门"},
     "SPNL",
     {"第一个部门", "上一个部门", "下一个部门", "最末一个部门"},
     {"显示第一个使用部门的固定资产明细账", "显示上一个使用部门的固定资产明细账",
      "显示下一个使用部门的固定资产明细账", "显示最末一个使用部门的固定资产明细账"}},
    {PageMoveKind::Asset,
     {"第一个固定资产", "上一个固定资产", "下一个固定资产", "最末一个固定资产"},
     "SPNL",
     {},
     {"显示第一个固定资产的明细账", "显示上一个固定资产的明细账", "显示下一个固定资产的明细账",
      "显示最末一个固定资产的明细账"}},
};

QString Fill(const char* pattern, const QString& name) {
    if (!pattern)
        return QString();
    QString text = QString::fromUtf8(pattern);
    // A pattern without the marker passes through unchanged, whereas QString::arg would warn about
    // it.
    return text.replace(QLatin1String("%1"), name);
}

}  // namespace

// For ItemOfClass and the name "部门" the first move gets the caption "第一部门(&D)", the tip "第一部门" and
// the status "显示第一个部门的明细表". A kind without a row returns the texts as default-constructed.
common::PageMoveTexts BookPageMoves(PageMoveKind kind, const QString& name) {
    common::PageMoveTexts texts;
    for (const PageMoveRow& row : kPageMoves) {
        if (row.kind != kind)
            continue;
        for (std::size_t i = 0; i < 4; ++i) {
            const QString word = Fill(row.words[i], name);
            texts.captions[i] = word + QStringLiteral("(&") + QLatin1Char(row.keys[i]) + QLatin1Char(')');
            texts.tips[i] = row.tips[i] ? Fill(row.tips[i], name) : word;
            texts.status[i] = Fill(row.status[i], name);
        }
        break;
    }
    return texts;
}

bool IsPageMove(const QString& tool) {
    for (const char* move : {"First", "Prev", "Next", "Last"})
        if (tool == QLatin1String(move))
            return true;
    return false;
}

// Returns -1 when there is nowhere to go, including when `current` is itself out of range. From
// page 2 of 5, Prev gives 1, Next 3 and Last 4.
int PageMoveTarget(const QString& move, int current, int count) {
    if (current < 0 || current >= count)
        return -1;
    int to = -1;
    if (move == QLatin1String("First"))
        to = 0;
    else if (move == QLatin1String("Prev"))
        to = current - 1;
    else if (move == QLatin1String("Next"))
        to = current + 1;
    else if (move == QLatin1String("Last"))
        to = count - 1;
    // Catches Prev on the first page, Next on the last one and an unknown move, which left `to` at
    // -1.
    return to >= 0 && to < count ? to : -1;
}

// Stricter than PageMoveTarget: First on the first page and Last on the last are disabled here,
// although the target there is the current page. With a single page all four are off.
bool PageMoveEnabled(const QString& move, int current, int count) {
    if (current < 0 || current >= count)
        return false;
    if (move == QLatin1String("First") || move == QLatin1String("Prev"))
        return current > 0;
    if (move == QLatin1String("Next") || move == QLatin1String("Last"))
        return current + 1 < count;
    return false;
}

}  // namespace qb::books
