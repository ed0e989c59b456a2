#pragma once
// Cash and bank journal files: dBase III tables of journal rows, written
// from what a journal window shows and read back into TRCashJnl or
// TRBankJnl.
//
// Cash file (14 columns): FDate D, FOrderID N, FPeriod N, FGroup C(4),
//   FNum N, FEntryID N, FAcctID C(15), FCyID C(3), FDebit N, FCredit N,
//   FBalance N, FAcctIDSd C(15), FHandler C(10), FExp C(60).
// Bank file (20 columns): FDate D, FSettleDate D, FPeriod N, FGroup C(4),
//   FNum N, FEntryID N, FAcctID C(15), FCyID C(3), FSettleCd C(8),
//   FSettleNo C(8), FDebit N, FCredit N, FBalance N, FAcctIDSd C(15),
//   FHandler C(10), FExp C(60), FChecked L, FAutoChk L, FOrderID N,
//   FClosed L.
// Counts and numbers are N(11,0), amounts N(20,4).  A row whose voucher word
// or currency code is longer than its field is left out of the export and
// counted, never cut.
//
// An import matches a file row to a journal row by the journal's key
// (account, currency, date, order number); a key twice in one file refuses
// the file.  A new row is added (never on or before the last cashier close,
// never for an account the set does not hold); a matching row with the same
// amounts (and, for the bank, the same settlement) is passed over; one that
// differs is overwritten after a question, never when it is closed
// (FBeenClosed, or dated on or before the last close) nor when it is a
// reconciled bank row (named in a notice: the reconciliation matched it as
// it stands, and the window refuses to change it).  A row's period is
// its date's, never the file's FPeriod.  What is added or overwritten is
// what the entry dialog would take, or the file is refused naming the
// record (so its rows keep to the one or two periods after the last closed
// period).  The bank file's optional FFcyAmt column gives the amount on the
// side the file's debit (or else credit) shows.  The questions come first;
// the accepted rows are written in one transaction.  A file of more than
// kMaxFileRecords records is refused when it is opened.

#include "cashier/journal_helpers.h"
#include "platform/money.h"
#include "platform/result.h"
#include "platform/value.h"

#include <QDate>
#include <QString>
#include <functional>
#include <vector>

namespace qb::cashier {

struct JournalDisplayRow;

inline constexpr char kJournalFileExportFailedText[] =
    "在引出数据到文件过程中发生了错误，请检查您的目录读写权限或退出本窗体后重试。";

// One row of a journal file.
struct JournalFileRecord {
    int recordNo = 0;  // its number in the file, from 1
    QDate date, settleDate;
    int order = 0;
    Value period, number, entry;
    QString group, account, currency, settleCode, settleNo, accountSide, handler, description;
    Money debit, credit;
    Value balance;
    bool checked = false, autoChecked = false, closed = false;
};

struct JournalExportResult {
    int written = 0;
    int leftOut = 0;  // voucher word or currency code longer than the file's field
};
// Writes the rows with a date, account and currency (the opening and total
// rows have none) to a new file at the path; FAcctIDSide comes from the
// journal row itself.
Result<JournalExportResult> ExportJournalFile(Db& db, JournalKind kind, const QString& path,
                                              const std::vector<JournalDisplayRow>& rows);
// "已成功引出了当前的 n 条现金日记账记录。" (bank: 银行日记账), naming the rows
// left out.
QString JournalExportDoneText(JournalKind kind, const JournalExportResult& r);

// Every record of a file.  Failures carry the file's error number
// (dbf::kDbfFileError, dbf::kDbfNotDbf, ...).  A record with an account,
// a currency and a date that is no date, an order number blank or below 1,
// both a debit and a credit, a foreign amount without a debit or credit to
// give it its side, a text longer than its journal column holds, or the key
// (account, currency, date, order number) of an earlier record refuses the
// file (Error::DataError naming the record); a record without account,
// currency or date is read and the plan passes it over.
Result<std::vector<JournalFileRecord>> ReadJournalFile(JournalKind kind, const QString& path);
// "文件错误！" / "数据源错误或无引入数据！" / "不是DBF文件！" (or "打开文件错误！")
// followed by "无法引入，请确认文件是符合引入要求的记录文件！".
QString JournalFileReadFailureText(const Error& e);

enum class JournalFileAction { Add, Same, Ask, Skip };
struct JournalFilePlanRow {
    JournalFileRecord record;
    JournalFileAction action = JournalFileAction::Skip;
    QString question;  // Ask
};
struct JournalFilePlan {
    std::vector<JournalFilePlanRow> rows;
    QString closedDateNotice;       // shown once when a row was refused for the close date
    QString unknownAccountNotice;   // cash: shown once when a row's account is not in the set
    QString reconciledNotice;       // bank: the reconciled rows the file would change, named
};
// Each record's period becomes its date's (db::ReadPeriodOfDate), whatever
// the file's FPeriod says.  A record of an account the chart does not hold
// is passed over (unknownAccountNotice), as is one dated on or before the
// last close (closedDateNotice).  A record to add or to overwrite must be
// one the entry dialog would take: a detail account of the journal (cash
// or bank), a currency of the set that the account keeps, and the dialog's
// own checks (JournalEntryRules: the open periods, the cashier start, one
// of debit and credit, the voucher number); any other refuses the file
// (Error::DataError naming the record and the reason).
Result<JournalFilePlan> PlanJournalFileImport(Db& db, JournalKind kind, std::vector<JournalFileRecord> records);

inline constexpr char kKeepAskingText[] = "您希望下次继续向您提示这类消息吗？";

// Writes the added and the overwriting records in one transaction, each
// checked again under it; -1 when `step` cancelled (rolled back).
using FileImportStep = std::function<bool(int done, int total)>;
Result<int> WriteJournalFileImport(Db& db, JournalKind kind, const std::vector<JournalFileRecord>& adds,
                                   const std::vector<JournalFileRecord>& overwrites, const FileImportStep& step = {});

// "往当前日记账引入了 n 条记录。", or the text for none of the kind.
QString JournalImportDoneText(JournalKind kind, int written);

}  // namespace qb::cashier
