/*
 * Turns the marked transfer templates into saved vouchers, one template at a time. For each one a
 * voucher is built in memory from balances, unposted vouchers and formulas, put to the user as a
 * question unless the run saves without asking, then built under the key lock inside a write
 * transaction and saved if what was asked about still holds. Transfer-out and formula lines fill
 * totals by currency, and the transfer-in entries, left open until all lines are read, take their
 * shares from these. A result of -1 moves the run on to the next template and -2 ends it.
 */
#include "period/autotrans/transfer_generate.h"

#include "admin/key_lock.h"
#include "common/app_session.h"
#include "common/form_helpers.h"
#include "common/messages.h"
#include "common/number_helpers.h"
#include "common/progress.h"
#include "common/ui_service.h"
#include "db/account_codes.h"
#include "db/calendar.h"
#include "db/oplog.h"
#include "period/autotrans/transfer_formula.h"
#include "period/autotrans/transfer_template.h"
#include "period/posting_run.h"
#include "platform/current_error.h"
#include "platform/sql/db.h"
#include "platform/sql/read_columns.h"
#include "voucher/store/voucher_numbering.h"
#include "voucher/store/voucher_settings.h"
#include "voucher/store/voucher_store.h"
#include "voucher/store/voucher_writer.h"

#include <QHash>
#include <QSet>
#include <algorithm>
#include <cmath>
#include <optional>

namespace qb::period {

namespace {

QString u(const char* s) {
    return QString::fromUtf8(s);
}

// One account of the chart. forCyNull means the account keeps the base currency only, a forCy of
// "*" lets it take each currency of the run, and another code limits it to that one. detail is
// worked out in prepare(), not read.
struct ChartRow {
    QString code;
    int cls = 0;
    bool multi = false;
    bool forCyNull = true;
    QString forCy;
    bool qtyAux = false;
    bool detail = false;
};

struct TemplateEntryRow {
    QString exp, account, dc, currency, amountFor, amount, qty, item;
    bool clsNull = true, itemNull = true;
    int cls = 0;
    int type = -1;
    bool isNew = false;
    double ratio = 0;
};

// Sums of the transfer-out and formula amounts in one currency, in base money and in that
// currency. consumed marks a foreign total already handed to transfer-in entries of its currency,
// so that it is not added to the base-currency rest a second time.
struct Totals {
    Money base, foreign;
    bool consumed = false;
};

// A template failed: its line goes into the run's error text.
struct TemplateError {
    QString line;
};

// ratio is a percentage: 250.00 at 40 gives 100.00. The result is rounded to cents, halves away
// from zero, so the shares of one total need not add up to it exactly.
Money Ratio(Money amount, double ratio) {
    return amount.scaled(ratio / 100.0, Rounding::HalfAwayFromZero, 2);
}

}  // namespace

struct AutoTransferGenerator::Impl {
    explicit Impl(Db& database) : db(database) {}

    Result<void> prepare();
    // Finds the code without regard to case. The pointer goes into chart and is valid only until
    // the next prepare(), which rebuilds the vector; null means there is no such account.
    const ChartRow* account(const QString& code) const {
        auto it = byCode.find(code.toUpper());
        return it == byCode.end() ? nullptr : &chart[size_t(*it)];
    }
    Result<bool> itemExists(int cls, const QString& item);
    Result<std::vector<QString>> classItems(int cls);
    // The GLBal figure by the transfer rule; 0 when the row is missing.
    Result<Money> balanceFigure(const ChartRow& a, int cls, const QString& item, const QString& cy, bool base,
                                int type, bool debit);
    Result<double> quantityFigure(const ChartRow& a, int cls, const QString& item, int type, bool debit);
    // found stays false when no unposted line matches, and the callers then leave their figure
    // alone.
    struct Unposted {
        bool found = false;
        Money debit, credit, fcyDebit, fcyCredit;
        double qtyDebit = 0, qtyCredit = 0;
    };
    Result<Unposted> unposted(const QString& account, int cls, const QString& item, const QString* cy);

    // One template's voucher as the run builds it (before the number).
    struct BuiltVoucher {
        QString templateName;
        voucher::VoucherHeader header;
        std::vector<voucher::VoucherEntry> entries;
    };
    // Reads the set and builds the voucher: 0 when built (it may have
    // fewer than two entries), -1 when the template failed (its line, if
    // any, appended to errorText).
    int build(std::int32_t recurId, const QString& group, QString& errorText, BuiltVoucher& out);

