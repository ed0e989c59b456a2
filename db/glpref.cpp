/*
 * Serves the settings held in the single row of GLPref by numeric index. kPrefFields maps an index
 * to its column, kind, access flags and optional log id, and the reading and writing functions go
 * through it. Reads end in readField, which keeps failures out of the current error; GetPref then
 * adds defaults for a few indexes. SetPref checks the row, the field, the column and the value in
 * that order before it logs and updates, and it reports what fails.
 */
#include "db/glpref.h"

#include "common/messages.h"
#include "common/text_helpers.h"
#include "db/current_db.h"
#include "db/oplog.h"
#include "platform/current_error.h"
#include "platform/sql/db.h"

#include <algorithm>

namespace qb::db {

namespace {

using K = ColumnKind;
// GetPref does not look at these flags: a field marked W alone, such as 61, is still read. SetPref
// tests Write and GetPrefOfDatabase tests OtherDb.
constexpr unsigned R = PrefAccess::Read;
constexpr unsigned W = PrefAccess::Write;
constexpr unsigned O = PrefAccess::OtherDb;

// The field index map.  Column names are matched without regard to case; the
// spellings are the map's own ("fAcLen1", "FstartPeriod", "fCheckVch").
constexpr PrefField kPrefFields[] = {
    {0, "FDbVersion", K::Integer, W | O, nullptr},
    {1, "FProgramVersion", K::Integer, W | O, nullptr},
    {2, "FCompany", K::Text, W | O, nullptr},
    {3, "FStartYear", K::Integer, W | O, nullptr},
    {4, "FstartPeriod", K::Integer, W | O, nullptr},
    {5, "FCurrYear", K::Integer, W | O, nullptr},
    {6, "FCurrPeriod", K::Integer, W | O, nullptr},
    {7, "FPeriodByMonth", K::Integer, W | O, nullptr},
    {8, "FDaysPerPeriod", K::Integer, W | O, nullptr},
    {9, "FPeriodsPerYear", K::Integer, W | O, nullptr},
    {10, "FAcctYearBeginMonth", K::Integer, W | O, nullptr},
    {11, "FAcctYearBeginDay", K::Integer, W | O, nullptr},
    {12, "FAcLevels", K::Integer, W | O, nullptr},
    {13, "fAcLen1", K::Integer, W | O, nullptr},  // level n is 12 + n
    {14, "FAcLen2", K::Integer, W | O, nullptr},
    {15, "FAcLen3", K::Integer, W | O, nullptr},
    {16, "FAcLen4", K::Integer, W | O, nullptr},
    {17, "FAcLen5", K::Integer, W | O, nullptr},
    {18, "FAcLen6", K::Integer, W | O, nullptr},
    {19, "FBaseCy", K::Text, W | O, nullptr},
    {20, "FCashAc", K::Text, W | O, nullptr},
    {21, "FBankAc", K::Text, W | O, nullptr},
    {22, "FAssetAc", K::Text, W | O, nullptr},
    {23, "FDeprAc", K::Text, W | O, nullptr},
    {24, "FARAc", K::Text, W | O, nullptr},
    {25, "FAPAc", K::Text, W | O, nullptr},
    {26, "FPurchaseAc", K::Text, W | O, nullptr},
    {27, "FCostDiffAc", K::Text, W | O, nullptr},
    {28, "FPurchaseTaxAc", K::Text, W | O, nullptr},
    {29, "FSaleTaxAc", K::Text, W | O, nullptr},
    {30, "FEarnAc", K::Text, W | O, nullptr},
    {31, "FExchAc", K::Text, W | O, "D001001"},
    {32, "FPLAdjAc", K::Text, W | O, "D001005"},
    {33, "FTempStoreAcct", K::Text, W | O, nullptr},
    {34, "FTempStoreObj", K::Text, W | O, nullptr},
    {35, "FDCAPLAcct", K::Text, W | O, nullptr},
    {36, "FDCAPLObj", K::Text, W | O, nullptr},
    {37, "FClosed", K::YesNo, W | O, nullptr},
    {38, "FInitChanged", K::YesNo, W | O, nullptr},
    {39, "FICInitChanged", K::YesNo, W | O, nullptr},
    {40, "FGroupVch", K::YesNo, W | O, nullptr},
    {41, "fCheckVch", K::YesNo, W | O, nullptr},
    {42, "FDeprDiffer", K::YesNo, W | O, nullptr},
    {43, "fDeprMade", K::YesNo, W | O, nullptr},
    {44, "FUpgrade", K::YesNo, W | O, nullptr},
    {45, "FBankCheck", K::YesNo, W | O, nullptr},
    {46, "FBankStatement", K::Date, W | O, "D001009"},
    {47, "fModifyVchNum", K::YesNo, W | O, nullptr},
    {48, "FAutoBalDC", K::YesNo, W | O, nullptr},
    {49, "FAttendCs", K::YesNo, W | O, "D001014"},
    {50, "FCompanyID", K::Text, W | O, "D001015"},
    {51, "FSortBalViaVchNum", K::YesNo, W | O, nullptr},
    {52, "FSymmetry", K::YesNo, W | O, nullptr},
    {53, "FShowDailyTip", K::YesNo, W | O, nullptr},
    {54, "FAddress", K::Text, W | O, nullptr},
    {55, "FPhone", K::Text, W | O, nullptr},
    {56, "FTax", K::Text, W | O, nullptr},
    {57, "FBank", K::Text, W | O, nullptr},
    {58, "FTaxRate", K::Double, W | O, nullptr},
    {59, "FCheckAcctInVoucher", K::YesNo, W | O, nullptr},
    {60, "FCheckAcctInPosting", K::YesNo, W | O, nullptr},
    {61, "FAddAfterSave", K::YesNo, W, nullptr},
    {62, "FDBName", K::Text, R | O, nullptr},
    {63, "FAisNo", K::Integer, R | O, nullptr},
    {64, "FPrintJnl", K::YesNo, W | O, nullptr},
    {65, "FTRClosedDate", K::Date, W | O, nullptr},
    {66, "FConverseCal", K::YesNo, W | O, nullptr},
    {67, "FAutoNum", K::YesNo, W | O, nullptr},
    {69, "FVchNeedDecimal", K::YesNo, R, nullptr},
    {70, "ChkSngEntryVch", K::YesNo, W, nullptr},
    {71, "FCloseContractInit", K::YesNo, W, nullptr},
    {72, "FCTVch", K::YesNo, W, nullptr},
    {73, "FDevalueAc", K::Text, W, nullptr},
    {74, "FChkHelperCode", K::YesNo, W, nullptr},
    {75, "FAllowModifyICbillVch", K::YesNo, W, nullptr},
    {92, "FItemIterant", K::YesNo, W, nullptr},
    {96, "FUseGXC", K::Integer, W, nullptr},
    {97, "FICClosed", K::YesNo, W, nullptr},
    {98, "FUseMode", K::Integer, R, nullptr},
    {101, "FIsAdmin", K::Integer, W, nullptr},
    {102, "FIsTypeGH", K::YesNo, W, nullptr},
    {103, "FWorkBalAc", K::Text, W, nullptr},
    {104, "FOperationBalAc", K::Text, W, nullptr},
    {105, "FCoType", K::Integer, W, nullptr},
};

// The comparison is strict, so a duplicate index fails as well as a wrong order. Gaps are allowed,
// as between 67 and 69.
constexpr bool sortedByIndex() {
    for (std::size_t i = 1; i < std::size(kPrefFields); ++i)
        if (kPrefFields[i - 1].index >= kPrefFields[i].index) return false;
    return true;
}
// Checked while compiling, so a row added in the wrong place stops the build instead of making
// FindPrefField miss entries.
static_assert(sortedByIndex(), "the index map is searched by binary search");

const QString kTable = QStringLiteral("GLPref");

QString column(const PrefField& f) { return QString::fromLatin1(f.column); }

// The stored value of the field; Empty when the table, its row or the
// column is missing.  Failures stay out of the current error.
Value readField(Db& db, const PrefField& f) {
    // Covers the prepare and the step, so probing a file that lacks the column leaves an earlier
    // error intact.
    KeepCurrentError keep;
    // No condition is needed because the table is treated as holding one row; LIMIT 1 takes the
    // first if there are more.
    auto q = db.prepare(QStringLiteral("SELECT %1 FROM %2 LIMIT 1")
                            .arg(QuoteColumn(column(f)), Db::quoteName(kTable)));
    // A missing table or column already fails here, as SQLite resolves names when it prepares a
    // statement.
    if (!q) return {};
    auto row = q->next();
    // The first test catches a failed step, the second a table without rows.
    if (!row || !*row) return {};
    return NormaliseColumnValue(q->value(0), f.kind);
}

// Only text is tested for blankness, so a stored 0 or false counts as a real value and is not
// replaced by a default.
bool nullOrBlank(const Value& v) { return v.isNull() || (v.type() == Value::Type::Text && common::IsBlank(v)); }

bool failSetPref() {
    common::ReportError(QString::fromUtf8(kSetPrefErrorText));
    return false;
}

}  // namespace

std::span<const PrefField> PrefFields() { return kPrefFields; }

// The pointer leads into the constant map and stays valid; nullptr means the index is not mapped.
const PrefField* FindPrefField(int index) {
    const auto it = std::lower_bound(std::begin(kPrefFields), std::end(kPrefFields), index,
                                     [](const PrefField& f, int i) { return f.index < i; });
    // lower_bound stops at the first index not below the one sought, so equality must still be
    // checked: 68 lands on the row of 69 and gives nullptr. The end test has to come first, since
    // 106 lies past the last row.
    return it != std::end(kPrefFields) && it->index == index ? &*it : nullptr;
}

Value GetPref(int index) {
    const PrefField* f = FindPrefField(index);
    if (!f) return {};
    Db* db = CurrentDb();
    // With no open set the switch below still runs, on an Empty value.
    Value v = db ? readField(*db, *f) : Value();
    // These defaults are applied on reading and are not written back to the table.
    switch (index) {
    case 69:
        // A null here means yes, the opposite of index 102 below.
        if (nullOrBlank(v)) return true;
        break;
    case 73:
        // The result is one space, not an empty string, so comparing it with "" does not match.
        if (v.isMissing() || common::IsBlank(v)) return QStringLiteral(" ");
        break;
    case 102:
        if (nullOrBlank(v)) return false;
        break;
    case 105:
        if (nullOrBlank(v)) return 0;
        break;
    default: break;
    }
    return v;
}

bool SetPref(int index, const Value& value) {
    Db* db = CurrentDb();
    if (!db) {
        SetCurrentError(Error::data(QStringLiteral("no account set is open")));
        return failSetPref();
    }
    // The row must be there to be edited, whether or not the field is written.
    auto rows = db->scalar(QStringLiteral("SELECT count(*) FROM %1").arg(Db::quoteName(kTable)));
    if (!rows) return failSetPref();
    // An UPDATE on an empty table succeeds and changes nothing, so without this test the call
    // would return true with nothing stored.
    if (rows->toInt() == 0) {
        SetCurrentError(Error::data(QStringLiteral("GLPref has no row")));
        return failSetPref();
    }

    const PrefField* f = FindPrefField(index);
    // An unmapped or read-only index is accepted silently: SetPref(98, ...) returns true and
    // FUseMode keeps its value. The row check above still applies to it.
    if (!f || !(f->access & PrefAccess::Write)) return true;

    // The schema supplies the declared text width and the column's own spelling, and shows whether
    // this file has the column at all.
    const auto info = db->columnInfo(kTable, column(*f));
    if (!info) {
        SetCurrentError(Error::data(QStringLiteral("GLPref has no column %1").arg(column(*f))));
        return failSetPref();
    }
    // Converting before the log entry and the UPDATE means that a refused value leaves neither
    // behind.
    const auto stored = CoerceToColumn(value, f->kind, info->textWidth);
    if (!stored) {
        SetCurrentError(RefusedValueError(kTable, info->name, value));
        return failSetPref();
    }

    // Only fields with a log id are recorded: 31, 32, 46, 49 and 50. The entry is written before
    // the UPDATE runs.
    if (f->logFunctionId) WriteLog(*db, QString::fromLatin1(f->logFunctionId), 3);

    // There is no WHERE clause, which relies on GLPref holding a single row.
    auto updated = db->exec(QStringLiteral("UPDATE %1 SET %2 = ?")
                                .arg(Db::quoteName(kTable), QuoteColumn(info->name)),
                            {*stored});
    if (!updated) return failSetPref();
    return true;
}

// Missing, null and blank all mean yes; only a stored value that converts to false, such as 0,
// means no.
bool VchNeedDecimalValue(const Value& stored) {
    return stored.isMissing() || nullOrBlank(stored) || stored.toBool();
}

// Reads directly because GetPrefOfDatabase would answer Empty: field 69 lacks the OtherDb flag.
// The lookup result is used without a test, so entry 69 must stay in the map.
bool VchNeedDecimalOf(Db& db) { return VchNeedDecimalValue(readField(db, *FindPrefField(69))); }

// The defaults of GetPref are not applied here. The indexes that have them, 69, 73, 102 and 105,
// lack OtherDb and give Empty in any case.
Value GetPrefOfDatabase(Db& db, int index) {
    const PrefField* f = FindPrefField(index);
    if (!f || !(f->access & PrefAccess::OtherDb)) return {};
    return readField(db, *f);
}

// Only informs and writes nothing, so the message returns on each call until field 73 is filled.
// It reads from the given database, whereas GetPref would read the current set and turn a blank
// into a space. Entry 73 must stay in the map.
void RemindImpairmentAccount(Db& db) {
    const Value account = readField(db, *FindPrefField(73));
    if (account.isMissing() || common::IsBlank(account))
        common::ShowInfo(QStringLiteral(
            "升级后您需要增加一个固定资产减值准备科目，然后在高级配置选项中的——固定资产选项指定一个减值准备科目代码。"));
}

}  // namespace qb::db
