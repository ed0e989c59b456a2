#pragma once
// A voucher that a module makes from its own figures (the depreciation run,
// the impairment voucher, the fixed-asset change documents, the payroll
// distribution).  The run gathers its amounts in ModuleVoucherLines, which
// merges them in memory and hands back the entries debits first with the
// summary on every line, as a typed voucher carries it; SaveModuleVoucher
// numbers the voucher and writes it through VoucherWriter inside the run's
// own transaction; VoucherMadeText is what the run tells the user after its
// commit.
//
//   ModuleVoucherLines lines(QStringLiteral("FD"));
//   lines.add(expense, cy, 0, "*", share, {});
//   lines.add(accumulated, cy, 0, "*", {}, amount);
//   auto entries = lines.entries(summary);
//   ... the run's WriteTransaction, under the key lock ...
//   auto saved = SaveModuleVoucher(db, header, entries);

#include "platform/money.h"
#include "platform/result.h"
#include "voucher/store/voucher_record.h"
#include "voucher/store/voucher_writer.h"

#include <QHash>
#include <QString>
#include <vector>

namespace qb {
class Db;
}

namespace qb::voucher {

// The lines of one module voucher, tagged with the module's code.  Amounts
// of one side, account, currency, item class and item add up into one line;
// a negative amount goes to the other side with its sign turned, so every
// line is positive.  Lines are in their currency at rate 1 with the foreign
// amount equal to the amount (the runs book in the base currency).
class ModuleVoucherLines {
public:
    explicit ModuleVoucherLines(QString module);

    // One amount; only one of debit and credit is expected to be non-zero.
    // A zero amount makes no line.  Class 0 means no item ("*").
    void add(const QString& account, const QString& currency, int itemClass, const QString& item, Money debit,
             Money credit);
    bool empty() const { return m_lines.empty(); }

    // The entries: the debit lines in the order they first came, then the
    // credit lines likewise; `summary` on every line.
    std::vector<VoucherEntry> entries(const QString& summary) const;

private:
    struct Line {
        QString account, currency, item;
        int cls = 0;
        bool debit = true;
        Money amount;
    };
    QString m_module;
    std::vector<Line> m_lines;
    QHash<QString, std::size_t> m_at;
};

// Every line whose summary is blank takes the summary of the line above it,
// as the entry window fills a new line: a voucher built with its summary on
// the first line carries it on every line.
void RepeatSummary(std::vector<VoucherEntry>& entries);

// The voucher word of a generated voucher: four blanks without voucher
// words (`groupVch` off); otherwise the first four characters of the chosen
// word, or DefaultGeneratedGroup(`preferred`) when those are blank.
QString ModuleVoucherGroup(Db& db, const QString& chosen, bool groupVch, const QString& preferred = QStringLiteral("转"));

// Saves a new voucher of a run: the next free number of its period and word
// goes into the header, VoucherWriter checks and writes it, and the word's
// highest number of the period is stored.  Needs the key lock held and the
// run's WriteTransaction open; the run rolls back on a refusal (the
// writer's outcome, its text for the user) or an error.
Result<SaveOutcome> SaveModuleVoucher(Db& db, VoucherHeader& header, std::vector<VoucherEntry>& entries);

// "已生成了一张记账凭证，凭证字号为：记字第3号。" with `kind` for 记账凭证
// (no word part for a blank word), wrapped to lines of at most 34 bytes.
QString VoucherMadeText(const QString& group, int number, const QString& kind = QStringLiteral("记账凭证"));

}  // namespace qb::voucher