    Db& db;
    bool prepared = false;
    voucher::VoucherSettings settings;
    int period = 0;
    std::vector<ChartRow> chart;
    QHash<QString, int> byCode;
    std::vector<QString> currencies;   // base first
    QHash<QString, double> rates;      // FBegRate by upper code
    QHash<int, std::vector<QString>> items;
    std::unique_ptr<TransferFormulaEvaluator> formulas;
};

// Reloads what a build rests on: settings, accounts, currencies and rates. build() calls it first,
// so no account or rate read for an earlier template is carried over; a failed read ends it at
// once with the error.
Result<void> AutoTransferGenerator::Impl::prepare() {
    auto s = voucher::LoadVoucherSettings(db);
    if (!s)
        return s.error();
    settings = *s;
    period = settings.currentPeriod;
    chart.clear();
    byCode.clear();
    // The code order is needed twice: the detail test below looks at the next row only, and
    // build() finds the accounts under a template account by a binary search and a walk forward.
    auto q = db.prepare("SELECT FAcctID, coalesce(FClsID, 0), coalesce(FMutiCls, 0), FForCy, coalesce(FQtyAux, 0) "
                        "FROM GLAcct ORDER BY FAcctID");
    if (!q)
        return q.error();
    Query& row = *q;
    auto r = row.forEach([&] {
        ChartRow a;
        a.code = row.getText(0);
        a.cls = int(row.getInt(1));
        a.multi = row.getInt(2) != 0;
        a.forCyNull = row.isNull(3);
        a.forCy = row.getText(3).trimmed();
        a.qtyAux = row.getInt(4) != 0;
        chart.push_back(std::move(a));
    });
    if (!r)
        return r.error();
    for (size_t i = 0; i < chart.size(); ++i) {
        // An account is a detail account when the row after it is not one of its sub-accounts, and
        // the last row always is one. In the order 1001, 100101, 1002, where 100101 lies under
        // 1001, the first is not a detail account and the other two are.
        chart[i].detail = i + 1 == chart.size() || !db::IsUnderAccount(chart[i + 1].code, chart[i].code);
        byCode.insert(chart[i].code.toUpper(), int(i));
    }
    currencies = {settings.baseCurrency};
    rates.clear();
    auto c = db.prepare("SELECT FCyID, FBegRate FROM GLCy ORDER BY FCyID");
    if (!c)
        return c.error();
    Query& cy = *c;
    r = cy.forEach([&] {
        const QString code = cy.getText(0);
        // Each row gives a rate, but the base currency is not listed again: it is already the
        // first member, and a second one would double its figures.
        rates.insert(code.toUpper(), cy.getDouble(1));
        if (code != QLatin1String("*") && code.compare(settings.baseCurrency, Qt::CaseInsensitive) != 0)
            currencies.push_back(code);
    });
    if (!r)
        return r.error();
    items.clear();
    if (!formulas)
        formulas = std::make_unique<TransferFormulaEvaluator>(db, period);
    prepared = true;
    return {};
}

Result<bool> AutoTransferGenerator::Impl::itemExists(int cls, const QString& item) {
    auto v = db.scalar("SELECT 1 FROM GLObj WHERE FClsID = ? AND FObjID = ?", {cls, item});
    if (!v)
        return v.error();
    return !v->isEmpty();
}

Result<std::vector<QString>> AutoTransferGenerator::Impl::classItems(int cls) {
    auto it = items.find(cls);
    if (it != items.end())
        return *it;
    auto q = db.prepare("SELECT FObjID FROM GLObj WHERE FClsID = ? ORDER BY FObjID");
    if (!q)
        return q.error();
    q->bind(1, cls);
    std::vector<QString> list;
    Query& row = *q;
    auto r = row.forEach([&] { list.push_back(row.getText(0)); });
    if (!r)
        return r.error();
    items.insert(cls, list);
    return list;
}

// Reads one GLBal row. For a foreign currency, base chooses between its amounts in base money
// (true) and in the currency itself (false); for the base currency build() asks only with false.
Result<Money> AutoTransferGenerator::Impl::balanceFigure(const ChartRow& a, int cls, const QString& item,
                                                        const QString& cy, bool base, int type, bool debit) {
    auto q = db.prepare("SELECT FDebit, FCredit, FEndBal FROM GLBal WHERE FPeriod = ? AND FAcctID = ? AND "
                        "FClsID = ? AND FObjID = ? AND FCyID = ? AND FBase = ?");
    if (!q)
        return q.error();
    q->bind(1, period).bind(2, a.code).bind(3, cls).bind(4, item).bind(5, cy).bind(6, base);
    auto found = q->next();
    if (!found)
        return found.error();
    if (!*found)
        return Money();
    // A debit entry has to clear the credit turnover and a credit entry the debit turnover, so the
    // sides are crossed.
    if (type == TransferType::OutOccurrence)
        return debit ? q->getMoney(1) : q->getMoney(0);
    // FEndBal counts debit minus credit: a balance of 500 is cleared by 500 on the credit side,
    // while an entry on the debit side gets -500.
    return debit ? -q->getMoney(2) : q->getMoney(2);
}

// Follows the crossing and sign rules of balanceFigure(), for quantities. GLQtyBal is asked
// without a currency, so one figure covers an item in all its currencies; a missing row gives 0.
Result<double> AutoTransferGenerator::Impl::quantityFigure(const ChartRow& a, int cls, const QString& item, int type,
                                                          bool debit) {
    auto q = db.prepare("SELECT FDebit, FCredit, FEndQty FROM GLQtyBal WHERE FPeriod = ? AND FAcctID = ? AND "
                        "FClsID = ? AND FObjID = ?");
    if (!q)
        return q.error();
    q->bind(1, period).bind(2, a.code).bind(3, cls).bind(4, item);
    auto found = q->next();
    if (!found)
        return found.error();
    if (!*found)
        return 0.0;
    if (type == TransferType::OutOccurrence)
        return debit ? q->getDouble(1) : q->getDouble(0);
    return debit ? -q->getDouble(2) : q->getDouble(2);
}

Result<AutoTransferGenerator::Impl::Unposted> AutoTransferGenerator::Impl::unposted(const QString& account, int cls,
                                                                                   const QString& item,
                                                                                   const QString* cy) {
    // The current period's vouchers that are neither posted nor deleted; a
    // line counts on the debit side when its debit is not 0.
    QString sql = QStringLiteral(
        "SELECT count(*), coalesce(sum(FDebit), 0), coalesce(sum(FCredit), 0), "
        "coalesce(sum(CASE WHEN coalesce(FDebit, 0) <> 0 THEN FFcyAmt ELSE 0 END), 0), "
        "coalesce(sum(CASE WHEN coalesce(FDebit, 0) <> 0 THEN 0 ELSE FFcyAmt END), 0), "
        "coalesce(sum(CASE WHEN coalesce(FDebit, 0) <> 0 THEN FQty ELSE 0 END), 0), "
        "coalesce(sum(CASE WHEN coalesce(FDebit, 0) <> 0 THEN 0 ELSE FQty END), 0) "
        "FROM GLVch WHERE FAcctID = ? AND +FPeriod = ? AND coalesce(FPosted, 0) = 0 AND coalesce(FDeleted, 0) = 0");
    // With no class the lines must carry no item either, in any of the forms null, 0, "*" or
    // blank. The plus before FPeriod in the text above keeps SQLite from choosing an index on that
    // column for the test.
    sql += cls != 0 ? QStringLiteral(" AND FClsID = ? AND FObjID = ?")
                    : QStringLiteral(" AND (FClsID IS NULL OR FClsID = 0) AND (FObjID IS NULL OR FObjID IN ('*', ''))");
    if (cy)
        sql += QStringLiteral(" AND FCyID = ?");
    auto q = db.prepare(sql);
    if (!q)
        return q.error();
    // The bind positions follow the text built above: class and item take 3 and 4 when present,
    // and the currency comes after them at 5, or at 3 without them.
    q->bind(1, account).bind(2, period);
    int i = 3;
    if (cls != 0) {
        q->bind(3, cls).bind(4, item);
        i = 5;
    }
    if (cy)
        q->bind(i, *cy);
    auto found = q->next();
    if (!found)
        return found.error();
    Unposted u;
    // A query that only aggregates gives a row even when no line matches, so it is the count that
    // decides.
    if (!*found || q->getInt(0) == 0)
        return u;
    u.found = true;
    ReadColumns(*q, 1, u.debit, u.credit, u.fcyDebit, u.fcyCredit, u.qtyDebit, u.qtyCredit);
    return u;
}

AutoTransferGenerator::AutoTransferGenerator(Db& db) : d(std::make_unique<Impl>(db)) {}
AutoTransferGenerator::~AutoTransferGenerator() = default;

namespace {

// The four rules of adding the unposted sums to a figure.
template <class T>
T Adjusted(T figure, int type, bool debit, T debitSum, T creditSum) {
    // Balance 500 with unposted debits of 100 and credits of 30: a credit entry gets 500 + 100 -
    // 30 = 570, and a debit entry, whose figure is -500, gets -500 - 100 + 30 = -570.
    if (type == TransferType::OutBalance)
        return debit ? figure - debitSum + creditSum : figure + debitSum - creditSum;
    // Turnover grows by the side it was taken from: a debit entry carries credit turnover, so 200
    // with unposted credits of 30 becomes 230.
    return debit ? figure + creditSum : figure + debitSum;
}

}  // namespace

// Works in steps that depend on each other: read the lines, make entries and totals, share the
// totals, drop empty entries, balance, set prices, fill summaries. generate() may call it twice
// for one template, so the result goes into out, whose header and entries are reset here.
int AutoTransferGenerator::Impl::build(std::int32_t recurId, const QString& group, QString& errorText,
                                       BuiltVoucher& out) {
    Impl& g = *this;
    // Read for every template: the one before may have changed the set.
    if (auto r = g.prepare(); !r)
        return -1;
    const QString base = g.settings.baseCurrency;
    auto sameCy = [](const QString& a, const QString& b) { return a.compare(b, Qt::CaseInsensitive) == 0; };

    auto name = g.db.scalar("SELECT FRecurName FROM GLRecur WHERE FRecurID = ?", {recurId});
    // A failed read returns -1 without a line of text; the run learns of it only through the
    // current error.
    if (!name || name->isEmpty())
        return -1;
    const QString templateName = name->toText();
    out.templateName = templateName;

    std::vector<TemplateEntryRow> rows;
    {
        auto q = g.db.prepare("SELECT FEntryID, FExp, FAcctID, FClsID, FObjID, FDC, FTransType, FIsNew, FTransRate, "
                              "FCyID, FAmountFor, FAmount, FQty FROM GLRecurEntry WHERE FRecurID = ? ORDER BY FEntryID");
        if (!q)
            return -1;
        q->bind(1, recurId);
        // The entry numbers must run 0, 1, 2 without a gap. Reading stops at the first one that
        // does not fit, so stored numbers 0, 1, 3 give two lines.
        for (int expected = 0;; ++expected) {
            auto more = q->next();
            if (!more)
                return -1;
            if (!*more || q->getInt(0) != expected)
                break;
            TemplateEntryRow e;
            e.exp = q->getText(1);
            e.account = q->getText(2);
            e.clsNull = q->isNull(3);
            e.cls = int(q->getInt(3));
            e.itemNull = q->isNull(4);
            e.item = q->getText(4);
            e.dc = q->getText(5);
            e.type = q->isNull(6) ? -1 : int(q->getInt(6));
            e.isNew = q->getInt(7) != 0;
            e.ratio = q->getDouble(8);
            e.currency = q->isNull(9) ? QStringLiteral("*") : q->getText(9);
            ReadColumns(*q, 10, e.amountFor, e.amount, e.qty);
            rows.push_back(std::move(e));
        }
    }

    voucher::VoucherHeader& header = out.header;
    header = {};
    header.FPeriod = g.period;
    header.FGroup = g.settings.groupVch ? group : voucher::kNoGroup;
    header.FDate = db::PeriodDate(g.db, g.settings.currentYear, g.period, db::kPeriodEnd);
    header.FAttachment = 0;
    header.FPreparer = common::CurrentSession.userName;
    header.FPosted = false;
    header.FSerialNum = 0;  // the store reserves one for a saved voucher
    std::vector<voucher::VoucherEntry>& entries = out.entries;
    entries.clear();
    // The percentage of the template line behind each entry. This vector, entries and
    // entryTransferIn share one index, so a step that adds or erases an entry must do so in all
    // three.
    std::vector<double> entryRatios;
    // Beside each entry: the template line of a transfer-in entry, -1 for
    // the others.
    std::vector<int> entryTransferIn;
    QHash<QString, Totals> totals;  // by upper currency
    // Side and currency rule for the sharing step; each transfer-in line overwrites them, so the
    // last one read decides for all.
    QString transInDc;
    QString transInMode;
    int type0Count = 0;
    // The quantity the transfer-out and formula entries carry, the
    // transfer-in entries' to share; set when one of them keeps quantities.
    double movedQty = 0;
    bool movedQtyFlag = false;

    // A set that keeps no decimals stores every amount in whole units (the
    // store rounds each line): the amounts are made whole here, so the
    // voucher balances as it is stored.
    const bool keepDecimals = g.settings.vchNeedDecimal;
    auto whole = [&](Money m) { return keepDecimals ? m : common::RoundToWhole(m); };
    auto prefix = [&](int n) -> QString { return u("自动转账凭证“") + templateName + u("”第") + QString::number(n) + u("条分录的"); };
    auto fail = [&](const QString& line) {
        errorText += line + QStringLiteral("\r\n");
        return -1;
    };
    // Adds one entry for the template line t. Class and item are filled only when there is an item
    // other than "*", a currency without a stored rate gets 1, and quantity and price are left for
    // the caller to set.
    auto append = [&](const ChartRow& a, int cls, const QString& item, const QString& cy, Money foreign, Money amount,
                      bool debit, double ratio, const TemplateEntryRow& t) {
        voucher::VoucherEntry e = voucher::BlankVoucherEntry;
        e.FExp = t.exp;
        e.FModule = QStringLiteral("AZ");
        e.FAcctID = a.code;
        if (cls != 0 && item != QLatin1String("*")) {
            e.FClsID = Value(cls);
            e.FObjID = item;
        }
        e.FCyID = cy;
        e.FExchRate = g.rates.value(cy.toUpper(), 1.0);
        e.FFcyAmt = foreign;
        (debit ? e.FDebit : e.FCredit) = amount;
        entries.push_back(std::move(e));
        entryRatios.push_back(ratio);
        entryTransferIn.push_back(-1);
    };

    try {
        for (size_t idx = 0; idx < rows.size(); ++idx) {
            const TemplateEntryRow& t = rows[idx];
            const int n = int(idx) + 1;
            const bool debit = t.dc == QLatin1String("D");
            const ChartRow* a = g.account(t.account);
            if (!a)
                return fail(prefix(n) + u("科目“") + t.account + u("”错误。"));
            if (a->multi)
                return fail(prefix(n) + u("科目“") + t.account + u("”错误。下设多核算"));
            QString item = QStringLiteral("*");
            // These three types post to the named account itself, so it must be a detail account
            // and, when it keeps a class, the item must exist. The balance and occurrence types
            // spread over the accounts below it instead and skip these checks.
            if (t.type == TransferType::In || t.type == TransferType::OutFormula || t.type == TransferType::InFormula) {
                if (!a->detail)
                    return fail(prefix(n) + u("科目“") + t.account + u("”非明细(转入科目必须为最明细科目)。"));
                if (a->cls != 0) {
                    if (t.cls != a->cls)
                        return fail(prefix(n) + u("核算项目与科目不符。"));
                    const QString obj = t.itemNull ? QStringLiteral("*") : t.item;
                    auto exists = g.itemExists(a->cls, obj);
                    if (!exists)
                        return -1;
                    if (!*exists)
                        return fail(prefix(n) + u("核算项目“") + obj + u("”错误。"));
                    item = obj;
                }
            }
            switch (t.type) {
            // Makes entries without amounts, one for each currency the account takes: with "*" and
            // three currencies that is three, all pointing to the same template line. The amounts
            // follow after the loop, when the totals are complete.
            case TransferType::In: {
                const QString mode = a->forCyNull ? base : a->forCy;
                for (const QString& cy : g.currencies)
                    if (mode == QLatin1String("*") || sameCy(cy, mode)) {
                        append(*a, a->cls, item, cy, Money(), Money(), debit, t.ratio, t);
                        entryTransferIn.back() = int(idx);
                    }
                transInDc = t.dc;
                transInMode = mode;
                ++type0Count;
                break;
            }
            case TransferType::OutBalance:
            case TransferType::OutOccurrence: {
                // Finds the first chart row whose code is not less than the template's. The rows
                // under the account follow without a break in the code order, so the loop can stop
                // at the first one that is not under it.
                const int from = int(std::lower_bound(g.chart.begin(), g.chart.end(), t.account,
                                                      [](const ChartRow& r, const QString& code) {
                                                          return r.code.compare(code, Qt::CaseInsensitive) < 0;
                                                      }) -
                                     g.chart.begin());
                for (size_t i = size_t(from); i < g.chart.size() && db::IsUnderAccount(g.chart[i].code, a->code);
                     ++i) {
                    const ChartRow& sub = g.chart[i];
                    if (!sub.detail)
                        continue;
                    std::vector<QString> subItems;
                    // Without a class there is the one item "*", a template line that names an
                    // item narrows the work to it, and otherwise each item of the class gets its
                    // own entries.
                    if (sub.cls == 0)
                        subItems = {QStringLiteral("*")};
                    else if (!t.itemNull && !t.item.isEmpty() && t.item != QLatin1String("*"))
                        subItems = {t.item};
                    else {
                        auto list = g.classItems(sub.cls);
                        if (!list)
                            return -1;
                        subItems = *list;
                    }
                    for (const QString& obj : subItems) {
                        double q = 0;
                        // Read once per item, before the currencies, because the quantity balance
                        // has no currency; the unposted quantity is therefore also summed over all
                        // currencies.
                        if (sub.qtyAux) {
                            auto fig = g.quantityFigure(sub, sub.cls, obj, t.type, debit);
                            if (!fig)
                                return -1;
                            q = *fig;
                            if (t.isNew) {
                                auto un = g.unposted(sub.code, sub.cls, obj, nullptr);
                                if (!un)
                                    return -1;
                                if (un->found)
                                    q = Adjusted(q, t.type, debit, un->qtyDebit, un->qtyCredit);
                            }
                        }
                        const double qty = q * t.ratio / 100.0;
                        // The quantity is the item's, whatever its currencies:
                        // it goes on the item's first entry, the others of
                        // the item carry none.
                        bool qtyPlaced = false;
                        for (const QString& cy : g.currencies) {
                            // The figure in the currency itself. For the base currency it is the
                            // base amount as well, so the second read below is skipped.
                            auto figure = g.balanceFigure(sub, sub.cls, obj, cy, false, t.type, debit);
                            if (!figure)
                                return -1;
                            Money nFig = *figure;
                            std::optional<Impl::Unposted> un;
                            if (t.isNew) {
                                auto read = g.unposted(sub.code, sub.cls, obj, &cy);
                                if (!read)
                                    return -1;
                                un = *read;
                                // A base-currency line counts its amounts,
                                // as posting books it: older vouchers of a
                                // set without decimals hold the typed cents
                                // in its foreign amount.
                                if (un->found)
                                    nFig = sameCy(cy, base)
                                               ? Adjusted(nFig, t.type, debit, un->debit, un->credit)
                                               : Adjusted(nFig, t.type, debit, un->fcyDebit, un->fcyCredit);
                            }
                            Money bFig = nFig;
                            if (!sameCy(cy, base)) {
                                auto twin = g.balanceFigure(sub, sub.cls, obj, cy, true, t.type, debit);
                                if (!twin)
                                    return -1;
                                bFig = *twin;
                                if (un && un->found)
                                    bFig = Adjusted(bFig, t.type, debit, un->debit, un->credit);
                            }
                            // Only the base amount is made whole in a set without decimals; a
                            // foreign amount keeps its cents. In the base currency both take the
                            // same value, so the two fields of the entry agree.
                            const Money amount = whole(Ratio(bFig, t.ratio));
                            const Money foreign = sameCy(cy, base) ? amount : Ratio(nFig, t.ratio);
                            // Decided by the base amount alone, after rounding: a currency whose
                            // base share is zero gets no entry and adds nothing to the totals.
                            if (amount.isZero())
                                continue;
                            Totals& tot = totals[cy.toUpper()];
                            tot.base += amount;
                            tot.foreign += foreign;
                            append(sub, sub.cls, obj, cy, foreign, amount, debit, t.ratio, t);
                            if (sub.qtyAux) {
                                // With a quantity of 7.5 and entries in two currencies, the first
                                // carries 7.5 and the second 0, and movedQty grows by 7.5 once.
                                entries.back().FQty = Value(qtyPlaced ? 0.0 : qty);
                                // The price stays zero here and is worked out after balancing,
                                // when the amounts are final.
                                entries.back().FPrice = Value(Money());
                                if (!qtyPlaced)
                                    movedQty += qty;
                                qtyPlaced = true;
                                movedQtyFlag = true;
                            }
                        }
                    }
                }
                break;
            }
            case TransferType::OutFormula:
            case TransferType::InFormula: {
                // The line's currency must be one the account takes: the base only for a null
                // forCy, any for "*", otherwise exactly that one.
                if ((a->forCyNull && !sameCy(t.currency, base)) ||
                    (!a->forCyNull && a->forCy != QLatin1String("*") && !sameCy(t.currency, a->forCy)))
                    return fail(prefix(n) + u("币别与科目不符。"));
                double value = 0;
                // The formula's result is used as it is: the line's ratio is not applied to it.
                // isNew goes along, so account figures inside the formula can count unposted
                // vouchers too.
                if (!g.formulas->evaluate(t.amount, t.isNew, value))
                    return fail(prefix(n) + u("本位币金额取数金额公式“") + t.amount + u("”错误或被零除。"));
                auto amount = Money::fromDouble(value, 2);
                if (!amount)
                    return fail(prefix(n) + u("本位币金额取数金额公式“") + t.amount + u("”错误或被零除。"));
                amount = whole(*amount);
                Money foreign;
                if (!sameCy(t.currency, base)) {
                    double fv = 0;
                    auto fm = g.formulas->evaluate(t.amountFor, t.isNew, fv) ? Money::fromDouble(fv, 2) : std::nullopt;
                    if (!fm)
                        return fail(prefix(n) + u("原币金额取数金额公式“") + t.amountFor + u("”错误。"));
                    foreign = *fm;
                }
                double qty = 0;
                if (a->qtyAux && !g.formulas->evaluate(t.qty, t.isNew, qty))
                    return fail(prefix(n) + u("数量取数金额公式“") + t.qty + u("”错误。"));
                // Leaves the switch, not the loop over the lines: a formula that gives 0 is no
                // error but makes no entry.
                if (amount->isZero())
                    break;
                Totals& tot = totals[t.currency.toUpper()];
                tot.base += *amount;
                tot.foreign += foreign;
                append(*a, a->cls, item, t.currency, foreign, *amount, debit, t.ratio, t);
                if (a->qtyAux) {
                    entries.back().FQty = Value(qty);
                    entries.back().FPrice = Value(Money());
                    movedQty += qty;
                    movedQtyFlag = true;
                }
                break;
            }
            default:
                break;
            }
        }

        // The transfer-in entries take the total.
        if (type0Count > 0) {
            // A lone transfer-in line takes the whole total whatever its ratio says; with several,
            // a total of 1000 and ratios of 60 and 40 give 600 and 400.
            const bool single = type0Count == 1;
            const bool inDebit = transInDc == QLatin1String("D");
            auto share = [&](Money total, double ratio) { return single ? total : Ratio(total, ratio); };
            // The other entries are appended only with an amount, so both sides at zero means a
            // transfer-in entry still waiting for its share.
            auto isOpen = [](const voucher::VoucherEntry& e) { return e.FDebit.isZero() && e.FCredit.isZero(); };
            // The entries that share one total, for the whole-unit step below.
            std::vector<std::vector<size_t>> sharing;
            if (transInMode != QLatin1String("*")) {
                // Here the base money of all currencies is added together, and each transfer-in
                // entry takes its share of that one sum, whichever currency it is in.
                Money all;
                for (const Totals& tot : totals)
                    all += tot.base;
                if (!all.isZero()) {
                    sharing.emplace_back();
                    for (size_t i = 0; i < entries.size(); ++i) {
                        voucher::VoucherEntry& e = entries[i];
                        if (!isOpen(e))
                            continue;
                        (inDebit ? e.FDebit : e.FCredit) = share(all, entryRatios[i]);
                        e.FFcyAmt = share(totals.value(e.FCyID.toUpper()).foreign, entryRatios[i]);
                        sharing.back().push_back(i);
                    }
                }
            } else {
                // Foreign entries come first and take the total of their own currency; what is
                // left goes to the base-currency entries. With totals of 300 for the base currency
                // and 700 in base money for one foreign currency, the foreign entry gets 700 and
                // the base entry 300.
                QHash<QString, size_t> byCurrency;  // the group of each foreign currency
                for (size_t i = 0; i < entries.size(); ++i) {
                    voucher::VoucherEntry& e = entries[i];
                    if (!isOpen(e) || sameCy(e.FCyID, base))
                        continue;
                    auto it = totals.find(e.FCyID.toUpper());
                    if (it == totals.end() || it->base.isZero())
                        continue;
                    (inDebit ? e.FDebit : e.FCredit) = share(it->base, entryRatios[i]);
                    e.FFcyAmt = share(it->foreign, entryRatios[i]);
                    // This does not stop a second transfer-in line from sharing the same currency
                    // total; it only keeps the total out of the rest summed below.
                    it->consumed = true;
                    const QString key = e.FCyID.toUpper();
                    if (!byCurrency.contains(key)) {
                        byCurrency.insert(key, sharing.size());
                        sharing.emplace_back();
                    }
                    sharing[byCurrency.value(key)].push_back(i);
                }
                Money rest;
                for (const Totals& tot : totals)
                    if (!tot.consumed)
                        rest += tot.base;
                rest = common::RoundMoney(rest);
                if (!rest.isZero()) {
                    sharing.emplace_back();
                    for (size_t i = 0; i < entries.size(); ++i) {
                        voucher::VoucherEntry& e = entries[i];
                        if (!isOpen(e) || !sameCy(e.FCyID, base))
                            continue;
                        const Money amount = share(rest, entryRatios[i]);
                        (inDebit ? e.FDebit : e.FCredit) = amount;
                        e.FFcyAmt = amount;
                        sharing.back().push_back(i);
                    }
                }
            }
            // Whole units: each share is rounded, and the last share of a
            // total takes what the rounding left, so the shares add up to
            // the whole-unit sum of the shares to the cent.
            if (!keepDecimals) {
                // For example, 100 shared as 33.40, 33.30 and 33.30 has the whole-unit sum 100;
                // the first two become 33 each and the last 100 - 66 = 34.
                for (const std::vector<size_t>& group : sharing) {
                    if (group.empty())
                        continue;
                    Money exact, taken;
                    for (size_t i : group)
                        exact += entries[i].FDebit + entries[i].FCredit;
                    for (size_t k = 0; k < group.size(); ++k) {
                        voucher::VoucherEntry& e = entries[group[k]];
                        Money& amount = inDebit ? e.FDebit : e.FCredit;
                        amount = k + 1 < group.size() ? common::RoundToWhole(amount)
                                                      : common::RoundToWhole(exact) - taken;
                        taken += amount;
                        if (sameCy(e.FCyID, base))
                            e.FFcyAmt = amount;
                    }
                }
            }
            // The quantity moved comes in on a quantity account, shared as
            // the amounts are: on the first entry of each transfer-in line
            // that takes an amount.
            if (movedQtyFlag) {
                // Holds the template lines already served, so a line spread over several
                // currencies gets its quantity once.
                QSet<int> placed;
                for (size_t i = 0; i < entries.size(); ++i) {
                    voucher::VoucherEntry& e = entries[i];
                    const int line = entryTransferIn[i];
                    if (line < 0 || isOpen(e) || placed.contains(line))
                        continue;
                    const ChartRow* acct = g.account(e.FAcctID);
                    if (!acct || !acct->qtyAux)
                        continue;
                    // The same rule as for the amounts: everything for a lone line, otherwise by
                    // percentage, so 20 moved at 40 gives 8. It is not rounded.
                    e.FQty = Value(single ? movedQty : movedQty * entryRatios[i] / 100.0);
                    placed.insert(line);
                }
            }
        }
    } catch (const std::exception&) {
        // An amount beyond the money type: the template yields nothing.
        return -1;
    }

    // Entries that carry nothing go.
    for (size_t i = entries.size(); i-- > 0;)
        if (entries[i].FDebit.isZero() && entries[i].FCredit.isZero()) {
            // Going from the end keeps the positions still to be visited valid, and the two side
            // vectors lose the same position so that they stay in step.
            entries.erase(entries.begin() + std::ptrdiff_t(i));
            entryRatios.erase(entryRatios.begin() + std::ptrdiff_t(i));
            entryTransferIn.erase(entryTransferIn.begin() + std::ptrdiff_t(i));
        }

    // Balancing.
    {
        // The amount by which the debits exceed the credits, negative when they fall short. others
        // counts the entries with a zero debit, which after the step above are the credit entries.
        Money diff;
        int debits = 0, others = 0;
        for (const voucher::VoucherEntry& e : entries) {
            diff += e.FDebit;
            diff -= e.FCredit;
            e.FDebit.isZero() ? ++others : ++debits;
        }
        auto firstWhere = [&](auto pred) {
            for (size_t i = 0; i < entries.size(); ++i)
                if (pred(entries[i]))
                    return int(i);
            return -1;
        };
        if (!diff.isZero()) {
            // The side with a single entry takes the difference: debits of 60 and 41 against one
            // credit of 100 give diff 1, and the credit becomes 101.
            if (others == 1 && debits > 1) {
                entries[size_t(firstWhere([](const auto& e) { return e.FDebit.isZero(); }))].FCredit += diff;
            } else if (debits == 1 && others > 1) {
                // The mirror case: a lone debit of 100 against credits of 60 and 41 has diff -1
                // and becomes 101.
                entries[size_t(firstWhere([](const auto& e) { return !e.FDebit.isZero(); }))].FDebit -= diff;
            } else {
                // One entry on each side, or several on both: the largest debit takes the
                // difference, the first one among equals. Debits of 300 and 200 against credits of
                // 250 and 249 become 299 and 200. Without a debit entry the difference stays.
                int largest = -1;
                for (size_t i = 0; i < entries.size(); ++i)
                    if (!entries[i].FDebit.isZero() && (largest < 0 || entries[i].FDebit > entries[size_t(largest)].FDebit))
                        largest = int(i);
                if (largest >= 0)
                    entries[size_t(largest)].FDebit -= diff;
            }
        }
    }

    // Prices of the quantity entries.
    for (voucher::VoucherEntry& e : entries) {
        const ChartRow* acct = g.account(e.FAcctID);
        // Without a quantity there is no price to work out, and a zero would be the divisor below.
        if (!acct || !acct->qtyAux || e.FQty.isMissing() || e.FQty.toDouble() == 0)
            continue;
        double amount = (e.FDebit + e.FCredit).toDouble();
        // The price is in the entry's currency: 700 at rate 7 with a quantity of 20 gives 100 / 20
        // = 5. A rate of 1 or 0 leaves the amount as it is.
        if (e.FExchRate != 1 && e.FExchRate != 0)
            amount /= e.FExchRate;
        e.FPrice = Value(Money::fromDouble(std::fabs(amount / e.FQty.toDouble())).value_or(Money()));
    }

    // An entry whose template line has no summary repeats the one above,
    // as the lines of a typed voucher do.
    for (size_t i = 1; i < entries.size(); ++i)
        if (entries[i].FExp.trimmed().isEmpty())
            entries[i].FExp = entries[i - 1].FExp;
    return 0;
}

namespace {

// The figures of two builds of one template agree.
bool SameEntries(const std::vector<voucher::VoucherEntry>& a, const std::vector<voucher::VoucherEntry>& b) {
    // Entries are compared by position, so the same entries in another order count as changed;
    // std::equal with both ends also sees a different number of them. The header and the voucher
    // number are not compared.
    auto same = [](const voucher::VoucherEntry& x, const voucher::VoucherEntry& y) {
        return x.FExp == y.FExp && x.FAcctID == y.FAcctID && x.FClsID == y.FClsID && x.FObjID == y.FObjID &&
               x.FCyID == y.FCyID && x.FExchRate == y.FExchRate && x.FFcyAmt == y.FFcyAmt && x.FDebit == y.FDebit &&
               x.FCredit == y.FCredit && x.FQty == y.FQty && x.FPrice == y.FPrice;
    };
    return std::equal(a.begin(), a.end(), b.begin(), b.end(), same);
}

}  // namespace

// Returns the number of the saved voucher, -1 when this template gives none and the run goes on,
// and -2 when the run has to stop, which is after Cancel or when the voucher's key is already
// taken.
int AutoTransferGenerator::generate(std::int32_t recurId, const QString& group, QString& errorText,
                                    AutoTransferRunState& state) {
    Impl& g = *d;
    // The voucher the question is about, built from what is stored now.
    Impl::BuiltVoucher asked;
    if (!state.saveWithoutAsking) {
        // A voucher needs at least two entries; with fewer, nothing is asked or saved. The line of
        // a failed template, if it has one, is already in errorText.
        if (g.build(recurId, group, errorText, asked) != 0 || asked.entries.size() < 2)
            return -1;
        // Tells the closing message of the run that there was something to transfer, even if the
        // user then says no.
        state.voucherBuilt = true;
        // This number is only for the question. It is proposed again inside the transaction, so
        // the saved voucher may carry a different one.
        auto proposed = voucher::ProposeVoucherNumber(g.db, g.period, asked.header.FGroup);
        asked.header.FNum = proposed ? *proposed : 1;
        const QString shown = asked.templateName.trimmed().isEmpty() ? u("当前") : asked.templateName;
        const int answer = common::ShowMessageBox(u("是否保存 ") + shown + u(" 所生成的") + asked.header.FGroup.trimmed() +
                                                      QString::number(asked.header.FNum) + u("号转账凭证?"),
                                                  common::MsgStyle::YesNoCancel | common::MsgStyle::Question,
                                                  u("系统提示"));
        if (answer == common::MsgResult::Cancel)
            return -2;
        if (answer != common::MsgResult::Yes)
            return -1;
    }

    // Under the key lock inside the write transaction the voucher is built
    // again: what the answer rests on (balances, unposted vouchers, the
    // template) may have changed on another workstation while the question
    // was open.  Changed figures save nothing.
    admin::KeyLockGuard lock(true);
    if (!lock)
        return -1;
    Impl::BuiltVoucher built;
    // A template that fails only now is a change like any other.
    QString laterErrors;
    // After a question the user is told only that something changed, so the lines of the second
    // build are dropped. Without a question this is the first build, and its lines belong in the
    // run's text.
    QString& buildErrors = state.saveWithoutAsking ? errorText : laterErrors;
    QString refusal;
    int result = -1;
    bool attempted = false;
    {
        // The block ends the transaction before the lock is released and a message is shown, so no
        // open write transaction waits for the user.
        WriteTransaction tx(g.db);
        if (!tx.active()) {
            refusal = voucher::SaveStepFailed(u("开始生成机制凭证"), tx.beginError()).message;
        } else if (g.build(recurId, group, buildErrors, built) != 0 || built.entries.size() < 2) {
            if (!state.saveWithoutAsking)
                refusal = QString::fromUtf8(admin::kChangedMeanwhileText);
        } else if (!state.saveWithoutAsking && !SameEntries(asked.entries, built.entries)) {
            refusal = QString::fromUtf8(admin::kChangedMeanwhileText);
        } else {
            state.voucherBuilt = true;
            attempted = true;
            voucher::VoucherWriter writer(g.db);
            voucher::VoucherKey key;
            key.mode = voucher::VoucherMode::New;
            key.FPeriod = built.header.FPeriod;
            key.FGroup = built.header.FGroup;
            auto proposed = voucher::ProposeVoucherNumber(g.db, g.period, built.header.FGroup);
            built.header.FNum = proposed ? *proposed : 1;
            voucher::SaveOutcome o = writer.save(key, built.header, built.entries);
            if (o.saved()) {
                // A failed commit turns the outcome into a failure, so no number is returned for a
                // voucher that was not stored.
                if (auto c = tx.commit(); !c)
                    o = voucher::SaveStepFailed(u("保存凭证"), c.error());
            }
            if (o.saved())
                result = built.header.FNum;
            else if (o.result == voucher::SaveResult::KeyTaken)
                result = -2;
            else
                refusal = o.message;
        }
    }
    lock.release();
    if (!refusal.isEmpty())
        common::ShowInfo(refusal);
    // Comes after the transaction and the lock are gone, and follows an attempted save whether or
    // not it succeeded.
    if (attempted)
        AutoPost(g.db);
    return result;
}

// Returns how many vouchers were saved. Only marked rows count, and followPeriods narrows them
// further to the templates due in the current period.
int RunAutoTransferGeneration(Db& db, const std::vector<AutoTransferListRow>& rows, bool followPeriods) {
    if (rows.empty())
        return 0;
    const auto settings = voucher::ReadVoucherSettings(db);
    int year = settings.currentYear;
    const int periods = db::PeriodsInYear(db, year);
    int marked = 0;
    std::vector<std::int32_t> queue;
    for (const AutoTransferListRow& r : rows) {
        if (!r.marked)
            continue;
        // Counted apart from the queue, so that nothing marked and nothing due give different
        // messages.
        ++marked;
        if (!followPeriods || IsTemplateDueInPeriod(r.periods, settings.currentPeriod, periods))
            queue.push_back(r.id);
    }
    if (marked == 0) {
        common::ShowInfo(u("请选择要生成的凭证。"));
        return 0;
    }
    if (queue.empty()) {
        common::ShowInfo(u("您所选择的凭证在本期不需要生成。"));
        return 0;
    }
    db::WriteLog(db, QString::fromLatin1(kAutoTransferLogId), 1);
    common::BeginWait();
    common::BeginProgress(u("转账："), 0, std::int32_t(queue.size()));
    AutoTransferRunState state;
    QString errorText;
    int saved = 0;
    // A read that fails while a template is built ends that template; the
    // run then must not say the accounts are balanced.
    ClearCurrentError();
    {
        // Opened once for the whole run, before the generator, and closed after it, because the
        // formula evaluator does not open the context itself.
        TransferLookupsUse lookups(db);
        AutoTransferGenerator generator(db);
        for (size_t k = 0; k < queue.size(); ++k) {
            common::SetProgress(std::int32_t(k + 1));
            auto group = db.scalar("SELECT FVchGroup FROM GLRecur WHERE FRecurID = ?", {queue[k]});
            if (!group || group->isEmpty())
                continue;
            const int result = generator.generate(queue[k], settings.groupVch ? group->toText() : QString(), errorText,
                                                  state);
            if (result == -2)
                break;
            if (result == -1)
                continue;
            ++saved;
            // Asked once, straight after the first saved voucher, and only when more than two
            // templates are queued. Yes makes generate() skip its question for the remaining ones.
            if (!state.asked && queue.size() > 2 && saved == 1) {
                state.saveWithoutAsking = common::AskYesNo(u("您是否想忽略提示并自动保存系统生成的转账凭证?"), 1);
                state.asked = true;
            }
        }
    }
    common::EndWait();
    common::EndProgress();
    if (!errorText.trimmed().isEmpty())
        common::ShowInfo(errorText.trimmed());
    const bool readFailed = CurrentError().code != 0;
    // A failed read with nothing saved and no text to show must not end in the message that all
    // accounts are settled.
    if (saved == 0 && readFailed && errorText.trimmed().isEmpty()) {
        common::ReportError(u("生成转账凭证时发生错误。"));
        ClearCurrentError();
        db::WriteLog(db, QString::fromLatin1(kAutoTransferLogId), 4);
        return 0;
    }
    // voucherBuilt separates a voucher that was built but not saved from a run that found nothing
    // to transfer; with error text already shown, neither message appears.
    if (saved == 0) {
        if (errorText.trimmed().isEmpty())
            common::ShowMessageBox(state.voucherBuilt ? u("系统没有生成转账凭证。")
                                                      : u("所有需要结转的科目均已经结平，没有生成转账凭证。"),
                                   common::MsgStyle::Information, u("信息提示"));
        db::WriteLog(db, QString::fromLatin1(kAutoTransferLogId), errorText.trimmed().isEmpty() ? 2 : 4);
        return 0;
    }
    common::ShowMessageBox(u("总共生成并保存了") + QString::number(saved) + u("张转账凭证。"),
                           common::MsgStyle::Information, u("信息提示"));
    common::RefreshWindowByTag(QStringLiteral("VchEntry"));
    db::WriteLog(db, QString::fromLatin1(kAutoTransferLogId), 3);
    return saved;
}

}  // namespace qb::period
