#pragma once
// Account codes and names.  Codes are hierarchical by length: a code of level
// n has the cumulative length of level n (CurrentSession.codeLengths), and
// its parent is its head up to the length of level n - 1, so with the levels
// 3/5/7 "101" is the parent of "10101".  GLAcct keys its rows by code as
// text, so the accounts below a code follow it directly in key order.

#include <QString>
#include <cstdint>

namespace qb {
class Db;
}

namespace qb::db {

// The level 1..codeLevels whose cumulative length equals the code's length;
// 0 when none does.
int AccountLevelOfCode(const QString& code);
// The parent code, or "" for a first-level code or a length that matches no
// level.  Lengths are GBK bytes.
QString ParentAccountCode(const QString& code);
// The code begins with the parent code (case-sensitive; a code is under
// itself); false for a blank parent.
bool IsUnderAccount(const QString& code, const QString& parentCode);

// The account exists and no account follows it in key order beneath it.
bool IsDetailAccount(Db& db, const QString& code);
// -1 when the account carries several item classes (GLAcct.FMutiCls); 0 when
// not, when it does not exist and on any error.  Test the result for -1.
std::int32_t IsMultiClassAccount(Db& db, const QString& code);

// The names from the first-level account down to the account's own,
// joined by " - "; a level missing from GLAcct shows "?".  "" when the
// account itself does not exist.
QString AccountNamePath(Db& db, const QString& code);
// The name path followed by the item part " - (<class name>)<item name>"
// when a class is given and either itemEvenForMultiClass is set or the
// account carries a single class; itemPartOnly leaves the path out.  ""
// when the account does not exist.
QString AccountFullName(Db& db, const QString& code, std::int32_t classId,
                        const QString& itemCode, bool itemEvenForMultiClass, bool itemPartOnly);

// The GLPref index (20..30) of the special account the code belongs to, or 0.
// firstIndex 0 stands for 20 and -1 for 22; lastIndex -1 for 30.  The first
// special account whose code is the head of the code (any letter case) is the
// candidate; it counts only outside the indexes the regime leaves out (24..29
// under the small-enterprise regime, 22..29 otherwise), and the search does
// not go on past a candidate that is left out.
int SpecialAccountIndex(Db& db, const QString& code, int firstIndex, int lastIndex,
                        bool smallEnterpriseRegime);

}  // namespace qb::db
