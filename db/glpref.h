#pragma once
// GLPref: the one-row parameter table of an account set, addressed by field
// index.  The index of a field is a contract shared by the whole program
// (0 FDbVersion, 5 FCurrYear, 6 FCurrPeriod, 12 FAcLevels, 19 FBaseCy,
// 37 FClosed, 65 FTRClosedDate, 69 FVchNeedDecimal ...); PrefFields() is the
// full map.  Fields added after the map was fixed took new numbers, so the
// map has gaps (68, 76 to 91, 93 to 95, 99, 100 and every number above 105).
//
// Every read goes to the table: another workstation may have changed the row
// since the last read, so nothing is cached.
//
// Values come back in the field's kind: Int, Text, Bool (yes/no), Double or
// Date; a stored null is Null; a field the file lacks (an old file before its
// upgrade), an empty table or an index outside the map is Empty.  Callers
// treat Empty as 0, false or an empty code.

#include "db/column_values.h"
#include "platform/value.h"

#include <QString>
#include <span>
#include <string_view>

namespace qb {
class Db;
}

namespace qb::db {

namespace PrefAccess {
constexpr unsigned Read = 0;
// SetPref writes the field.  Fields without it are set by the creation of a
// set, the opening and the upgrade through the column name; SetPref ignores
// them and still reports success.
constexpr unsigned Write = 1;
// GetPrefOfDatabase knows the field.
constexpr unsigned OtherDb = 2;
}  // namespace PrefAccess

struct PrefField {
    int index;
    const char* column;
    ColumnKind kind;
    unsigned access;  // PrefAccess bits
    // SetPref logs a change of this field with this function id and state 3;
    // nullptr when the change is not logged.
    const char* logFunctionId;
};

// The whole index map, in index order.
std::span<const PrefField> PrefFields();
// The field of an index, or nullptr for a number no field has.
const PrefField* FindPrefField(int index);

// The value of the field in the current account set's GLPref row, with four
// readings of their own: 69 FVchNeedDecimal gives true for a null or blank
// value; 73 FDevalueAc gives one space " " when it is empty, null, blank or
// missing (a code pattern built from it then matches no account); 102
// FIsTypeGH gives false and 105 FCoType 0 for a null or blank value.
Value GetPref(int index);

// Writes the value into the field of the current account set and returns
// true.  Fields that SetPref does not write (62, 63, 69, 98, and numbers
// outside the map) are left alone and still give true.  Changes of 31
// FExchAc, 32 FPLAdjAc, 46 FBankStatement, 49 FAttendCs and 50 FCompanyID
// are logged (state 3) before the row is saved, so the log row stays even
// when the save then fails.  A failure (no open account set, no row, a
// missing column, a value the column cannot hold, a refused write) shows
// "设置系统参数时发生错误" through ReportError and gives false; the stored
// value stays as it was.
bool SetPref(int index, const Value& value);

// Whether the vouchers of the database keep decimals (69 FVchNeedDecimal),
// read as GetPref reads it: a null, blank or missing field is on.  Every
// window and run that formats or rounds by the setting asks here, so that
// none reads it another way.
bool VchNeedDecimalOf(qb::Db& db);
// The same rule on a value read with the rest of the row.
bool VchNeedDecimalValue(const Value& stored);

// The same read on the GLPref row of any open account-set database, without
// the special readings of GetPref.  Knows the indexes 0 to 60 and 62 to 67;
// any other index gives Empty.
Value GetPrefOfDatabase(qb::Db& db, int index);

// Reminds the user after an upgrade to set an impairment account: when
// FDevalueAc of the database is empty or blank, shows
// "升级后您需要增加一个固定资产减值准备科目，然后在高级配置选项中的——固定资产选项指定一个减值准备科目代码。".
void RemindImpairmentAccount(qb::Db& db);

inline constexpr char kSetPrefErrorText[] = "设置系统参数时发生错误";

}  // namespace qb::db
