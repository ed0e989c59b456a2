/*
 * Recomputes the opening balances from the typed figures, or, in an upgraded set, only completes
 * the customer rows of two accounts. RebuildInitBalances drives both ways inside one write
 * transaction. For the full run, fold reduces GLInitBal to the detail rows the chart covers, these
 * are stored in GLInitData, and resum builds the new GLInitBal from them. The passes in resum
 * depend on their order: currency totals and missing keys first, then class totals, account rows
 * and finally parent accounts.
 */
#include "opening/init_rebuild.h"

#include "basedata/init_item_rollup.h"
#include "common/messages.h"
#include "common/progress.h"
#include "db/account_codes.h"
#include "db/glpref.h"
#include "opening/init_chart.h"
#include "opening/init_rows.h"
#include "platform/current_error.h"

#include <optional>

namespace qb::opening {

namespace {

// As an item code "*" means the whole class or account, as a currency the total over currencies.
const QString kAll = QStringLiteral("*");

QString u(const char* s) {
    return QString::fromUtf8(s);
}

// Must ignore case as InitKey::operator< does, or the range scans in resum would stop early within
// one account.
bool same(const QString& a, const QString& b) {
    return a.compare(b, Qt::CaseInsensitive) == 0;
}

// Upgraded sets: only the customer rows of the receivables and payables
// accounts are completed.
Result<void> completeUpgradedSet(Db& db, const InitChart& chart) {
    for (int index : {24, 25}) {
        const QString code = db::GetPrefOfDatabase(db, index).toText().trimmed();
        const InitAccount* a = code.isEmpty() ? nullptr : chart.account(code);
        if (!a)
            continue;
        if (a->clsId == 0) {
            if (auto r = db.exec("DELETE FROM GLInitBal WHERE FAcctID = ? AND FClsID = 1", {a->code}); !r)
                return r.error();
            continue;
        }
        QStringList cys = chart.currenciesOf(*a);
        // A single set currency wins, a blank one means the base currency, and "*" keeps the list
        // from currenciesOf.
        if (!a->forCy.trimmed().isEmpty() && a->forCy.trimmed() != kAll)
            cys = {a->forCy.trimmed()};
        else if (a->forCy.trimmed().isEmpty())
            cys = {chart.baseCy};
        for (const InitObj& o : chart.objs.value(1)) {
            for (const QString& cy : cys) {
                // OR IGNORE leaves a row that already exists with its figures; only missing keys
                // are added as zero rows.
                auto r = db.exec("INSERT OR IGNORE INTO GLInitBal (FAcctID, FClsID, FObjID, FCyID, FQty, FDebit, "
                                 "FDebitFor, FCredit, FCreditFor, FBal, FBalFor, FFcyYTD, FYTD) "
                                 "VALUES (?, 1, ?, ?, 0, 0, 0, 0, 0, 0, 0, 0, 0)",
                                 {a->code, o.obj, cy});
                if (!r)
                    return r.error();
            }
        }
    }
    return {};
}

// The detail keys (class, item) of a detail account.
std::vector<std::pair<int, QString>> detailKeys(const InitChart& chart, const InitAccount& a) {
    std::vector<std::pair<int, QString>> keys;
    if (!a.multiClass) {
        if (a.clsId == 0) {
            keys.emplace_back(0, kAll);
            return keys;
        }
        for (const InitObj& o : chart.objs.value(a.clsId)) {
            if (o.obj != kAll)
                keys.emplace_back(a.clsId, o.obj);
        }
        return keys;
    }
    // Unlike the single-class case, a "*" entry of the class is kept here: resum recomputes class
    // totals only for keys it finds, and the account row is then taken from one of them.
    for (int cls : a.classes()) {
        for (const InitObj& o : chart.objs.value(cls))
            keys.emplace_back(cls, o.obj);
    }
    return keys;
}

// Folds the typed figures of GLInitBal into the work copy.
InitRows fold(const InitChart& chart, const InitRows& typed, InitProgress* progress) {
    InitRows data;
    int n = 0;
    for (const InitAccount& a : chart.accounts) {
        if (progress) {
            progress->setValue(++n);
            progress->setStatus(u("正在处理科目") + a.code + u("..."));
        }
        if (!a.detail)
            continue;
        const QStringList cys = chart.currenciesOf(a);
        for (const auto& [cls, obj] : detailKeys(chart, a)) {
            for (const QString& cy : cys) {
                const InitKey key{a.code, cls, obj, cy};
                const auto it = typed.find(key);
                InitRow row;
                if (it != typed.end())
                    row.v = it->second.v;
                // In the base currency both amounts are the same, and the base column wins: FDebit
                // 100 with FDebitFor 0 gives FDebitFor 100.
                if (same(cy, chart.baseCy) && !a.qtyAux) {
                    row.v[kDebitFor] = row.v[kDebit];
                    row.v[kCreditFor] = row.v[kCredit];
                    row.v[kBalFor] = row.v[kBal];
                    row.v[kFcyYTD] = row.v[kYTD];
                } else if (cy == kAll && it != typed.end()) {
                    // The old currency total must go, because resum adds the currencies onto this
                    // row: a kept 100 plus currencies of 100 would give 200. A quantity account
                    // loses only its money columns; FBal 500 with FBalFor 20 becomes FBal 0 with
                    // the quantity 20 kept.
                    if (!a.qtyAux)
                        row.clear();
                    else
                        row.v[kDebit] = row.v[kCredit] = row.v[kBal] = row.v[kYTD] = Money();
                }
                InitRow& target = data[key];
                target.qty = a.qtyAux;
                target.add(row);
            }
        }
    }
    return data;
}

// Re-sums GLInitBal from the work copy.
InitRows resum(const InitChart& chart, InitRows& data, int levels, InitProgress* progress) {
    // Items with sub-items carry no figures of their own.
    for (auto& [k, row] : data) {
        // This changes only the copy in memory. GLInitData was written before resum runs, so it
        // still holds these figures.
        if (k.cls != 0 && k.obj != kAll) {
            const InitObj* o = chart.obj(k.cls, k.obj);
            if (o && !o->detail)
                row.clear();
        }
    }
    InitRows bal;
    int n = 0;
    for (const auto& [k, row] : data) {
        if (progress)
            progress->setValue(++n);
        InitRow& target = bal[k];
        target.qty = row.qty;
        target.add(row);
        if (k.cy != kAll) {
            InitRow& total = bal[InitKey{k.acct, k.cls, k.obj, kAll}];
            total.qty = row.qty;
            // FDebitFor, FCreditFor and FBalFor stay out of the total, since amounts in different
            // currencies do not add up and the "*" row holds quantities there. Base amounts of 70
            // and 30 give FBal 100, while FBalFor is unchanged.
            for (int c : {kDebit, kCredit, kBal, kFcyYTD, kYTD})
                total.v[c] += row.v[c];
        }
        // An item row needs the account row of its own account, a row without item only those of
        // the parents. The keys are created as zero rows here because the later passes fill
        // existing keys and add none.
        QString code = k.cls != 0 ? k.acct : db::ParentAccountCode(k.acct);
        while (!code.isEmpty()) {
            for (const QString& cy : {k.cy, kAll}) {
                auto [it, added] = bal.try_emplace(InitKey{code, 0, kAll, cy});
                if (added) {
                    it->second.qty = row.qty;
                    if (progress)
                        progress->setStatus(u("正在处理科目余额") + code + cy + u("..."));
                }
            }
            code = db::ParentAccountCode(code);
        }
    }
    // False only for a detail account without items. Its account row is typed, not summed, so the
    // passes below must not clear it.
    auto withItems = [&](const QString& code) {
        const InitAccount* a = chart.account(code);
        return !a || !a->detail || a->hasItems();
    };
    auto detailItem = [&](const InitKey& k) {
        const InitObj* o = chart.obj(k.cls, k.obj);
        return o && o->detail;
    };
    // Class totals.
    for (auto& [k, row] : bal) {
        if (k.cls == 0 || k.obj != kAll || !withItems(k.acct))
            continue;
        row.clear();
        // An empty item and currency sort before all others, so the scan starts at the first row
        // of the class.
        for (auto it = bal.lower_bound(InitKey{k.acct, k.cls, QString(), QString()});
             it != bal.end() && same(it->first.acct, k.acct) && it->first.cls == k.cls; ++it) {
            if (it->first.obj != kAll && same(it->first.cy, k.cy) && detailItem(it->first))
                row.add(it->second);
        }
    }
    // Account rows.
    for (auto& [k, row] : bal) {
        if (k.cls != 0 || k.obj != kAll || !withItems(k.acct))
            continue;
        row.clear();
        const InitAccount* a = chart.account(k.acct);
        const bool multi = a && a->multiClass;
        for (auto it = bal.lower_bound(InitKey{k.acct, 1, QString(), QString()});
             it != bal.end() && same(it->first.acct, k.acct); ++it) {
            if (!same(it->first.cy, k.cy))
                continue;
            // Each class of a multi-class account splits the same balance, so just the first class
            // total found in this currency counts. With 100 by customer and 100 by department the
            // account row is 100, not 200.
            if (multi) {
                if (it->first.obj == kAll) {
                    row.add(it->second);
                    break;
                }
            } else if (it->first.obj != kAll && detailItem(it->first)) {
                row.add(it->second);
            }
        }
    }
    // Parent accounts, bottom-up.
    for (int level = levels - 1; level >= 1; --level) {
        std::vector<InitRow*> parents;
        for (auto& [k, row] : bal) {
            const InitAccount* a = chart.account(k.acct);
            if (db::AccountLevelOfCode(k.acct) == level && !(a && a->detail))
                row.clear();
        }
        for (const auto& [k, row] : bal) {
            if (db::AccountLevelOfCode(k.acct) != level + 1)
                continue;
            const QString parent = db::ParentAccountCode(k.acct);
            const InitAccount* p = chart.account(parent);
            if (parent.isEmpty() || (p && p->detail))
                continue;
            // Only account rows climb. Parent keys were created with class 0, so an item row finds
            // no match and is not counted a second time.
            const auto it = bal.find(InitKey{parent, k.cls, k.obj, k.cy});
            if (it != bal.end())
                it->second.add(row);
        }
    }
    return bal;
}

// Outside the enabling dialog the run shows in the frame's status bar: the
// caption of each stage with its progress bar, the account being worked on;
// the bar goes and the text is cleared on every way out.
class StatusBarProgress : public InitProgress {
public:
    ~StatusBarProgress() override { common::EndProgress(); }
    void setStatus(const QString& text) override {
        m_caption = text;
        common::SetStatusText(text);
    }
    // The bar takes the caption of the last setStatus, so the caption has to be set before the
    // range.
    void setRange(int maximum) override { common::BeginProgress(m_caption, 0, maximum); }
    void setValue(int value) override { common::SetProgress(value); }

private:
    QString m_caption;
};

}  // namespace

bool RebuildInitBalances(Db& db, InitProgress* progress) {
    const common::WaitScope hourglass;
    std::optional<StatusBarProgress> statusBar;
    if (!progress)
        progress = &statusBar.emplace();
    auto fail = [&](const Error&) {
        if (progress)
            progress->setStatus(QString());
        common::ReportFileError(QString());
        return false;
    };
    WriteTransaction tx(db);
    if (!tx.active())
        return fail(tx.beginError());
    auto chart = LoadInitChart(db);
    if (!chart)
        return fail(chart.error());
    if (db::GetPrefOfDatabase(db, 44).toBool()) {
        if (auto r = completeUpgradedSet(db, *chart); !r)
            return fail(r.error());
    } else {
        // The old sums are loaded too, but fold looks up only keys of detail accounts, so rows of
        // parent accounts and of keys outside the chart drop out.
        auto typed = LoadInitRows(db, QStringLiteral("GLInitBal"));
        if (!typed)
            return fail(typed.error());
        if (progress) {
            progress->setStatus(u("处理初始数据："));
            progress->setRange(int(chart->accounts.size()));
        }
        InitRows data = fold(*chart, *typed, progress);
        if (auto r = ReplaceInitRows(db, QStringLiteral("GLInitData"), data); !r)
            return fail(r.error());
        if (progress) {
            progress->setStatus(u("汇总初始数据："));
            progress->setRange(int(data.size()));
        }
        const int levels = int(db::GetPrefOfDatabase(db, 12).toInt());
        const InitRows bal = resum(*chart, data, levels, progress);
        if (auto r = ReplaceInitRows(db, QStringLiteral("GLInitBal"), bal); !r)
            return fail(r.error());
        if (auto r = basedata::RollUpInitItemBalances(db); !r)
            return fail(r.error());
    }
    // Clearing the flag in the same transaction keeps it in step with the balances: neither is
    // committed without the other.
    if (auto r = db.exec("UPDATE GLPref SET FInitChanged = 0"); !r)
        return fail(r.error());
    if (auto r = tx.commit(); !r)
        return fail(r.error());
    if (progress)
        progress->setStatus(QString());
    return true;
}

}  // namespace qb::opening
