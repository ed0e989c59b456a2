#pragma once
// The names a book window gives its page moves (First, Prev, Next, Last in
// the frame's View menu and ledger tool bar), by what its pages are: one
// table of caption sets, one row per kind of page.  A window names its kind
// in BookWindowSetup::pageMoves, or changes it while open
// (BookWindow::setPageMoves) when its pages change kind.

#include "common/child_commands.h"

#include <QString>

namespace qb::books {

enum class PageMoveKind {
    LedgerAccount,     // detail and quantity ledgers: 第一科目(&I) ... 最末科目(&L)
    ItemLedgerAccount, // item general ledger: 第一科目(&S) ... 最后科目(&L)
    ItemOfClass,       // item detail report: 第一<class>(&D) ..., named by the class
    PayAccount,        // payroll statistics by item: 第一科目(&S) ... 最末科目(&L)
    PayAttribute,      // payroll statistics by an attribute: 第一<attribute>(&S) ...
    Employee,          // payroll statistics by employee: 第一职员(&S) ...
    AssetClass,        // fixed-asset reports by class: 第一个类别(&S) ...
    AssetDepartment,   // ... by department: 第一个使用部门(&S) ...
    Asset,             // ... by asset: 第一个固定资产(&S) ...
};

// The captions, tips and status texts of the kind; `name` fills the kinds
// named by a class or an attribute (ItemOfClass, PayAttribute).
common::PageMoveTexts BookPageMoves(PageMoveKind kind, const QString& name = QString());

// Whether the tool is one of the four page moves.
bool IsPageMove(const QString& tool);
// The page a move goes to in a list of `count` pages standing on `current`
// (0-based); -1 when it would leave the list, when no page is shown, or
// for another tool.
int PageMoveTarget(const QString& move, int current, int count);
// Whether the move has a page to go to: First and Prev with a page before
// the current one, Next and Last with one after it.
bool PageMoveEnabled(const QString& move, int current, int count);

}  // namespace qb::books
