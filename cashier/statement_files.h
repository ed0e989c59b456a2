#pragma once
// Bank statement exchange files: dBase III tables of statement lines.
//
// The standard file, written by the export and read by the standard import:
//   FDate D, FAcctID C(15), FCyID C(3), FSettleCd C(8), FSettleNo C(8),
//   FOrderID N(11,0), FDebit N(20,4), FCredit N(20,4), FExp C(60)
// one record per line, its amount on the side of its direction and 0 on the
// other.  A line whose currency code is longer than three characters cannot
// be written and is left out (counted).
//
// The imports read every record first, then the window asks its questions
// (a line that exists with another settlement or amount), then the accepted
// records are written in one transaction; only lines written count.  The
// older import reads FSettleCode (FSettleCod, as a dBase file keeps that name)
// or else FSettleCd, Date or else FDate, and
// the amounts as the standard one.  A record dated on or before the last
// cashier close is passed over: a closed day takes no line.  An overwritten
// line takes the record's settlement, number, amount and direction ("D"
// when the credit is 0) and keeps its summary, period, closed flag and
// voucher link; a reconciled line is never overwritten (its match stands on
// its amount, and the statement window refuses to change it too).
//
// What is added or overwritten is a line the statement window could hold,
// or the file is refused naming the record and the reason: a detail bank
// account, a currency of the set that the account keeps, texts within their
// columns (settlement code and number 8 bytes, summary 60), a date in the
// bank journal's open periods, a debit or a credit.

#include "cashier/statement_lines.h"
#include "platform/money.h"
#include "platform/result.h"

#include <QDate>
#include <QString>
#include <vector>

namespace qb {
class Db;
}

namespace qb::cashier {

inline constexpr char kExportTitle[] = "引出标准格式银行对账单";
inline constexpr char kImportTitle[] = "引入银行对账记录";
inline constexpr char kStatementFileFilter[] = "银行对账单文件(*.DBF)|*.DBF";
inline constexpr char kExportFailedText[] =
    "在引出数据到文件过程中发生了错误，请检查您的目录读写权限或退出本窗体后重试。";
inline constexpr char kImportEmptyFileText[] = "指定文件没有数据记录！";
inline constexpr char kImportNothingText[] = "指定文件中无符合条件的银行对账单记录。(可能是因为记录重复）";
inline constexpr char kReadErrorText[] = "读取文件时发生了错误：";
inline constexpr char kFileErrorText[] = "文件错误！";
inline constexpr char kNotDbfText[] = "不是DBF文件！";
inline constexpr char kDiskEmptyText[] = "软盘上数据库为空！";
inline constexpr char kDiskErrorText[] = "打开软盘错误！请检查软盘文件！！";

struct ExportResult {
    int written = 0;
    int leftOut = 0;  // currency codes longer than three characters
};
// Writes the lines, in their order, to a new standard file at the path.
Result<ExportResult> ExportStatementFile(const QString& path, const std::vector<StatementLine>& lines);
// "已成功引出了当前的 n 条银行对账单记录。", naming the lines left out.
QString ExportDoneText(const ExportResult& r);

struct StatementRecord {
    StatementKey key;
    QString settleCode, settleNo, description;
    Money debit, credit;
};
// Reads every record of a standard (older false) or older file.  Failures
// carry the file's error number (dbf::kDbfFileError, dbf::kDbfNotDbf, ...);
// a record with an order number below 1, with both a debit and a credit,
// with a text longer than its column holds, or with the key (account,
// currency, date, order number) of an earlier record refuses the file
// (Error::DataError naming the record), as does a file of more than
// kMaxFileRecords records.
Result<std::vector<StatementRecord>> ReadStatementFile(const QString& path, bool older);
// The message of a failed read: "读取文件时发生了错误：" (or the older
// import's "打开软盘错误！请检查软盘文件！！") with "文件错误！" or "不是DBF文件！".
QString ReadFailureText(const Error& e, bool older);

enum class ImportAction { Add, Skip, Ask, Closed, UnknownAccount, Reconciled };
inline constexpr char kUnknownAccountText[] = "不能引入本账套中不存在的科目的记录。";
struct ImportPlan {
    StatementRecord record;
    ImportAction action = ImportAction::Add;
    QString question;  // for Ask
};
// What each record would do: a missing line is added, an alike one (same
// settlement, number, amount and side) skipped, a reconciled one left
// (Reconciled), another asks the question (the standard or the older one);
// a record dated on or before the last cashier close is passed over
// (Closed): a closed day takes no line; so is a record of an account the
// chart does not hold (UnknownAccount): no window of the set could show its
// line.  A record to add or to overwrite that the statement window could
// not hold refuses the file (Error::DataError naming the record).
Result<std::vector<ImportPlan>> PlanStatementImport(Db& db, const std::vector<StatementRecord>& records, bool older);

// Writes the accepted records (Add, and Ask answered Yes) in one transaction,
// each checked again under it: a line another workstation added or
// reconciled meanwhile is left alone.  The number written.
Result<int> WriteStatementImport(Db& db, const std::vector<StatementRecord>& adds,
                                 const std::vector<StatementRecord>& overwrites);
// "日期为 <date> 序号为 n 的银行对账单已经勾对，不能覆盖。", a line each (ten at most).
QString ReconciledLinesText(const std::vector<StatementRecord>& records);
// "已成功引入了指定文件中的 n 条银行对账单记录。" or kImportNothingText.
QString ImportDoneText(int written);

}  // namespace qb::cashier
