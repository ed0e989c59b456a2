/*
 * Posts the period's fixed-asset change records (FAVch) into the asset balances (FABal). load()
 * gathers the unposted records, check() refuses bad ones and may ask about missing depreciation,
 * and write() does the posting, so they have to run in that order: write() uses m_records from
 * load() and m_depreciateBeforeChange from check(). With the depreciation voucher posted, write()
 * first adds the period's depreciation to the current states, then posts the records one by one,
 * then re-bases impaired assets that had no record. Failures travel up as Result errors.
 */
#include "period/posting_assets.h"

#include "assets/asset_row.h"
#include "assets/depreciation.h"
#include "assets/depreciation_run.h"
#include "common/messages.h"
#include "common/number_helpers.h"
#include "db/calendar.h"
#include "db/gloptions.h"
#include "db/glpref.h"
#include "platform/sql/db.h"

#include <QHash>
#include <QSet>
#include <optional>

namespace qb::period {
namespace {

QString u(const char* s) { return QString::fromUtf8(s); }

// The values are those stored in FAVch.FType. load() sorts by that column, so additions are posted
// before changes and changes before reductions.
enum ChangeType { Addition = 0, Change = 2, Reduction = 10 };

using Row = assets::AssetRow;
using assets::DeclaredTypes;

// Picks one asset row of FABal. Period 0 holds the asset's current state and m_period its row for
// the period being posted; the parameters are bound in the order period, asset.
const QString kBalanceKey = QStringLiteral("FPeriod = ? AND FAssetID = ?");

// v >= 0 goes to the debit column(s), -v to the credit column(s).
void SignRule(Row& row, Money v, std::initializer_list<const char*> debit, std::initializer_list<const char*> credit) {
    // The amount is added as a positive number on either side: 5000 adds 5000 to the debit
    // columns, -5000 adds 5000 to the credit columns. Zero takes the debit branch and changes no
    // amount.
    if (v >= Money()) {
        for (const char* c : debit)
            row.addMoney(c, v);
    } else {
        for (const char* c : credit)
            row.addMoney(c, -v);
    }
}

// Copies both sets of figures from a balance row: the plain ones and those ending in A, which hold
// the base that changes and impairments re-set.
assets::DepreciationFigures Figures(const Row& row, double count, bool deprAll) {
    assets::DepreciationFigures f;
    f.method = row.integer("FDeprMethod");
    f.orgVal = row.money("FOrgVal");
    f.salvage = row.money("FSalVage");
    f.accumDepr = row.money("FAccumDepr");
    f.life = row.number("FLife");
    f.count = count;
    f.periodsUsed = row.number("FPeriods");
    f.deprAll = deprAll;
    f.orgValA = row.money("FOrgValA");
    f.accumDeprA = row.money("FAccumDeprA");
    f.lifeA = row.number("FLifeA");
    f.periodsUsedA = row.number("FPeriodsA");
    return f;
}

// The depreciation per period of a re-based row: the basis in both sets.
Money BasisDepreciation(const Row& row, int periodsInYear) {
    // The A figures overwrite the plain ones, so the computation meets the new base whichever set
    // it reads. The row must therefore have its A columns up to date before this is called.
    assets::DepreciationFigures f = Figures(row, 1, false);
    f.orgVal = f.orgValA;
    f.accumDepr = f.accumDeprA;
    f.life = f.lifeA;
    f.periodsUsed = f.periodsUsedA;
    return assets::ComputePeriodDepreciation(f, periodsInYear);
}

// The part of an asset's FACard row that posting needs, with defaults when there is no such row.
struct Card {
    bool found = false;
    bool deprAll = false;
    QDate serviceDate;
    Value formularyType;
};

// A missing card is no error: the result succeeds with found false. An error means that the read
// itself failed.
Result<Card> ReadCard(Db& db, const QString& asset) {
    Row row;
    if (auto r = row.read(db, QStringLiteral("FACard"), QStringLiteral("FAssetID = ?"), {asset}); !r)
        return r.error();
    Card card;
    card.found = row.found();
    if (card.found) {
        card.deprAll = row.value("FDeprAll").toBool();
        card.serviceDate = row.value("FServiceDate").toDate();
        card.formularyType = row.value("FFormularyType");
    }
    return card;
}

// The table name is pasted into the SQL text, as a name cannot be bound, so pass fixed names only.
// A query without a row gives a missing value, which here means false and not an error.
Result<bool> RowExists(Db& db, const QString& table, int period, const QString& asset) {
    auto v = db.scalar(QStringLiteral("SELECT 1 FROM %1 WHERE FPeriod = ? AND FAssetID = ?").arg(table), {period, asset});
    if (!v)
        return v.error();
    return !v->isMissing();
}

// Text of nothing but spaces counts as blank too, so a fallback is used for it just as for NULL.
bool Blank(const Value& v) { return v.isMissing() || v.toText().trimmed().isEmpty(); }

}  // namespace

// Starts from an empty list, so a second call replaces the first result. A set without an FAVch
// table has nothing to post and gives 0. A NULL in FPosted counts as not posted.
Result<int> AssetPosting::load() {
    m_records.clear();
    if (!m_db.tableExists(QStringLiteral("FAVch")))
        return 0;
    auto q = m_db.prepare(
        "SELECT FType, FTypeNum, FAssetID, FGroup, FNum FROM FAVch WHERE FPeriod = ? AND IFNULL(FPosted, 0) = 0 "
        "ORDER BY FType, FTypeNum, FAssetID");
    if (!q)
        return q.error();
    q->bind(1, m_period);
    auto walked = q->forEach([&] {
        m_records.push_back(Record{int(q->getInt(0)), int(q->getInt(1)), q->getText(2), q->getText(3).trimmed(),
                                   int(q->getInt(4))});
    });
    if (!walked)
        return walked.error();
    return int(m_records.size());
}

// Counts documents, not assets: records with the same type and number form one. It compares
// neighbours only and so relies on the sort order of load(). Records (0,1), (0,1), (2,1) give 2.
int AssetPosting::changeDocuments() const {
    int documents = 0;
    std::optional<std::pair<int, int>> previous;
    for (const Record& r : m_records) {
        if (!previous || previous->first != r.type || previous->second != r.typeNum)
            ++documents;
        previous = std::make_pair(r.type, r.typeNum);
    }
    return documents;
}

// Writes nothing to the database. Refused comes with a text in refusal, Declined means the user
// said no to going on, and a database failure is returned as an error.
Result<AssetPosting::CheckOutcome> AssetPosting::check(bool depreciationVoucherPosted, QString& refusal) {
    bool ask = false;
    for (const Record& r : m_records) {
        auto card = ReadCard(m_db, r.asset);
        if (!card)
            return card.error();
        // Both rows must exist because postRecord() updates the state row and the period's row and
        // creates neither.
        auto current = RowExists(m_db, QStringLiteral("FABal"), 0, r.asset);
        if (!current)
            return current.error();
        auto ofPeriod = RowExists(m_db, QStringLiteral("FABal"), m_period, r.asset);
        if (!ofPeriod)
            return ofPeriod.error();
        if (!card->found || !*current || !*ofPeriod) {
            refusal = u("固定资产变动资料：") + (r.group.isEmpty() ? QString() : r.group + u("字")) + u("第") +
                      QString::number(r.number) + u("号凭证有错误，应当是一个固定资产增加凭证。");
            return CheckOutcome::Refused;
        }
        // Once one change has raised the question, further ones need no look, but the loop goes on
        // because the existence tests above still apply to the remaining records.
        if (r.type != Change || depreciationVoucherPosted || ask)
            continue;
        // Does this change re-base the asset before the period's
        // depreciation was made?  Its amounts, or an impairment of the
        // period, re-base; the period's row tells whether depreciation ran.
        Row rec, zero, row;
        if (auto x = rec.read(m_db, QStringLiteral("FAVch"),
                              QStringLiteral("FPeriod = ? AND FType = ? AND FTypeNum = ? AND FAssetID = ?"),
                              {m_period, r.type, r.typeNum, r.asset});
            !x)
            return x.error();
        if (auto x = zero.read(m_db, QStringLiteral("FABal"), kBalanceKey, {0, r.asset}); !x)
            return x.error();
        if (auto x = row.read(m_db, QStringLiteral("FABal"), kBalanceKey, {m_period, r.asset}); !x)
            return x.error();
        // These conditions mirror the rebase test in postRecord(). If one is changed, the other
        // must follow, or the question no longer matches what posting does.
        const bool rebases = !rec.money("FOrgVal").isZero() || !rec.money("FAccumDepr").isZero() ||
                             !rec.money("FAccumDevalue").isZero() || !rec.money("FSalVage").isZero() ||
                             rec.integer("FLife") != 0 || !zero.money("FDevalue").isZero();
        if (rebases && row.money("FDepr").isZero())
            ask = true;
    }
    if (ask) {
        // The question is dropped when the period already has a live depreciation voucher (module
        // FD), even though an asset of its own may show no depreciation.
        auto made = m_db.scalar(
            "SELECT 1 FROM GLVch WHERE FPeriod = ? AND FModule = 'FD' AND FEntryID = 0 AND IFNULL(FDeleted, 0) = 0",
            {m_period});
        if (!made)
            return made.error();
        if (made->isMissing()) {
            if (!common::AskYesNo(u("您还没有进行固定资产折旧，现在对固定资产变动资料过账可能引起折旧不正确，建议您进行折旧后"
                                    "再对固定资产资料过账，是否继续？"),
                                  1))
                return CheckOutcome::Declined;
            // Tells postRecord() to work out the period's depreciation itself and take it into the
            // new base.
            m_depreciateBeforeChange = true;
        }
    }
    return CheckOutcome::Ok;
}

// Returns true when everything is posted and false when tick asks to stop. A stop or an error
// leaves the records before it written, as nothing is undone here; undoing them is a matter for
// the caller.
Result<bool> AssetPosting::write(bool depreciationVoucherPosted, const QString& poster,
                                 const std::function<bool()>& tick) {
    common::ErrorPosition = 8;
    // This has to come before the loop. accumulateDepreciation() picks its source rows by whether
    // the period has a posted change, and the first postRecord() would alter that answer.
    if (depreciationVoucherPosted) {
        if (auto r = accumulateDepreciation(); !r)
            return r.error();
    }
    for (const Record& r : m_records) {
        if (tick && !tick())
            return false;
        if (auto x = postRecord(r, depreciationVoucherPosted, poster); !x)
            return x.error();
    }
    // Comes last, because the new base of an impaired asset is taken from accumulated figures that
    // already include the period's depreciation and impairment.
    if (depreciationVoucherPosted) {
        common::ErrorPosition = 11;
        if (auto r = rebaseImpaired(); !r)
            return r.error();
    }
    return true;
}

Result<void> AssetPosting::accumulateDepreciation() {
    // The source rows: the period's own rows while no change record of the
    // period is posted yet, else the current states, which then hold the
    // period's changes.
    auto posted = m_db.scalar("SELECT 1 FROM FAVch WHERE FPeriod = ? AND IFNULL(FPosted, 0) <> 0", {m_period});
    if (!posted)
        return posted.error();
    // With source 0 the row joins to itself and the amounts add to its own totals. With the period
    // as source, the totals start from the period's row. In both cases FDepr and FDevalue come
    // from the state row, and an asset without a source row is left as it is. The columns ending
    // in 2 take negative impairments only: FDevalue -500 adds -500, while 300 adds 0.
    const int source = posted->isMissing() ? m_period : 0;
    // Amounts add in the columns' own storage: ten-thousandths in MONEY
    // columns, yuan in the DOUBLE impairment columns.
    auto r = m_db.exec(
        "UPDATE FABal AS p SET "
        "FYtdDepr = IFNULL(s.FYtdDepr, 0) + IFNULL(p.FDepr, 0), "
        "FAccumDepr = IFNULL(s.FAccumDepr, 0) + IFNULL(p.FDepr, 0), "
        "FAccumDeprA = IFNULL(s.FAccumDeprA, 0) + IFNULL(p.FDepr, 0), "
        "FYtdDevalue = IFNULL(s.FYtdDevalue, 0) + IFNULL(p.FDevalue, 0), "
        "FAccumDevalue = IFNULL(s.FAccumDevalue, 0) + IFNULL(p.FDevalue, 0), "
        "FYtdDevalue2 = IFNULL(s.FYtdDevalue2, 0) + MIN(IFNULL(p.FDevalue, 0), 0), "
        "FAccumDevalue2 = IFNULL(s.FAccumDevalue2, 0) + MIN(IFNULL(p.FDevalue, 0), 0) "
        "FROM FABal AS s WHERE p.FPeriod = 0 AND s.FPeriod = ? AND s.FAssetID = p.FAssetID",
        {source});
    if (!r)
        return r.error();
    return {};
}

// Posts one record in four steps: the state row (period 0), the period's row, the splits for a
// change, and the posted mark. The first two are held in separate Row objects and written
// separately, so a column set on one does not reach the other.
Result<void> AssetPosting::postRecord(const Record& r, bool depreciationVoucherPosted, const QString& poster) {
    static const QString vchKey = QStringLiteral("FPeriod = ? AND FType = ? AND FTypeNum = ? AND FAssetID = ?");
    const Params recKey{m_period, r.type, r.typeNum, r.asset};
    const auto balTypes = DeclaredTypes(m_db, QStringLiteral("FABal"));
    const auto vchTypes = DeclaredTypes(m_db, QStringLiteral("FAVch"));
    const bool useDevalue = db::GetOption(QStringLiteral("FA_UseDevalue")).toBool();
    int year = 0;
    const int periodsInYear = db::PeriodsInYear(m_db, year);

    Row rec;
    if (auto x = rec.read(m_db, QStringLiteral("FAVch"), vchKey, recKey); !x)
        return x.error();
    auto card = ReadCard(m_db, r.asset);
    if (!card)
        return card.error();
    Row p;
    if (auto x = p.read(m_db, QStringLiteral("FABal"), kBalanceKey, {0, r.asset}); !x)
        return x.error();
    // check() found these rows earlier, so one missing now has gone in the meantime, and posting
    // stops before this record has written anything.
    if (!rec.found() || !card->found || !p.found())
        return Error::data(u("固定资产变动资料在过账期间被修改。"));

    const Money orgVal = rec.money("FOrgVal");
    const Money accumDepr = rec.money("FAccumDepr");
    const Money accumDevalue = rec.money("FAccumDevalue");
    const Money salvage = rec.money("FSalVage");
    const int life = rec.integer("FLife");

    // The current state, every type.
    SignRule(p, orgVal, {"FDebitOrg", "FYTDDebitOrg"}, {"FCreditOrg", "FYtdCreditOrg"});
    SignRule(p, accumDepr, {"FDebitDepr", "FYtdDebitDepr"}, {"FCreditDepr", "FYtdCreditDepr"});
    SignRule(p, accumDevalue, {"FDebitDevalue", "FYtdDebitDevalue"}, {"FCreditDevalue", "FYtdCreditDevalue"});
    p.set("FService", false);

    if (r.type == Addition) {
        const int method = rec.integer("FDeprMethod");
        const Value cardType = card->formularyType;
        // For methods 1 and 2 a card type of 1 is stored as 2; other card types are copied, and a
        // missing one is stored as NULL.
        if ((method == 1 || method == 2) && !cardType.isMissing() && cardType.toInt() == 1)
            p.set("FFormularyType", 2);
        else
            p.set("FFormularyType", cardType.isMissing() ? Value::null() : cardType);
        p.set("FPost", 1);
    } else if (r.type == Reduction) {
        p.set("FPost", 2);
    } else if (r.type == Change) {
        p.set("FGroupID", rec.value("FGroupID"));
        p.set("FStatus", rec.value("FStatus"));
        p.addMoney("FOrgVal", orgVal);
        p.addMoney("FAccumDepr", accumDepr);
        p.addMoney("FAccumDevalue", accumDevalue);
        p.addMoney("FSalVage", salvage);

        // The old method has to be read before FDeprMethod is overwritten. Only a switch to or
        // from method 2 counts as a method change; going from 1 to 3 does not.
        const int oldMethod = p.integer("FDeprMethod");
        const int method = rec.integer("FDeprMethod");
        const bool methodChange = oldMethod != method && (oldMethod == 2 || method == 2);
        p.set("FDeprMethod", method);
        if (methodChange) {
            // After a method change the record's life is the new total and the used periods start
            // again at 0. Otherwise it is a difference: a life of 60 with a record of 12 becomes
            // 72.
            p.set("FLife", life);
            p.set("FPeriods", 0);
        } else {
            p.set("FLife", p.integer("FLife") + life);
        }
        // A method change forces a fresh base, whatever FAdjType says.
        const int adjust = methodChange ? 1 : rec.integer("FAdjType");

        Row current;
        if (auto x = current.read(m_db, QStringLiteral("FABal"), kBalanceKey, {m_period, r.asset}); !x)
            return x.error();
        const bool rebase = !orgVal.isZero() || !accumDepr.isZero() || !accumDevalue.isZero() || !salvage.isZero() ||
                            life != 0 || !p.money("FDevalue").isZero();
        if (rebase) {
            // The period's depreciation not yet made: taken into the new
            // base when the user chose to go on without it, as the run will
            // book it on the period's row (cut to what is left, in whole
            // units when vouchers keep none).
            Money d;
            // d stays zero unless the user chose to go on without depreciation and the period's
            // row shows none. It enters the new base only; FAccumDepr is not raised by it here.
            if (!depreciationVoucherPosted && m_depreciateBeforeChange && current.found() &&
                current.money("FDepr").isZero()) {
                // The run counts the period's workload only for a row it
                // depreciates by the workload method: the method before this
                // change.
                double workload = 1;
                if (current.integer("FDeprMethod") == 2) {
                    auto job = m_db.scalar("SELECT FJob FROM FAJob WHERE FPeriod = ? AND FAssetID = ?",
                                           {m_period, r.asset});
                    if (!job)
                        return job.error();
                    workload = job->isMissing() ? 0 : job->toDouble();
                }
                d = assets::RunAssetDepreciation(m_db, current,
                                                 {card->deprAll, card->serviceDate, card->formularyType}, workload,
                                                 useDevalue, db::VchNeedDecimalOf(m_db), periodsInYear);
            }
            // Adjustment 0 carries the existing base on: cost, accumulated depreciation and life
            // move by the record's differences, and FPeriodsA keeps counting.
            if (adjust == 0) {
                p.addMoney("FOrgValA", orgVal);
                p.setMoney("FAccumDeprA", p.money("FAccumDeprA") + d + accumDepr);
                p.set("FLifeA", p.integer("FLifeA") + life);
            } else {
                // The other adjustments start a new base from the net value. FOrgVal and
                // FAccumDepr already include this record: a cost of 100000 raised by 20000, with
                // 30000 accumulated and d of 1000, gives 89000, less accumulated impairment when
                // that option is on.
                Money base = p.money("FOrgVal") - p.money("FAccumDepr") - d;
                if (useDevalue)
                    base -= p.money("FAccumDevalue");
                p.setMoney("FOrgValA", base);
                p.setMoney("FAccumDeprA", Money());
                // FLife already includes the record's difference. With a life of 72 and 24 periods
                // used, method 2 gets 48 and the other methods 47.
                const int lifeA = methodChange ? life
                                  : method == 2 ? p.integer("FLife") - p.integer("FPeriods")
                                                : p.integer("FLife") - p.integer("FPeriods") - 1;
                p.set("FLifeA", lifeA);
                p.set("FPeriodsA", 0);
            }
        }
        // Stands outside the rebase test, so a change of method alone also refreshes the amount.
        // It reads the A columns and must stay below the code that sets them.
        p.setMoney("FDeprPerPeriod", BasisDepreciation(p, periodsInYear));
        // Adjustment 1 gives type 2. Otherwise the type on the period's row is kept, and the card
        // is asked only when that one is blank.
        if (method == 1 || method == 2) {
            if (adjust == 1)
                p.set("FFormularyType", 2);
            else if (!Blank(current.value("FFormularyType")))
                p.set("FFormularyType", current.value("FFormularyType"));
            else
                p.set("FFormularyType", assets::FormularyTypeFromCard(m_db, card->serviceDate, card->formularyType));
        }
    }
    if (auto x = p.write(m_db, QStringLiteral("FABal"), balTypes, kBalanceKey, {0, r.asset}); !x)
        return x.error();

    // The asset's row of the period: movement columns only.
    common::ErrorPosition = 10;
    Row row;
    if (auto x = row.read(m_db, QStringLiteral("FABal"), kBalanceKey, {m_period, r.asset}); !x)
        return x.error();
    if (!row.found())
        return Error::data(u("固定资产变动资料在过账期间被修改。"));
    // No year-to-date columns here: those were raised on the state row.
    SignRule(row, orgVal, {"FDebitOrg"}, {"FCreditOrg"});
    SignRule(row, accumDepr, {"FDebitDepr"}, {"FCreditDepr"});
    SignRule(row, accumDevalue, {"FDebitDevalue"}, {"FCreditDevalue"});
    if (auto x = row.write(m_db, QStringLiteral("FABal"), balTypes, kBalanceKey, {m_period, r.asset}); !x)
        return x.error();
    // Back to the value write() set, so that the steps below and the next record are not marked as
    // work on the period's row.
    common::ErrorPosition = 8;

    if (r.type == Change) {
        // Currency components add up; the other splits are replaced by the
        // change's lines.
        if (m_db.tableExists(QStringLiteral("FAVchFor"))) {
            // The upsert needs a unique key on FPeriod, FAssetID and FCyID in FABalFor. Amounts
            // are added while the rate is replaced: 1000 held plus 200 from the change gives 1200
            // at the change's rate. The numbered parameters follow the order of recKey.
            auto x = m_db.exec(
                "INSERT INTO FABalFor (FPeriod, FAssetID, FCyID, FExchRate, FOrgValFor, FOrgVal) "
                "SELECT 0, FAssetID, FCyID, FExchRate, IFNULL(FOrgValFor, 0), IFNULL(FOrgVal, 0) FROM FAVchFor "
                "WHERE FPeriod = ?1 AND FType = ?2 AND FTypeNum = ?3 AND FAssetID = ?4 ORDER BY FCyID "
                "ON CONFLICT (FPeriod, FAssetID, FCyID) DO UPDATE SET FExchRate = excluded.FExchRate, "
                "FOrgValFor = IFNULL(FABalFor.FOrgValFor, 0) + excluded.FOrgValFor, "
                "FOrgVal = IFNULL(FABalFor.FOrgVal, 0) + excluded.FOrgVal",
                recKey);
            if (!x)
                return x.error();
        }
        struct Split {
            const char* bal;
            const char* vch;
            const char* columns;
        };
        // One column list serves both the INSERT and the SELECT in replace(), so FDevalueRate can
        // be named only if both tables have it.
        const QString deptColumns =
            QStringLiteral("FDeptID, FRate") +
            (m_db.columnExists(QStringLiteral("FABalDept"), QStringLiteral("FDevalueRate")) &&
                     m_db.columnExists(QStringLiteral("FAVchDept"), QStringLiteral("FDevalueRate"))
                 ? QStringLiteral(", FDevalueRate")
                 : QString());
        const Split splits[] = {
            {"FABalExpense", "FAVchExpense", "FExpenseAcctID, FExpenseClsID, FExpenseObjID, FRate"},
            {"FABalDevalue", "FAVchDevalue", "FDevAcctID, FDevClsID, FDevObjID, FRate"},
        };
        // Deletes the asset's current lines, then copies in those of the change. A change without
        // lines thus leaves the asset with none. If either table is missing, nothing is deleted
        // and the step counts as done.
        auto replace = [&](const QString& bal, const QString& vch, const QString& columns) -> Result<void> {
            if (!m_db.tableExists(bal) || !m_db.tableExists(vch))
                return {};
            if (auto x = m_db.exec(QStringLiteral("DELETE FROM %1 WHERE FPeriod = 0 AND FAssetID = ?").arg(bal), {r.asset});
                !x)
                return x.error();
            auto x = m_db.exec(QStringLiteral("INSERT INTO %1 (FPeriod, FAssetID, %2) SELECT 0, FAssetID, %2 FROM %3 "
                                              "WHERE FPeriod = ? AND FType = ? AND FTypeNum = ? AND FAssetID = ?")
                                   .arg(bal, columns, vch),
                               recKey);
            if (!x)
                return x.error();
            return {};
        };
        // Departments are kept by their code (FDeptID), as the set's
        // tables name them.
        if (auto x = replace(QStringLiteral("FABalDept"), QStringLiteral("FAVchDept"), deptColumns); !x)
            return x.error();
        for (const Split& s : splits) {
            if (auto x = replace(QString::fromLatin1(s.bal), QString::fromLatin1(s.vch), QString::fromLatin1(s.columns));
                !x)
                return x.error();
        }
    }

    // The mark comes after the balance writes, so a record whose posting failed on the way is not
    // flagged. load() skips flagged records, which keeps a change from being added twice, and
    // accumulateDepreciation() chooses its source by the same flag.
    rec.set("FPosted", true);
    rec.set("FPoster", poster);
    if (auto x = rec.write(m_db, QStringLiteral("FAVch"), vchTypes, vchKey, recKey); !x)
        return x.error();
    return {};
}

// Gives assets with an impairment in the period a new base and a new depreciation per period,
// working on the state rows. Assets with a record in this run are left out, whatever the record's
// type, and the codes are compared without regard to case.
Result<void> AssetPosting::rebaseImpaired() {
    const auto balTypes = DeclaredTypes(m_db, QStringLiteral("FABal"));
    const bool useDevalue = db::GetOption(QStringLiteral("FA_UseDevalue")).toBool();
    const bool decimals = db::VchNeedDecimalOf(m_db);
    int year = 0;
    const int periodsInYear = db::PeriodsInYear(m_db, year);
    QSet<QString> changed;
    for (const Record& r : m_records)
        changed.insert(r.asset.toUpper());

    // A snapshot of the impaired assets of the period.
    QStringList impaired;
    {
        // The list is read in full and the query closed with this block, so the loop below does
        // not rewrite FABal while a cursor is still walking it.
        auto q = m_db.prepare("SELECT FAssetID FROM FABal WHERE FPeriod = ? AND IFNULL(FDevalue, 0) <> 0 ORDER BY FAssetID");
        if (!q)
            return q.error();
        q->bind(1, m_period);
        if (auto w = q->forEach([&] { impaired << q->getText(0); }); !w)
            return w.error();
    }
    for (const QString& asset : std::as_const(impaired)) {
        if (changed.contains(asset.toUpper()))
            continue;
        Row p, current;
        if (auto x = p.read(m_db, QStringLiteral("FABal"), kBalanceKey, {0, asset}); !x)
            return x.error();
        if (!p.found())
            continue;
        if (auto x = current.read(m_db, QStringLiteral("FABal"), kBalanceKey, {m_period, asset}); !x)
            return x.error();
        // A blank type is filled from the period's row, and failing that from the card. The write
        // at the end of the loop saves it, even for type 3, which skips the re-basing.
        if (Blank(p.value("FFormularyType"))) {
            if (!Blank(current.value("FFormularyType"))) {
                p.set("FFormularyType", current.value("FFormularyType"));
            } else {
                auto card = ReadCard(m_db, asset);
                if (!card)
                    return card.error();
                p.set("FFormularyType", assets::FormularyTypeFromCard(m_db, card->serviceDate, card->formularyType));
            }
        }
        const int type = int(p.value("FFormularyType").toInt());
        if (type != 3) {
            const int method = p.integer("FDeprMethod");
            // The net value after the period: a cost of 100000 with 40000 depreciated and 5000
            // impaired gives 55000, or 60000 when the impairment option is off.
            Money net = p.money("FOrgVal") - p.money("FAccumDepr");
            if (useDevalue)
                net -= p.money("FAccumDevalue");
            if (method == 3) {
                // Method 3 gets a new base only within its last two years. With 12 periods a year,
                // a life of 60 and 40 used leaves 20, which is within 24, so the new life is 19;
                // with 30 used the old base stays.
                if (p.integer("FLife") - p.integer("FPeriods") <= 2 * periodsInYear) {
                    p.setMoney("FOrgValA", net);
                    p.setMoney("FAccumDeprA", Money());
                    p.set("FLifeA", p.integer("FLife") - p.integer("FPeriods") - 1);
                    p.set("FPeriodsA", 0);
                }
            } else if ((method == 1 || method == 2) && type == 1) {
                // Type 1 keeps its life and used periods; only the base value changes, and a
                // negative accumulated amount is raised to zero.
                p.setMoney("FOrgValA", net + p.money("FDepr"));
                if (p.money("FAccumDeprA") < Money())
                    p.setMoney("FAccumDeprA", Money());
            } else if ((method == 1 || method == 2) && type == 2) {
                // Type 2 starts afresh from the net value. With a life of 60 and 24 used, method 2
                // gets 36 periods and method 1 gets 35.
                p.setMoney("FOrgValA", net);
                p.setMoney("FAccumDeprA", Money());
                p.set("FLifeA", method == 2 ? p.integer("FLife") - p.integer("FPeriods")
                                            : p.integer("FLife") - p.integer("FPeriods") - 1);
                p.set("FPeriodsA", 0);
            }
            // Computed from the A columns set above, and also for assets whose base stayed as it
            // was. Without decimals in vouchers the amount is rounded to whole units, so 833.33
            // becomes 833.
            Money perPeriod = BasisDepreciation(p, periodsInYear);
            if (!decimals)
                perPeriod = common::RoundToWhole(perPeriod);
            p.setMoney("FDeprPerPeriod", perPeriod);
        }
        if (auto x = p.write(m_db, QStringLiteral("FABal"), balTypes, kBalanceKey, {0, asset}); !x)
            return x.error();
    }
    return {};
}

}  // namespace qb::period
