#pragma once
// Matching the account set to the group template by hand: detail accounts
// and items to a group organisation, and the item classes whose items are
// matched one by one.  The rows come from the connection's scratch tables;
// each save is one transaction.

#include "platform/result.h"

#include <QList>
#include <QString>
#include <functional>
#include <vector>

namespace qb {
class Db;
}

namespace qb::exchange::group {

struct FrameworkEntry {
    QString number;
    QString name;
};
// Q_FrameWork by organisation number.
Result<QList<FrameworkEntry>> FrameworkList(Db& db);

// Account categories by the first digit of the class code: "资产" 1 ...
// "表外" 6; 0 for every category.
QStringList AccountCategoryNames();  // "所有类别" first

struct MatchAccountRow {
    QString code;
    QString name;
    bool trans = false;
    bool matchedThroughItems = false;  // TqSelect: "能否匹配" reads "否"
    QString fwNumber;                  // TqFwNumber
};
// Rebuilds GLACCTTEMP and lists the unmatched detail accounts (and, with
// includeMatched, those matched to `fwNumber`) of a category (0: all).
Result<std::vector<MatchAccountRow>> MatchAccountRows(Db& db, const QString& fwNumber, bool includeMatched,
                                                      int category);

struct MatchItemRow {
    int classId = 0;
    QString code;
    QString name;
    QString fwNumber;
};
// Detail items not deleted of one class (or, for classId -1, of every class
// with TqSelect set): unmatched ones, and with includeMatched those matched
// to `fwNumber`.
Result<std::vector<MatchItemRow>> MatchItemRows(Db& db, const QString& fwNumber, bool includeMatched, int classId);

struct ClassEntry {
    int classId = 0;
    QString name;
    bool selected = false;  // TqSelect
};
// The item classes other than 0 and "*"; selectedOnly: those with TqSelect.
Result<QList<ClassEntry>> MatchClasses(Db& db, bool selectedOnly);
bool ClassHasMatchedItems(Db& db, int classId);

struct Tick {
    int classId = 0;  // items only
    QString code;
    bool ticked = false;
};
// Writes the organisation on the ticked accounts (GLAcct and GLACCT1) and
// items, and clears it on the unticked ones, in one transaction.  The number
// of ticked rows, or the error (nothing saved).
Result<int> SaveOrganisationMatches(Db& db, const FrameworkEntry& organisation, const std::vector<Tick>& accounts,
                                    const std::vector<Tick>& items);

// Saves the class selection in row order.  An unticked class with matched
// items asks `confirmClear` ("类别N已有核算项目匹配,是否清空?"): yes clears
// those items' organisation; no stops at that row, whose index goes to
// `stoppedAt` (the rows before it are saved).  One transaction.  The number
// of ticked rows saved.
Result<int> SaveClassSelection(Db& db, const std::vector<std::pair<int, bool>>& rows,
                               const std::function<bool(int classId)>& confirmClear, int* stoppedAt);

// The group's detail accounts (Q_HYAccount with FDetail set) of an industry
// class (FGroupId; -1 for all), by number; and the classes there are.
Result<QList<FrameworkEntry>> GroupDetailAccounts(Db& db, int groupClass);
Result<QList<int>> GroupAccountClasses(Db& db);

struct AccountMatchRow {
    QString code;
    QString name;
    bool trans = false;
    QString number;  // FNumber: the group account matched
};
// Detail accounts of GLACCT1 without a group account (and, with
// includeMatched, those matched to `groupNumber`) of a category (0: all).
Result<std::vector<AccountMatchRow>> AccountMatchRows(Db& db, const QString& groupNumber, bool includeMatched,
                                                      int category);
// Sets FNumber on the ticked accounts (GLAcct and GLACCT1) and clears it on
// the unticked ones, in one transaction; the number of ticked rows.
Result<int> SaveAccountMatches(Db& db, const QString& groupNumber, const std::vector<Tick>& accounts);

}  // namespace qb::exchange::group
