#pragma once
// Standard voucher files (the layout of std_voucher_layout.h): the export of
// a range of the open set's vouchers (standard and Tq layouts) and the
// import of such a file as new, unposted vouchers.
//
// The import reads the whole file and checks it first (a value not of its
// field's kind refuses the file, naming record and field), walks its
// vouchers with every question of the run (period mismatch, duplicate
// numbers, too many refusals, the closing summary), and only then writes the
// accepted vouchers in one transaction under the key lock through one
// voucher writer.  Numbers drawn for renumbered or duplicate vouchers are
// taken at that moment, so vouchers another workstation saved while a
// question was open are not met twice.

#include <QDate>
#include <QString>
#include <QStringList>
#include <functional>

namespace qb {
class Db;
}

namespace qb::exchange {

// The file and range chosen for an export or an import.
struct VoucherFileChoice {
    QDate startDate, endDate;
    QString group = QStringLiteral("全部");  // "全部": every group
    QString firstNumber, lastNumber;          // blank when not given
    bool postedOnly = false;
    bool unpostedOnly = true;
    bool all = false;
    bool includeDeleted = false;
    bool renumber = false;           // import only
    QString folder;                  // without a final separator
    QString fileName;                // the name, ".DBF" added when it had none
    bool append = false;             // export into an existing file
    bool overwrite = false;
    bool includeSystemMade = false;  // import only
    QString path() const;
};

// The last choice (kept for the next dialog).
extern VoucherFileChoice CurrentVoucherFileChoice;

// The range dialog: fills the choice and answers true for 确定.  Tests
// install their own; the default shows dlgExportVch.
using VoucherRangeAsker = std::function<bool(const QString& title, VoucherFileChoice& choice)>;
void SetVoucherRangeAsker(VoucherRangeAsker asker);

// The end of an import that met problems: the summary, every problem, and
// whether any voucher may come; true imports the vouchers without a
// problem.  Tests install their own; the default shows dlgImportProblems.
using ImportProblemsAsker =
    std::function<bool(const QString& summary, const QStringList& problems, bool anyGood)>;
void SetImportProblemsAsker(ImportProblemsAsker asker);

// The file question and the range dialog: title "引出凭证" (save) or
// "引入凭证" (open; the file must exist and have the standard layout).
bool AskVoucherFile(Db& db, const QString& title, bool openMode);

// The entry points of the navigator (no arguments: they ask).
void ExportStdVouchers();
void ExportTqStdVouchers();
void ImportStdVouchers();

// The export of a chosen range.  -1 after a failure (reported; an existing
// file is left as it was), else the number of records written (0: nothing
// matched, told, nothing written).
int WriteStdVoucherFile(Db& db, const VoucherFileChoice& choice, bool tq);

// The import of a chosen file into `db` with its questions and messages
// (K007 logged); true when vouchers were committed.
bool ReadStdVoucherFile(Db& db, const VoucherFileChoice& choice);

}  // namespace qb::exchange
