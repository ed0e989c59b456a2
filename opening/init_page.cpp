/*
 * Builds the opening-balance pages for a grid and turns their rows into display text with locks
 * and marks. RefreshInitPage does the database work in a fixed sequence: preferences and period,
 * column layout, the account map, a roll-up of item balances, and then the rows with their status
 * line. The resulting InitPage is a snapshot, and loadRows and blockText work from it without
 * touching the database. loadRows relies on the period, upgraded flag, account map and special
 * account codes that the refresh stored, so it gives useful rows only after a refresh.
 */
#include "opening/init_page.h"

#include "basedata/init_item_rollup.h"
#include "db/account_codes.h"
#include "db/glpref.h"
#include "db/oplog.h"
#include "platform/sql/read_columns.h"

#include <algorithm>

namespace qb::opening {

namespace {

const QString kAll = QStringLiteral("*");
constexpr double kAmountLimit = 9999999999999.99;

QString u(const char* s) {
    return QString::fromUtf8(s);
}

// The column name is spliced into the SQL, so it must be a fixed identifier and never user input.
// Testing the column first lets a database without it yield an empty string instead of a failed
// query.
QString prefText(Db& db, const char* column) {
    if (!db.columnExists("GLPref", QString::fromLatin1(column)))
        return {};
    auto v = db.scalar(QStringLiteral("SELECT %1 FROM GLPref").arg(QString::fromLatin1(column)));
    return v ? v->toText().trimmed() : QString();
}

// The kinds for which loadRows produces rows. The trial balance also fills InitPage::rows, yet it
// is left out here, so loadRows returns nothing for it.
bool isBalancePage(InitPageKind k) {
    return k == InitPageKind::Base || k == InitPageKind::Foreign || k == InitPageKind::Combined ||
           k == InitPageKind::Quantity || k == InitPageKind::ItemSummary;
}

// Base, Foreign, Combined and ItemSummary share the default id, and a newly added kind would fall
// there too unless it gets a case.
const char* logIdOf(InitPageKind k) {
    switch (k) {
    case InitPageKind::TrialBalance: return "E001005";
    case InitPageKind::Quantity: return "E001003";
    case InitPageKind::Assets: return "E002001";
    case InitPageKind::Inventory: return "E003001";
    default: return "E001001";
    }
}

// The account-code range as bound conditions on `table`.
QString rangeCondition(const InitPageRequest& r, const QString& table, Params& params) {
    // Conditions and values are appended in step because the placeholders are positional. A caller
    // must put this text after the placeholders whose values are already in params. An empty bound
    // adds neither a condition nor a value.
    QString sql;
    if (!r.fromAcct.trimmed().isEmpty()) {
        sql += QStringLiteral(" AND %1.FAcctID >= ?").arg(table);
        params.push_back(r.fromAcct.trimmed());
    }
    if (!r.toAcct.trimmed().isEmpty()) {
        sql += QStringLiteral(" AND %1.FAcctID <= ?").arg(table);
        params.push_back(r.toAcct.trimmed());
    }
    return sql;
}

void layOut(InitPage& page) {
    using K = InitPageKind;
    const K k = page.kind;
    static const char* const titles[][9] = {
        {"科目代码", "科目名称", "数量累计借方", "累计借方", "数量累计贷方", "累计贷方", "方向", "数量期初余额", "期初余额"},
        {"科目代码", "科目名称", "原币累计借方", "本位币累计借方", "原币累计贷方", "本位币累计贷方", "方向", "原币期初余额",
         "本位币期初余额"},
        {"科目代码", "科目名称", "年初借方", "年初贷方", "累计借方", "累计贷方", "方向", "期初借方", "期初贷方"},
        {"科目代码", "科目名称", "累计借方数量", "累计借方金额", "累计贷方数量", "累计贷方金额", "方向", "数量余额", "金额余额"},
        {"存货代码", "存货名称及规格", "累计收入数量", "累计收入金额", "累计发出数量", "累计发出金额", "方向", "结存数量",
         "结存金额"},
    };
    // Picks the row of titles; Base, Combined and ItemSummary share row 0. A new row in the table
    // needs its index here.
    const int t = k == K::Foreign ? 1 : k == K::TrialBalance ? 2 : k == K::Quantity ? 3 : k == K::Inventory ? 4 : 0;
    for (int c = 0; c < 9; ++c)
        page.columns[c].heading = u(titles[t][c]);
    page.columns[9].heading = u("本年累计损益实际发生额(原币)");
    page.columns[10].heading =
        u(k == K::Foreign ? "本年累计损益实际发生额(本位币)" : "本年累计损益实际发生额");
    page.columns[11].heading = u("核算项目");

    // Cells: quantities on the quantity and inventory pages, amounts elsewhere.
    const bool qtyPage = k == K::Quantity || k == K::Inventory;
    // Column numbers are 1-based here and in hide, hence the c - 1. Column 7 is the direction text
    // and gets no cell kind or limits.
    for (int c = 3; c <= 11; ++c) {
        InitPageColumn& col = page.columns[c - 1];
        if (c == 7)
            continue;
        col.kind = qtyPage && (c == 3 || c == 5 || c == 8) ? InitPageColumn::Quantity : InitPageColumn::Amount;
        // On the quantity and inventory pages columns 4, 6, 10 and 11 may not go below zero, while
        // the quantities and the balance in column 9 may.
        col.minimum = qtyPage && (c == 4 || c == 6 || c == 10 || c == 11) ? 0 : -kAmountLimit;
        col.maximum = kAmountLimit;
    }

    // Hidden columns by the period.
    auto hide = [&page](std::initializer_list<int> cols) {
        for (int c : cols)
            page.columns[c - 1].hidden = true;
    };
    // With period 1 there are no earlier months in the year, so the cumulative columns disappear.
    // Base in period 1 leaves columns 1, 2, 7, 9 and 12; Base in period 3 leaves 1, 2, 4, 6, 7, 9,
    // 11 and 12; Foreign in period 3 hides nothing.
    if (page.period <= 1) {
        hide({3, 4, 5, 6, 10, 11});
        if (k == K::Base || k == K::Combined)
            hide({8});
    } else {
        if (k == K::Base || k == K::Combined || k == K::ItemSummary)
            hide({3, 5, 8});
        if (k != K::Foreign)
            hide({10});
        if (k != K::Base && k != K::Foreign && k != K::Combined)
            hide({11});
    }
    if (k == K::TrialBalance || k == K::Inventory)
        hide({7, 12});
    for (int c = 1; c <= kInitGridCols; ++c)
        page.columns[c - 1].width = c == 1 ? 1500 : c == 2 ? 3000 : c == 7 ? 300 : c == 12 ? 480 : 1440;
}

Result<void> loadAccounts(Db& db, InitPage& page) {
    auto q = db.prepare("SELECT FAcctID, FAcctName, FDC, FClsID, FMutiCls, FTrans, FInventory, FGroup "
                        "FROM GLAcct ORDER BY FAcctID");
    if (!q)
        return q.error();
    // Keeps the codes in query order for the neighbour test below. With 1001, 100101, 1002 the
    // first is followed by a code that starts with it and is no detail account, while 100101 is
    // followed by 1002 and is one.
    std::vector<QString> order;
    auto r = q->forEach([&] {
        InitAccountInfo a;
        a.name = q->getText(1);
        a.dc = q->getText(2).trimmed();
        a.clsId = q->isNull(3) ? 0 : int(q->getInt(3));
        ReadColumns(*q, 4, a.multiClass, a.trans, a.inventory, a.group);
        const QString code = q->getText(0);
        order.push_back(code);
        // Keys are upper-cased, so lookups must upper-case the code as well, as loadRows and the
        // inventory branch do.
        page.accounts.insert(code.toUpper(), a);
    });
    if (!r)
        return r;
    // A detail account is one that no account follows beneath it in code order.
    for (size_t i = 0; i < order.size(); ++i)
        page.accounts[order[i].toUpper()].detail = i + 1 == order.size() || !order[i + 1].startsWith(order[i]);
    return {};
}

void trialTotals(Db& db, InitPage& page, const InitPageRequest& request, bool autoBalDC) {
    Params params;
    // The alias given here must match the one GLInitBal has in the query. The range goes last and
    // the fixed conditions have no placeholders, so params holds just the range values.
    const QString range = rangeCondition(request, QStringLiteral("B"), params);
    auto q = db.prepare(QStringLiteral("SELECT B.FAcctID, B.FDebit, B.FCredit, B.FBal, A.FDC FROM GLInitBal B "
                                       "JOIN GLAcct A ON A.FAcctID = B.FAcctID WHERE B.FClsID = 0 AND B.FObjID = '*' "
                                       "AND B.FCyID = '*' AND A.FGroup <> 600") +
                        range);
    if (!q)
        return;
    q->bindAll(params);
    InitTrialTotals& t = page.totals;
    t = {};
    (void)q->forEach([&] {
        // Top-level rows already carry the sums of their sub-accounts; adding deeper rows would
        // count the same money twice.
        if (db::AccountLevelOfCode(q->getText(0)) != 1)
            return;
        const Money debit = AmountOf(*q, 1), credit = AmountOf(*q, 2), bal = AmountOf(*q, 3);
        // Takes the year's movement back out of the opening balance to get the balance at the
        // start of the year. A balance of 500 with debits of 300 and credits of 100 gives 300.
        const Money year = bal - (debit - credit);
        bool debitAccount = true;
        if (!autoBalDC) {
            // By the account's direction: an account of neither direction
            // adds nothing.
            const QString dc = q->getText(4).trimmed().toUpper();
            if (dc != QLatin1String("D") && dc != QLatin1String("C"))
                return;
            debitAccount = dc == QLatin1String("D");
        }
        const auto [yd, yc] = InitTrialSides(year, autoBalDC, debitAccount);
        const auto [od, oc] = InitTrialSides(bal, autoBalDC, debitAccount);
        t.yearDebit += yd;
        t.yearCredit += yc;
        t.debit += debit;
        t.credit += credit;
        t.openDebit += od;
        t.openCredit += oc;
    });
    // Raw units are ten-thousandths, so a difference of 0.009 (90) still passes and 0.01 (100)
    // does not.
    auto apart = [](Money a, Money b) {
        const std::int64_t d = (a - b).raw();
        return (d < 0 ? -d : d) > 90;  // more than 0.009
    };
    // Both the cumulative movements and the opening balances must agree; the year-start totals do
    // not enter the test.
    t.balanced = !apart(t.debit, t.credit) && !apart(t.openDebit, t.openCredit);
}

// Keeps a status already set, such as the exchange rate, in front of the new text, and raises the
// alarm whatever the earlier text was.
void appendStatus(InitPage& page, const QString& text) {
    page.status = page.status.isEmpty() ? text : page.status + u("；") + text;
    page.statusAlarm = true;
}

// The first account whose classes' quantity totals ("*" rows) differ.
QString classQtyMismatch(Db& db) {
    // The sort puts the classes of one account next to each other, so comparing a row with its
    // predecessor is enough. An empty result means no mismatch, or that the query could not be
    // prepared.
    auto q = db.prepare("SELECT FAcctID, FDebitFor, FCreditFor, FBalFor FROM GLInitBal WHERE FClsID > 0 AND "
                        "FObjID = '*' AND FCyID = '*' ORDER BY FAcctID, FClsID");
    if (!q)
        return {};
    QString prevAcct, failing;
    std::array<Money, 3> prev{};
    (void)q->forEach([&] {
        // forEach keeps running after a hit; this guard preserves the first failing account.
        if (!failing.isEmpty())
            return;
        const QString acct = q->getText(0);
        const std::array<Money, 3> now{AmountOf(*q, 1), AmountOf(*q, 2), AmountOf(*q, 3)};
        if (acct.compare(prevAcct, Qt::CaseInsensitive) == 0 && now != prev)
            failing = acct;
        prevAcct = acct;
        prev = now;
    });
    return failing;
}

}  // namespace

// Splits a signed, debit-positive balance into a debit and a credit amount. With autoBalDC the
// sign picks the side, so -250 becomes 0 and 250. Otherwise the account's direction fixes the side
// and the amount may be negative: a credit account with a balance of 40 gives 0 and -40.
std::pair<Money, Money> InitTrialSides(Money bal, bool autoBalDC, bool debitAccount) {
    if (autoBalDC)
        return bal > Money() ? std::pair{bal, Money()} : std::pair{Money(), -bal};
    return debitAccount ? std::pair{bal, Money()} : std::pair{Money(), -bal};
}

// Zero shows as a blank cell. Formatting with four decimals guarantees a decimal point, so
// trimming zeros cannot eat into the integer part: 100.0000 becomes "100." and then "100", and
// 12.5000 becomes "12.5".
QString InitAmountText(Money m) {
    if (m.isZero())
        return {};
    QString s = m.toString(4);
    while (s.endsWith(QLatin1Char('0')))
        s.chop(1);
    if (s.endsWith(QLatin1Char('.')))
        s.chop(1);
    return s;
}

// The trial balance counts one row more than it stores in rows; its totals are kept apart in
// InitPage::totals.
int InitPage::rowCount() const {
    if (kind == InitPageKind::Inventory)
        return int(items.size());
    if (kind == InitPageKind::Assets)
        return 0;
    return int(rows.size()) + (kind == InitPageKind::TrialBalance ? 1 : 0);
}

// first is 1-based, and the window is cut off at the last stored row, so fewer than count rows may
// come back.
std::vector<InitGridRow> InitPage::loadRows(int first, int count) const {
    using K = InitPageKind;
    using M = InitCellMark;
    std::vector<InitGridRow> out;
    if (!isBalancePage(kind) || first < 1)
        return out;
    for (int r = first; r < first + count && r <= int(rows.size()); ++r) {
        const InitPageRow& pr = rows[size_t(r - 1)];
        // An account missing from the map yields a default entry, whose empty direction is treated
        // as credit below.
        const InitAccountInfo a = accounts.value(pr.key.acct.toUpper());
        InitGridRow g;
        const bool debitSide = a.dc.compare(QLatin1String("D"), Qt::CaseInsensitive) == 0;
        // Typing is meant for detail accounts without items. The figures of parent accounts and of
        // accounts with items are sums, and the Combined and ItemSummary pages show totals
        // throughout.
        const bool editable = kind != K::Combined && kind != K::ItemSummary && a.detail && !a.hasItems();
        // An upgraded set locks these cells in every row, but the marks below still follow the
        // account.
        for (int c = 3; c <= 11; ++c)
            g.locked[c - 1] = upgraded || !editable;
        // Columns 1 and 2 are read-only text in every row.
        g.locked[0] = g.locked[1] = true;
        M rowMark = M::Derived;
        if (editable) {
            const bool fixedAsset = db::IsUnderAccount(pr.key.acct, assetAc) ||
                                    db::IsUnderAccount(pr.key.acct, deprAc) ||
                                    db::IsUnderAccount(pr.key.acct, devalueAc);
            // The fixed-asset test wins when an account is also flagged as inventory.
            rowMark = fixedAsset ? M::FixedAsset : a.inventory ? M::InventoryRow : M::Plain;
        }
        g.mark.fill(rowMark);
        g.creditDirection = !debitSide;
        // Marks a cell and locks it. It never unlocks, so later calls can only tighten a row, and
        // the last call for a cell decides its mark.
        auto set = [&g](int c, M mark) {
            g.locked[c - 1] = true;
            g.mark[c - 1] = mark;
        };
        if (kind == K::Quantity) {
            if (editable)
                for (int c : {4, 6, 9})
                    set(c, M::Derived);
        } else if ((kind == K::Base || kind == K::Foreign) && a.detail && a.trans) {
            // The balance comes from the open items.  An account with items
            // has the green open-item cell; one without has a cell painted
            // as derived that leads to its open items all the same.
            set(kind == K::Base ? 9 : 8, a.hasItems() ? M::OpenItems : M::OpenItemsNoItems);
        }
        if (period != 1) {
            // Runs after the open-item branch, so for this account its mark replaces an open-item
            // mark on column 9.
            if (kind == K::Base && !costDiffAc.isEmpty() && pr.key.acct.compare(costDiffAc, Qt::CaseInsensitive) == 0)
                set(9, M::Derived);
            // Integer division keeps groups 500 to 599 out of this branch: 501 / 100 is 5, so
            // columns 10 and 11 stay as they were, while 401 / 100 is 4 and locks both.
            if (a.group / 100 != 5) {
                const M m = kind == K::Combined || kind == K::ItemSummary ? M::Derived : M::NotProfitAndLoss;
                set(10, m);
                set(11, m);
            }
        }
        set(12, M::Derived);

        const InitRow& v = pr.row;
        // Balances are stored debit-positive, so a credit account's are negated for display: -800
        // reads "800" beside 贷. The debit and credit movements are passed with false and keep
        // their sign.
        auto shown = [&](InitColumn c, bool balance) {
            return InitAmountText(balance && !debitSide ? -v.v[c] : v.v[c]);
        };
        const int level = db::AccountLevelOfCode(pr.key.acct);
        g.text[0] = pr.key.acct;
        // Two spaces per level below the first, so a level 3 name gets four; the max guards
        // against a negative count.
        g.text[1] = QString(2 * std::max(0, level - 1), QLatin1Char(' ')) + a.name;
        g.text[2] = shown(kDebitFor, false);
        g.text[3] = shown(kDebit, false);
        g.text[4] = shown(kCreditFor, false);
        g.text[5] = shown(kCredit, false);
        g.text[6] = debitSide ? u("借") : u("贷");
        g.text[7] = shown(kBalFor, true);
        g.text[8] = shown(kBal, true);
        g.text[9] = shown(kFcyYTD, true);
        g.text[10] = shown(kYTD, true);
        g.text[11] = a.hasItems() ? u("√") : QStringLiteral(" ");
        out.push_back(g);
    }
    return out;
}

// Tabs stand between cells and a carriage return ends each row, the last one included. Hidden
// columns are written too, so a cell's position does not depend on the page kind.
QString InitPage::blockText(const std::vector<InitGridRow>& rows) {
    QString text;
    for (const InitGridRow& g : rows) {
        for (int c = 0; c < kInitGridCols; ++c) {
            if (c > 0)
                text += QLatin1Char('\t');
            text += g.text[size_t(c)];
        }
        text += QLatin1Char('\r');
    }
    return text;
}

InitPage RefreshInitPage(Db& db, const InitPageRequest& request) {
    using K = InitPageKind;
    InitPage page;
    page.kind = request.kind;
    // Must be set before layOut, which hides columns by it. The clamp turns a zero or negative
    // preference into period 1.
    page.period = std::max(1, int(db::GetPrefOfDatabase(db, 6).toInt()));
    page.upgraded = db::GetPrefOfDatabase(db, 44).toBool();
    const bool autoBalDC = db::GetPrefOfDatabase(db, 48).toBool();
    page.autoBalDC = autoBalDC;
    page.assetAc = prefText(db, "FAssetAc");
    page.deprAc = prefText(db, "FDeprAc");
    page.devalueAc = prefText(db, "FDevalueAc");
    page.costDiffAc = prefText(db, "FCostDiffAc");
    const QString logId = QString::fromLatin1(logIdOf(page.kind));
    // This entry is matched by an entry 3 on each way out, including the two early returns; a
    // further early return needs its own.
    db::WriteLog(db, logId, 1);
    layOut(page);

    if (page.kind == K::Assets) {
        // The fixed-asset page is its own model (InitAssetPage); an upgraded
        // set shows its cards only after enabling.
        if (page.upgraded)
            page.message = u("当前账套由升级而来，请在启用账套后，再查看固定资产数据。");
        db::WriteLog(db, logId, 3);
        return page;
    }
    (void)loadAccounts(db, page);

    if (page.kind == K::Inventory) {
        const InitAccountInfo a = page.accounts.value(request.acct.trimmed().toUpper());
        const QString code = request.acct.trimmed();
        // A detail account matches its items exactly, while a parent takes items by code prefix,
        // so 1405 also finds those of 140501. On the prefix branch an empty code matches every
        // item that has an account. The prefix form has two placeholders, hence the code is bound
        // twice.
        auto q = a.detail ? db.prepare("SELECT FItemID FROM ICItem WHERE FAcctID = ? ORDER BY FItemID")
                          : db.prepare("SELECT FItemID FROM ICItem WHERE substr(FAcctID, 1, length(?)) = ? "
                                       "ORDER BY FItemID");
        if (q) {
            q->bindAll(a.detail ? Params{code} : Params{code, code});
            (void)q->forEach([&] { page.items << q->getText(0); });
        }
        db::WriteLog(db, logId, 3);
        return page;
    }

    if (page.kind == K::Foreign) {
        page.cy = request.cy.trimmed();
        auto rate = db.scalar("SELECT FBegRate FROM GLCy WHERE FCyID = ?", {page.cy});
        if (rate && !rate->isEmpty())
            page.status = u("汇率：") + QString::number(rate->toDouble());
    } else if (page.kind == K::Base) {
        page.cy = db::GetPrefOfDatabase(db, 19).toText().trimmed();
    } else {
        page.cy = kAll;
    }

    {
        // The roll-up must precede the reads below so that they see the summed figures. If it
        // fails it is not committed, and the page is still built from the balances as stored.
        WriteTransaction tx(db);
        if (tx.active() && basedata::RollUpInitItemBalances(db))
            (void)tx.commit();
    }

    // The same name goes to rangeCondition as qualifier and to LoadInitRows as source, so the two
    // must stay in agreement.
    const QString table = page.kind == K::ItemSummary ? QStringLiteral("GLInitObjBal") : QStringLiteral("GLInitBal");
    // The currency is the first value because its placeholder comes first in the condition; the
    // range values follow.
    Params params{page.cy};
    QString where = QStringLiteral("FCyID = ? AND FClsID = 0");
    if (page.kind == K::Quantity)
        where += QStringLiteral(" AND FQty <> 0");
    where += rangeCondition(request, table, params);
    if (auto rows = LoadInitRows(db, table, where, params)) {
        for (const auto& [key, row] : *rows) {
            // The same level test as in trialTotals, so the listed rows and the totals both stay
            // at the top level.
            if (page.kind == K::TrialBalance && db::AccountLevelOfCode(key.acct) != 1)
                continue;
            page.rows.push_back({key, row});
        }
    }

    if (page.kind == K::TrialBalance) {
        trialTotals(db, page, request, autoBalDC);
        page.status = page.totals.balanced ? u("试算表已平衡。") : u("试算表不平衡！");
        page.statusAlarm = !page.totals.balanced;
    }
    db::WriteLog(db, logId, 3);

    if (page.kind == K::Base || page.kind == K::Foreign || page.kind == K::Combined) {
        QString failing;
        // A failed check that names no account adds no warning.
        if (!basedata::CheckMultiClassInitTotals(db, &failing) && !failing.isEmpty())
            appendStatus(page, u("科目") + failing + u("下设的核算项目数据不平衡！"));
    } else if (page.kind == K::Quantity) {
        // The quantity page compares the classes' quantity totals instead of running the check
        // used for the amount pages.
        if (const QString failing = classQtyMismatch(db); !failing.isEmpty())
            appendStatus(page, u("科目") + failing + u("下设的核算项目数据不平衡！"));
    }
    return page;
}

}  // namespace qb::opening
