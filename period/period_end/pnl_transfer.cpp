/*
 * Moves the closing balances of the profit-and-loss accounts onto their mapped profit accounts
 * with one generated voucher. TransferProfitAndLoss drives the run: balances are read into a
 * TransferData, each balance worth moving becomes a pair of lines (the account and its target),
 * the target lines are summed, and the result is written in one transaction. The steps share one
 * vector of TransferLine and depend on their order: signs are corrected before the merge, and the
 * merge comes before storing. The check for an unposted voucher runs both before and after the key
 * lock is taken, and the lock is given back before a message is shown.
 */
#include "period/period_end/pnl_transfer.h"

#include "admin/key_lock.h"
#include "common/messages.h"
#include "common/text_helpers.h"
#include "common/ui_service.h"
#include "db/account_codes.h"
#include "db/calendar.h"
#include "db/gloptions.h"
#include "db/oplog.h"
#include "period/period_end/period_end_support.h"
#include "period/posting_run.h"
#include "platform/sql/db.h"
#include "voucher/store/voucher_numbering.h"
#include "voucher/store/voucher_settings.h"
#include "voucher/store/voucher_writer.h"

#include <QHash>
#include <algorithm>
#include <cmath>

namespace qb::period {

namespace {

QString u(const char* s) {
    return QString::fromUtf8(s);
}

constexpr char kLogId[] = "F005003";

// What the build step needs to know of one detail account. With multi set, the account is moved by
// its class 0 total row plus an item breakdown; otherwise its rows must carry exactly the class in
// cls.
struct PnlAccount {
    bool credit = false;  // FDC "C": pass 0
    int cls = 0;          // the one item class, 0 for none
    bool multi = false;
    QString forCy;        // "" none, "*" all, else one currency
};

// One closing balance that may become a voucher line. The amount is in the row's own currency; its
// base-currency equivalent is looked up in baseTwins.
struct SelectedRow {
    QString account;
    int cls = 0;
    QString item;
    QString currency;
    Money amount;
};

// Joins the four parts with the control character 0x1f so that neighbouring parts cannot run
// together: account 51 with class 1 and account 5 with class 11 give different keys. Upper-casing
// makes lookups ignore case. Every map keyed this way must be filled and read through this
// function.
QString BalanceKey(const QString& account, int cls, const QString& item, const QString& currency) {
    return account.toUpper() + QChar(0x1f) + QString::number(cls) + QChar(0x1f) + item.toUpper() + QChar(0x1f) +
           currency.toUpper();
}

// What the run reads before it builds the voucher.
struct TransferData {
    voucher::VoucherSettings settings;
    QHash<QString, PnlAccount> accounts;  // the detail accounts of classes 500-599, by upper code
    std::vector<SelectedRow> rows;        // the selection, in key order
    QHash<QString, Money> baseTwins;      // FBase rows by BalanceKey
    QHash<QString, double> quantities;    // GLQtyBal by BalanceKey with an empty currency
    QHash<QString, double> endRates;      // GLCy by upper code
    QHash<QString, int> accountGroups;    // FGroup of every account, by upper code
};

// Fills everything in d except the settings, which the caller sets. Rows are sorted into separate
// containers here so that the build step can pair a balance with its base equivalent and quantity
// without further queries.
Result<void> ReadTransferData(Db& db, int period, TransferData& d) {
    // Detail accounts: the next code in key order does not lie under the code.
    {
        // The order by code is essential: whether an account is a detail account is judged from
        // the row that follows it.
        auto q = db.prepare("SELECT FAcctID, coalesce(FGroup, 0), coalesce(FDC, ''), coalesce(FClsID, 0), "
                            "coalesce(FMutiCls, 0), coalesce(FForCy, '') FROM GLAcct ORDER BY FAcctID");
        if (!q)
            return q.error();
        QString previous;
        PnlAccount previousAccount;
        bool previousPnl = false;
        // Decides on the previous account once its successor is known. If the row after 5101 lies
        // under 5101, then 5101 is a parent and is dropped; if it does not, 5101 is kept. An empty
        // successor stands for the end of the chart.
        auto flush = [&](const QString& next) {
            if (previousPnl && (next.isEmpty() || !db::IsUnderAccount(next, previous)))
                d.accounts.insert(previous.toUpper(), previousAccount);
        };
        if (auto r = q->forEach([&] {
                const QString code = q->getText(0);
                const int group = int(q->getInt(1));
                flush(code);
                // Groups are kept for the whole chart, not just classes 500 to 599, because the
                // counter lines need the group of their target account.
                d.accountGroups.insert(code.toUpper(), group);
                previous = code;
                previousPnl = group >= 500 && group < 600;
                previousAccount = {q->getText(2).trimmed().compare(u("C"), Qt::CaseInsensitive) == 0,
                                   int(q->getInt(3)), q->getBool(4), q->getText(5).trimmed()};
            });
            !r)
            return r.error();
        // The last account has no following row to trigger its decision, so it is settled here.
        flush(QString());
    }
    const QString pnlJoin = QStringLiteral("JOIN GLAcct a ON a.FAcctID = b.FAcctID AND a.FGroup >= 500 AND a.FGroup < 600 ");
    {
        // For a multi-class account the non-base rows are limited to class 0, since the item rows
        // would count the same balance again. The sort keeps the rows of one account and item
        // together, which the once-per-item quantity rule in BuildTransferLines relies on.
        auto q = db.prepare(QStringLiteral("SELECT b.FAcctID, b.FClsID, b.FObjID, b.FCyID, b.FEndBal, b.FBase FROM GLBal b ") +
                            pnlJoin +
                            QStringLiteral("WHERE b.FPeriod = ? AND b.FCyID <> '*' AND (b.FBase OR NOT coalesce(a.FMutiCls, 0) "
                                           "OR b.FClsID = 0) ORDER BY b.FAcctID, b.FClsID, b.FObjID, b.FCyID"));
        if (!q)
            return q.error();
        q->bind(1, period);
        if (auto r = q->forEach([&] {
                SelectedRow row{q->getText(0), int(q->getInt(1)), q->getText(2), q->getText(3), q->getMoney(4)};
                // A row flagged FBase is the base-currency equivalent of the row with the same
                // key, so it goes to the lookup map and does not become a voucher line of its own.
                if (q->getBool(5))
                    d.baseTwins.insert(BalanceKey(row.account, row.cls, row.item, row.currency), row.amount);
                else
                    d.rows.push_back(std::move(row));
            });
            !r)
            return r.error();
    }
    // Where the quantity table does not exist, the map stays empty and the lines are built with
    // quantity 0.
    if (db.tableExists(QStringLiteral("GLQtyBal"))) {
        auto q = db.prepare(QStringLiteral("SELECT b.FAcctID, b.FClsID, b.FObjID, b.FEndQty FROM GLQtyBal b ") + pnlJoin +
                            QStringLiteral("WHERE b.FPeriod = ?"));
        if (!q)
            return q.error();
        q->bind(1, period);
        if (auto r = q->forEach([&] {
                // Quantities are held per account and item, not per currency, hence the empty
                // currency part. Lookups must leave it empty as well.
                d.quantities.insert(BalanceKey(q->getText(0), int(q->getInt(1)), q->getText(2), QString()),
                                    q->isNull(3) ? 0.0 : q->getDouble(3));
            });
            !r)
            return r.error();
    }
    auto q = db.prepare("SELECT FCyID, FEndRate FROM GLCy");
    if (!q)
        return q.error();
    return q->forEach([&] { d.endRates.insert(q->getText(0).toUpper(), q->isNull(1) ? 0.0 : q->getDouble(1)); });
}

// Builds the entries of the voucher (before the merge); false when the
// feedback asked to stop.
Result<bool> BuildTransferLines(Db& db, int period, const TransferData& d, const PnlTransferRequest& request,
                                const RunFeedback& feedback, std::vector<TransferLine>& lines) {
    // The first mapping row of an account wins and later duplicates are ignored. Keys are trimmed
    // and upper-cased to match the lookup made with the balance row's account below.
    QHash<QString, QString> targets;
    for (const PnlMappingRow& m : request.mapping) {
        const QString key = m.account.trimmed().toUpper();
        if (!targets.contains(key))
            targets.insert(key, MappingTargetCode(m.target));
    }
    const QString& base = d.settings.baseCurrency;
    const int total = int(d.rows.size());
    // Each row is visited once in each of the two passes, so 40 rows give a maximum of 80. The
    // lower bound of 1 keeps the progress range from being empty.
    const int maximum = std::max(1, 2 * total);
    int visited = 0;
    // Pass 0 takes the credit accounts and pass 1 all others, so each selected row is handled in
    // exactly one of them.
    for (int pass = 0; pass < 2; ++pass) {
        QString rememberedKey = BalanceKey(u("*"), 0, u("*"), QString());
        for (const SelectedRow& row : d.rows) {
            if (feedback.cancelled())
                return false;
            feedback.show(++visited, maximum);
            const auto found = d.accounts.constFind(row.account.toUpper());
            if (found == d.accounts.cend())
                continue;  // not a detail account
            const PnlAccount& a = *found;
            // Drops rows left under a class that is not the account's own, and for a multi-class
            // account everything but the class 0 total.
            if (a.multi ? row.cls != 0 : row.cls != a.cls)
                continue;
            if ((pass == 0) != a.credit)
                continue;
            const bool isBase = row.currency.compare(base, Qt::CaseInsensitive) == 0;
            const int keyCls = a.multi ? 0 : row.cls;
            const QString keyItem = a.multi ? u("*") : row.item;
            Money baseAmount = row.amount;
            // A foreign balance without an equivalent row yields a default Money, so its line
            // carries the foreign amount with a zero debit and credit.
            if (!isBase)
                baseAmount = d.baseTwins.value(BalanceKey(row.account, keyCls, keyItem, row.currency));

            // The quantity belongs to the account and item as a whole, so one currency row may
            // carry it and the others are marked taken. With no foreign currency that is the base
            // row; with a named one, such as USD, the USD row.
            bool taken = false;
            if (a.forCy.isEmpty()) {
                taken = !isBase;
            } else if (a.forCy != u("*")) {
                taken = row.currency.compare(a.forCy, Qt::CaseInsensitive) != 0;
            } else {
                // With all currencies allowed, the first row of each account and item carries the
                // quantity. A row that claims a non-zero quantity also passes the zero test below,
                // so the quantity is not lost with a skipped row.
                const QString itemKey = BalanceKey(row.account, row.cls, row.item, QString());
                taken = itemKey == rememberedKey;
                if (!taken)
                    rememberedKey = itemKey;
            }
            double quantity = 0, price = 0;
            const auto qty = d.quantities.constFind(BalanceKey(row.account, keyCls, keyItem, QString()));
            if (qty != d.quantities.cend() && !taken) {
                quantity = *qty;
                // The price is in the row's currency and rounded to six decimals: an amount of 100
                // over a quantity of 3 gives 33.333333. The test for zero guards the division.
                if (quantity != 0)
                    price = std::round(row.amount.toDouble() / quantity * 1e6) / 1e6;
            }
            // A row with nothing to move is skipped. A multi-class total of zero may still hide
            // items that offset each other, such as 50 and -50, so the items are asked about
            // before the row is dropped.
            if (baseAmount.isZero() && row.amount.isZero() && quantity == 0) {
                if (!a.multi)
                    continue;
                auto held = basedata::HasItemClosingBalances(db, period, row.account, row.currency, true);
                if (!held)
                    return held.error();
                if (!*held)
                    continue;
            }
            // Reached just for balances that need moving, so an unmapped account with nothing on
            // it does not stop the run. The error ends the build while everything is still in
            // memory.
            const auto target = targets.constFind(row.account.toUpper());
            if (target == targets.cend() || target->isEmpty())
                return Error::data(u("科目") + row.account + u("没有对应的本年利润科目。"));

            // Pass 0 turns the sign round. A credit account with a base balance of -1000 gets a
            // debit of 1000 and its target a credit of 1000; a pass 1 account with 300 gets a
            // credit of 300 and its target a debit of 300.
            const bool negate = pass == 0;
            TransferLine line;
            line.accountGroup = d.accountGroups.value(row.account.toUpper());
            voucher::VoucherEntry& e = line.entry;
            e.FAcctID = row.account;
            // A single-class account names its item on the entry itself. A multi-class account
            // leaves both fields alone and carries its items in the line's details.
            if (!a.multi && a.cls != 0) {
                e.FClsID = row.cls;
                e.FObjID = row.item;
            }
            e.FCyID = row.currency;
            e.FExchRate = isBase ? 1.0 : d.endRates.value(row.currency.toUpper());
            e.FFcyAmt = negate ? -row.amount : row.amount;
            e.FQty = negate ? -quantity : quantity;
            e.FPrice = price;
            e.FDebit = negate ? -baseAmount : Money();
            e.FCredit = negate ? Money() : baseAmount;
            // A quantity without an amount keeps its side in FDC: the
            // entry takes the account's balance off on the side of its pass.
            if (baseAmount.isZero())
                e.FDC = negate ? u("D") : u("C");
            e.FModule = u("GL");
            if (a.multi) {
                // The breakdown is given the same pass and taken flag as the line, so that items
                // and total follow one decision about side and quantity.
                if (auto r = basedata::WriteItemTransferDetails(db, period, row.account, pass, row.currency, base,
                                                                 taken, line.details);
                    !r)
                    return r.error();
            }
            lines.push_back(std::move(line));

            // The counter line uses the same base amount on the opposite side, which keeps the
            // voucher balanced pair by pair. It is in base currency at rate 1 whatever the
            // currency of the balance.
            TransferLine counter;
            counter.accountGroup = d.accountGroups.value(target->toUpper());
            voucher::VoucherEntry& c = counter.entry;
            c.FAcctID = *target;
            c.FCyID = base;
            c.FExchRate = 1.0;
            c.FFcyAmt = negate ? -baseAmount : baseAmount;
            c.FDebit = negate ? Money() : baseAmount;
            c.FCredit = negate ? -baseAmount : Money();
            c.FModule = u("GL");
            lines.push_back(std::move(counter));
        }
    }
    return true;
}

// Stores the built voucher: the entries through the bulk writer, their item
// breakdowns and the number counter.  Inside the caller's transaction.
Result<voucher::SaveOutcome> StoreTransferVoucher(Db& db, std::vector<TransferLine>& lines,
                                                  voucher::VoucherHeader& header) {
    // The number is chosen inside the transaction that stores the voucher and is left in the
    // caller's header, from which the closing message takes it.
    auto number = voucher::NextFreeVoucherNumber(db, header.FPeriod, header.FGroup);
    if (!number)
        return number.error();
    header.FNum = *number;
    std::vector<voucher::VoucherEntry> entries;
    entries.reserve(lines.size());
    for (const TransferLine& l : lines)
        entries.push_back(l.entry);
    voucher::VoucherWriter writer(db);
    writer.setKeepNumbers(true);
    const voucher::SaveOutcome o =
        writer.save({voucher::VoucherMode::New, header.FPeriod, header.FGroup, header.FNum}, header, entries);
    // An unsaved outcome is passed on as a value, not as an error, so that the caller can tell a
    // refusal with a message from a failure.
    if (!o.saved())
        return o;
    // Breakdowns are tied to their entry by FID, so they can be stored only after the save.
    // entries and lines must keep the same order, since they are paired by index.
    for (std::size_t i = 0; i < lines.size(); ++i) {
        if (auto r = InsertVoucherDetails(db, entries[i].FID, lines[i].details); !r)
            return r.error();
    }
    if (auto r = UpdateNumberCounter(db, header.FPeriod, header.FGroup); !r)
        return r.error();
    return o;
}

}  // namespace

// Works line by line, so it must see the lines while each still has its own details. A debit of
// -200 is swapped across as a credit of -200 and then negated to a credit of 200, with the foreign
// amount going from -200 to 200.
void KeepTransferAmountsPositive(std::vector<TransferLine>& lines) {
    for (TransferLine& l : lines) {
        voucher::VoucherEntry& e = l.entry;
        // A line with neither side negative is left as it is. That includes lines with a quantity
        // and no amount, whose direction is held in FDC.
        if (!e.FDebit.isNegative() && !e.FCredit.isNegative())
            continue;
        // The other side with every figure negated moves each balance,
        // quantity and item breakdown exactly as before.
        std::swap(e.FDebit, e.FCredit);
        e.FDebit = -e.FDebit;
        e.FCredit = -e.FCredit;
        e.FFcyAmt = -e.FFcyAmt;
        if (!e.FQty.isMissing())
            e.FQty = Value(-e.FQty.toDouble());
        for (basedata::ItemTransferDetail& d : l.details) {
            d.FFcyAmt = -d.FFcyAmt;
            d.FAmt = -d.FAmt;
            d.FQty = -d.FQty;
        }
    }
}

// "3131(x)" gives "3131", and text without a bracket is taken whole. Text that starts with the
// bracket gives an empty code, which BuildTransferLines treats as a missing target.
QString MappingTargetCode(const QString& target) {
    const qsizetype open = target.indexOf(QLatin1Char('('));
    return (open < 0 ? target : target.left(open)).trimmed();
}

void MergeProfitLines(std::vector<TransferLine>& lines, const QString& summary) {
    // The sums of the counter lines: debits apart from credits, per account
    // and currency, debits first, each in code order.
    struct Sum {
        QString account, currency;
        // The class is carried over to the merged line, where the final sort reads it again.
        int group = 0;
        Money amount;
        voucher::VoucherEntry model;
    };
    auto sumsOf = [&](bool debit) {
        std::vector<Sum> sums;
        // Maps a key to a position and not to an element, because adding to the vector may move
        // its elements. The spelling of account and currency comes from the first line found.
        QHash<QString, std::size_t> at;
        for (const TransferLine& l : lines) {
            const Money amount = debit ? l.entry.FDebit : l.entry.FCredit;
            if (l.accountGroup >= 400 || amount.isZero())
                continue;
            const QString key = l.entry.FAcctID.toUpper() + QChar(0x1f) + l.entry.FCyID.toUpper();
            auto it = at.constFind(key);
            if (it == at.cend()) {
                at.insert(key, sums.size());
                sums.push_back({l.entry.FAcctID, l.entry.FCyID, l.accountGroup, amount, l.entry});
            } else {
                sums[*it].amount += amount;
            }
        }
        std::stable_sort(sums.begin(), sums.end(), [](const Sum& a, const Sum& b) {
            const int c = a.account.compare(b.account, Qt::CaseInsensitive);
            return c != 0 ? c < 0 : a.currency.compare(b.currency, Qt::CaseInsensitive) < 0;
        });
        return sums;
    };
    // Both sums must be taken before the loop below, which moves lines out of the source vector.
    const std::vector<Sum> debits = sumsOf(true), credits = sumsOf(false);

    std::vector<TransferLine> merged;
    merged.reserve(lines.size());
    for (TransferLine& l : lines) {
        if (l.accountGroup >= 400)
            merged.push_back(std::move(l));
    }
    for (int side = 0; side < 2; ++side) {
        for (const Sum& s : side == 0 ? debits : credits) {
            // Without the positive-amounts option, a side may hold amounts such as 100 and -100.
            // These cancel out and leave no line.
            if (s.amount.isZero())
                continue;
            // Starting from a fresh entry drops everything particular to a single counter line.
            // Rate 1 and a foreign amount equal to the sum hold because the counter lines are
            // built in base currency.
            TransferLine l;
            l.accountGroup = s.group;
            voucher::VoucherEntry& e = l.entry;
            e.FAcctID = s.account;
            e.FCyID = s.currency;
            e.FExchRate = 1.0;
            e.FFcyAmt = s.amount;
            e.FDebit = side == 0 ? s.amount : Money();
            e.FCredit = side == 0 ? Money() : s.amount;
            e.FModule = s.model.FModule;
            merged.push_back(std::move(l));
        }
    }

    // The four groups in order; lines in none of them keep their order after
    // the others.
    auto rank = [](const TransferLine& l) {
        // Revenue debited 1000 ranks 0, the profit account credited 1000 ranks 1, the profit
        // account debited 300 ranks 2 and expense credited 300 ranks 3. A line with a quantity
        // alone ranks 4.
        const bool pnl = l.accountGroup >= 400;
        if (pnl && !l.entry.FDebit.isZero())
            return 0;
        if (!pnl && !l.entry.FCredit.isZero())
            return 1;
        if (!pnl && !l.entry.FDebit.isZero())
            return 2;
        if (pnl && !l.entry.FCredit.isZero())
            return 3;
        return 4;
    };
    std::stable_sort(merged.begin(), merged.end(), [&](const TransferLine& a, const TransferLine& b) {
        const int ra = rank(a), rb = rank(b);
        if (ra != rb)
            return ra < rb;
        // Calling rank 4 lines equal lets the stable sort keep the order they were built in.
        if (ra == 4)
            return false;
        return a.entry.FAcctID.compare(b.entry.FAcctID, Qt::CaseInsensitive) < 0;
    });
    // Every line carries the summary, as the lines of a typed voucher do.
    for (TransferLine& l : merged)
        l.entry.FExp = summary;
    lines = std::move(merged);
}

// Null flags count as not posted and not deleted. A deleted voucher does not hold the run back
// here, unlike in HasOpenRateAdjustmentVoucher.
Result<bool> HasUnpostedModuleVoucher(Db& db, int period, const QString& module) {
    auto v = db.scalar(QStringLiteral("SELECT EXISTS (SELECT 1 FROM GLVch WHERE FPeriod = ? AND FModule = ? "
                                      "AND NOT coalesce(FDeleted, 0) AND NOT coalesce(FPosted, 0))"),
                       {period, module});
    if (!v)
        return v.error();
    return v->toBool();
}

PnlTransferResult TransferProfitAndLoss(Db& db, const PnlTransferRequest& request, const RunFeedback& feedback) {
    db::WriteLog(db, QString::fromLatin1(kLogId), 1);
    PnlTransferResult result;
    // Stays null until the lock is taken, so that the one exit routine serves the paths before and
    // after it. Paths that release the lock by hand still pass through that routine and release it
    // again.
    admin::KeyLockGuard* held = nullptr;
    auto end = [&](RunOutcome outcome, const Error& error = {}) {
        if (held)
            held->release();  // no message while the lock is held
        const QString text = error.code == Error::SetupError ? u("“本年利润”科目为非明细科目或设置错误。")
                                                             : u("结转本期损益过程中发生错误，操作失败。");
        // EndRun is handed a refusal as a cancel, and what it returns becomes the outcome. The
        // closure changes result itself, so the final call may ignore the returned copy.
        result.outcome = EndRun(db, QString::fromLatin1(kLogId), outcome == RunOutcome::Refused ? RunOutcome::Cancelled : outcome,
                                error, text);
        return result;
    };
    feedback.say(u("正在制作转账凭证..."));
    auto settings = voucher::LoadVoucherSettings(db);
    if (!settings)
        return end(RunOutcome::Failed, settings.error());
    const int p = settings->currentPeriod;
    result.period = p;

    // A transfer voucher not yet posted refuses the run (the wizard asks
    // this on opening; the lock below asks again).
    auto open = HasUnpostedModuleVoucher(db, p, u("GL"));
    if (!open)
        return end(RunOutcome::Failed, open.error());
    if (*open) {
        common::ShowInfo(u(kPnlRerunText));
        return end(RunOutcome::Cancelled);
    }
    // The question first, on what is stored now.
    auto unposted = Count(db,
                          "SELECT COUNT(*) FROM GLVch v JOIN GLAcct a ON a.FAcctID = v.FAcctID "
                          "WHERE a.FGroup >= 500 AND a.FGroup < 600 AND v.FPeriod = ? "
                          "AND NOT coalesce(v.FPosted, 0) AND NOT coalesce(v.FDeleted, 0)",
                          {p});
    if (!unposted)
        return end(RunOutcome::Failed, unposted.error());
    if (*unposted > 0 && !common::AskYesNo(common::WrapText(u("本期还有未过账的损益科目凭证，是否继续结转损益？"), 34), 0))
        return end(RunOutcome::Cancelled);
    // A blank profit account is reported as a setup error, which selects the message about that
    // account instead of the general one.
    if (request.earnAccount.trimmed().isEmpty())
        return end(RunOutcome::Failed, Error{Error::SetupError, QString()});

    admin::KeyLockGuard lock(true);
    if (!lock)
        return end(RunOutcome::Cancelled);
    held = &lock;
    // Another workstation may have made the voucher while the question was open.
    auto again = HasUnpostedModuleVoucher(db, p, u("GL"));
    if (!again)
        return end(RunOutcome::Failed, again.error());
    if (*again) {
        lock.release();
        common::ShowInfo(u(kPnlRerunText));
        return end(RunOutcome::Cancelled);
    }

    common::Ui().setWaitCursor(true);
    TransferData data;
    data.settings = *settings;
    auto read = ReadTransferData(db, p, data);
    // Reset before the result is looked at, so a failed read does not leave the wait cursor on.
    common::Ui().setWaitCursor(false);
    if (!read)
        return end(RunOutcome::Failed, read.error());
    std::vector<TransferLine> lines;
    auto built = BuildTransferLines(db, p, data, request, feedback, lines);
    if (!built)
        return end(RunOutcome::Failed, built.error());
    // The second test catches a cancel that arrives after the last row was visited, when the build
    // has already returned true.
    if (!*built || feedback.cancelled())
        return end(RunOutcome::Cancelled);
    if (lines.empty()) {
        lock.release();
        common::ShowInfo(u("各损益类科目期末余额已经不需要结转，没有生成转账凭证。"));
        return end(RunOutcome::Cancelled);
    }
    if (db::GetOption(QStringLiteral("GL_TransferIsPlus")).toBool())
        KeepTransferAmountsPositive(lines);
    MergeProfitLines(lines, request.summary);

    voucher::VoucherHeader header;
    header.FPeriod = p;
    header.FGroup = GeneratedVoucherGroup(db, data.settings.groupVch, request.group);
    header.FDate = db::PeriodDate(db, data.settings.currentYear, p, db::kPeriodEnd);
    Error error;
    QString refusal;
    // The transaction lives inside this closure, so it has ended before the lock is released and
    // any message appears. The paths that return early do so without a commit.
    RunOutcome outcome = [&] {
        WriteTransaction tx(db);
        if (!tx.active()) {
            error = tx.beginError();
            return RunOutcome::Failed;
        }
        auto stored = StoreTransferVoucher(db, lines, header);
        if (!stored) {
            error = stored.error();
            return RunOutcome::Failed;
        }
        if (!stored->saved()) {
            // An error code means the save broke down; without one, the writer declined the
            // voucher and its message is shown to the user after the lock is released.
            if (stored->error.code != 0) {
                error = stored->error;
                return RunOutcome::Failed;
            }
            refusal = stored->message;
            return RunOutcome::Cancelled;
        }
        if (auto r = tx.commit(); !r) {
            error = r.error();
            return RunOutcome::Failed;
        }
        return RunOutcome::Done;
    }();
    lock.release();
    if (!refusal.isEmpty())
        common::ShowInfo(refusal);
    if (outcome != RunOutcome::Done)
        return end(outcome, error);

    // Filled in after the commit, so a run that did not finish reports no voucher group or number.
    result.group = header.FGroup;
    result.number = header.FNum;
    common::ShowMessageBox(common::WrapText(u("已生成了一张转账凭证，凭证字号为：") + VoucherWordText(header.FGroup) +
                                                u("第") + QString::number(header.FNum) + u("号。"),
                                            34),
                           common::MsgStyle::Information, u("信息提示"));
    RefreshVoucherWindows(false);
    // The run is closed and logged before automatic posting begins, so posting is not part of the
    // transfer's own outcome.
    end(RunOutcome::Done);
    AutoPost(db);
    return result;
}

}  // namespace qb::period
