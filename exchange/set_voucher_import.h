#pragma once
// The import of vouchers from another account set of this program: a range
// of the source's vouchers arrives as new, unposted and unchecked vouchers.
// Refused vouchers are listed in ImpVch.Err beside the open set.
//
// Everything is read and checked first and every question asked (the range
// dialog, the source administrator's password, the duplicate numbers); only
// then are the accepted vouchers written, in one transaction under the key
// lock through one voucher writer, numbers drawn at that moment.  A voucher
// number another workstation took while a question was open fails the run,
// rolled back.

#include <QDate>
#include <QString>
#include <QStringList>
#include <functional>

namespace qb {
class Db;
}

namespace qb::exchange {

struct SetVoucherRange {
    QDate startDate, endDate;
    QString group = QStringLiteral("(全部)");
    QString firstNumber, lastNumber;  // blank: open
    enum Which { All, Posted, Unposted } which = Unposted;
    bool systemMade = false;  // 引入包括由系统自动产生的凭证
    bool renumber = false;    // 重排凭证号
};

// The range dialog over the source's voucher groups; true for 确定.
using ImportRangeAsker = std::function<bool(Db& target, const QStringList& groups, SetVoucherRange& range)>;
// The duplicate question: "Yes", "No", "YesToAll", "NoToAll", "Exit" or "".
using DuplicateChoiceAsker = std::function<QString(const QString& question)>;
void SetSetVoucherDialogs(ImportRangeAsker range, DuplicateChoiceAsker duplicate);

// The command: administrator test, source file, version test, import.
bool StartVoucherImport();

// The import from the chosen source (K002 logged); true when committed.
bool ImportVouchersFromSet(Db& target, const QString& sourcePath);

}  // namespace qb::exchange
