/*
 * Decides which impairment controls the advanced options show, and upgrades the fixed asset cards
 * that have no impairment account. The check and the upgrade share one SQL condition, so the panel
 * offers the upgrade for the same cards that the upgrade later changes. RunCardUpgrade asks the
 * user and compares the account with the saved preference, then UpgradeCardsForImpairment collects
 * the cards and changes them one by one in a single transaction. Errors travel up as Result
 * values, and the checks that only steer the display clear the current error instead.
 */
#include "app/options/advanced_impairment.h"
#include "assets/depreciation.h"

#include "common/messages.h"
#include "common/progress.h"
#include "db/account_codes.h"
#include "db/glpref.h"
#include "platform/current_error.h"
#include "platform/sql/db.h"
#include "platform/text/gbk_text.h"

#include <vector>

namespace qb::app {

namespace {

QString u8(const char* text) {
    return QString::fromUtf8(text);
}

// Null, empty and all-space texts match alike, since trim reduces the last two to the same empty
// text.
const char kLacksImpairmentAccount[] = "(FDevalueAcID IS NULL OR trim(FDevalueAcID) = '')";

// One matching card is enough, hence LIMIT 1.
bool anyCardLacksImpairmentAccount(Db& db) {
    auto found = db.scalar(QStringLiteral("SELECT FAssetID FROM FACard WHERE ") +
                           QLatin1String(kLacksImpairmentAccount) + QStringLiteral(" LIMIT 1"));
    if (!found) {
        ClearCurrentError();  // an old file without the column: nothing to upgrade
        return false;
    }
    return !found->isEmpty();
}

// The counter account may carry no contact, department, employee or contact
// transaction items (a column the file lacks counts as not set).
bool isPlainAccount(Db& db, const QString& code) {
    auto q = db.prepare(QStringLiteral("SELECT * FROM GLAcct WHERE FAcctID = ?"));
    if (!q) {
        ClearCurrentError();
        return false;
    }
    q->bind(1, code);
    auto row = q->next();
    // A failed read and an unknown code both count as not plain, so the upgrade is not offered for
    // them.
    if (!row || !*row) {
        ClearCurrentError();
        return false;
    }
    for (const char* column : {"FCustomer", "FDepartment", "FEmployee", "FTrans"})
        if (q->value(QLatin1String(column)).toBool())
            return false;
    return true;
}

// Drops the value that exec returns, so that upgradeCard can pass on each statement's error in the
// same way.
Result<void> run(Db& db, const QString& sql, const Params& params) {
    auto r = db.exec(sql, params);
    if (!r)
        return r.error();
    return {};
}

struct Card {
    QString id;
    Value serviceDate;
    Value formularyType;
};

// The formula type a blank balance row takes from its card.
Value formularyTypeFor(Db& db, const Card& card) {
    return assets::FormularyTypeFromCard(db, card.serviceDate.toDate(), card.formularyType);
}

// Applies all the changes for one card and stops at the first error. It opens no transaction
// itself: the caller's transaction is what keeps a half-upgraded card from being stored.
Result<void> upgradeCard(Db& db, const Card& card, const QString& impairment, const QString& counter) {
    const Value id(card.id);
    if (auto r = run(db, QStringLiteral("UPDATE FACard SET FDevalueAcID = ? WHERE FAssetID = ?"), {impairment, id}); !r)
        return r;
    // Touches every department row of the card, in all periods, and also sets its impairment
    // amount to zero.
    if (auto r = run(db, QStringLiteral("UPDATE FABalDept SET FDevalueRate = FRate, FDevalue = 0 WHERE FAssetID = ?"),
                     {id});
        !r)
        return r;
    if (auto r = run(db, QStringLiteral("UPDATE FAVchDept SET FDevalueRate = FRate WHERE FAssetID = ?"), {id}); !r)
        return r;
    // DISTINCT folds several expense splits into one row: three FABalExpense rows of a card in
    // period 5 give a single FABalDevalue row at rate 100. A period that already has an impairment
    // row is left as it is. The first placeholder is the counter account and the second the card,
    // so the parameter order matters.
    if (auto r = run(db,
                     QStringLiteral("INSERT INTO FABalDevalue (FPeriod, FAssetID, FDevAcctID, FDevClsID, FDevObjID, "
                                    "FRate, FDevalue) "
                                    "SELECT DISTINCT e.FPeriod, e.FAssetID, ?, 0, '*', 100, 0 FROM FABalExpense e "
                                    "WHERE e.FAssetID = ? AND NOT EXISTS (SELECT 1 FROM FABalDevalue d "
                                    "WHERE d.FPeriod = e.FPeriod AND d.FAssetID = e.FAssetID)"),
                     {counter, id});
        !r)
        return r;
    // The same for change documents, where period, type and type number together identify the
    // document. Two documents of one card in the same period therefore get a row each.
    if (auto r = run(db,
                     QStringLiteral("INSERT INTO FAVchDevalue (FPeriod, FType, FTypeNum, FAssetID, FDevAcctID, "
                                    "FDevClsID, FDevObjID, FRate) "
                                    "SELECT DISTINCT e.FPeriod, e.FType, e.FTypeNum, e.FAssetID, ?, 0, '*', 100 "
                                    "FROM FAVchExpense e WHERE e.FAssetID = ? AND NOT EXISTS (SELECT 1 FROM "
                                    "FAVchDevalue d WHERE d.FPeriod = e.FPeriod AND d.FType = e.FType AND "
                                    "d.FTypeNum = e.FTypeNum AND d.FAssetID = e.FAssetID)"),
                     {counter, id});
        !r)
        return r;
    // Worked out once from the card and used for both balance tables; rows that already have a
    // formula type keep it.
    const Value type = formularyTypeFor(db, card);
    for (const char* table : {"FABal", "FAEndBal"})
        if (auto r = run(db,
                         QStringLiteral("UPDATE %1 SET FFormularyType = ? WHERE FAssetID = ? AND FFormularyType IS NULL")
                             .arg(QLatin1String(table)),
                         {type, id});
            !r)
            return r;
    return {};
}

// Reads the whole list before anything is changed, because upgradeCard fills the very column this
// condition selects on. The order by card number keeps the run repeatable.
Result<std::vector<Card>> cardsToUpgrade(Db& db) {
    auto q = db.prepare(QStringLiteral("SELECT * FROM FACard WHERE ") + QLatin1String(kLacksImpairmentAccount) +
                        QStringLiteral(" ORDER BY FAssetID"));
    if (!q)
        return q.error();
    std::vector<Card> cards;
    if (auto r = q->forEach([&] {
            cards.push_back({q->value(QStringLiteral("FAssetID")).toText(), q->value(QStringLiteral("FServiceDate")),
                             q->value(QStringLiteral("FFormularyType"))});
        });
        !r)
        return r.error();
    return cards;
}

}  // namespace

// Unlocks the controls in steps: nothing while no card lacks the account, then the counter box
// once the impairment account is acceptable, then the upgrade option once the counter account
// passes too. Each early return leaves the later flags false.
ImpairmentPanel CheckImpairmentAccounts(Db& db, const QString& impairmentAccount, const QString& counterAccount) {
    ImpairmentPanel panel;
    if (!anyCardLacksImpairmentAccount(db))
        return panel;
    const QString impairment = impairmentAccount.trimmed();
    const int firstLevelLength = int(db::GetPrefOfDatabase(db, 13).toInt());
    // The impairment account must be a detail account exactly as long as the first level. With a
    // length of 4, a code of 4 bytes can pass and one of 6 cannot.
    if (impairment.isEmpty() || ByteLen(impairment) != firstLevelLength || !db::IsDetailAccount(db, impairment))
        return panel;
    panel.counterShown = true;
    const QString counter = counterAccount.trimmed();
    if (counter.isEmpty())
        return panel;
    const QString deprAccount = db::GetPrefOfDatabase(db, 23).toText();
    const QString assetAccount = db::GetPrefOfDatabase(db, 22).toText();
    // The counter account must be a plain detail account, differ from the impairment account
    // regardless of letter case, and lie outside the accounts named by the two preferences read
    // above.
    panel.autoUpgradeShown = isPlainAccount(db, counter) && db::IsDetailAccount(db, counter) &&
                             counter.compare(impairment, Qt::CaseInsensitive) != 0 &&
                             !db::IsUnderAccount(counter, deprAccount) && !db::IsUnderAccount(counter, assetAccount);
    // The lookups may leave an error behind; here it only means that the option stays hidden.
    ClearCurrentError();
    return panel;
}

// Trims the two codes but does not judge them, so they should already have passed
// CheckImpairmentAccounts.
Result<int> UpgradeCardsForImpairment(Db& db, const QString& impairmentAccount, const QString& counterAccount) {
    const QString impairment = impairmentAccount.trimmed();
    const QString counter = counterAccount.trimmed();
    // Opened before the cards are read, so the list and the changes belong to the same
    // transaction. Returning without commit gives up everything done so far.
    WriteTransaction tx(db);
    if (!tx.active())
        return tx.beginError();
    auto cards = cardsToUpgrade(db);
    if (!cards)
        return cards.error();
    common::BeginProgress(u8(kCardUpgradeProgressText), 0, int(cards->size()));
    int done = 0;
    for (const Card& card : *cards) {
        if (auto r = upgradeCard(db, card, impairment, counter); !r) {
            // The progress display has to be ended on this road too, not just after the commit.
            common::EndProgress();
            return r.error();
        }
        common::SetProgress(++done);
    }
    auto committed = tx.commit();
    common::EndProgress();
    if (!committed)
        return committed.error();
    return done;
}

void RunCardUpgrade(Db& db, const QString& impairmentAccount, const QString& counterAccount) {
    const QString question = u8("您选择了自动升级固定资产卡片的选项，") + u8("升级时系统将所有没有减值") +
                             u8("准备对方科目的固定资产卡片自动添加上减值准备科目代码为：") + impairmentAccount +
                             u8(",减值准备对方科目为:") + counterAccount + u8(",是否继续？");
    if (!common::AskYesNo(question, 0))
        return;
    // GLPref FDevalueAc (index 73), read by name: the reader of other
    // databases' parameters does not know that index.
    auto prefAccount = db.scalar(QStringLiteral("SELECT FDevalueAc FROM GLPref"));
    if (!prefAccount) {
        ClearCurrentError();
        return;
    }
    // Stops without a message when the account typed differs from the saved one; spaces at either
    // end do not matter.
    if (impairmentAccount.trimmed() != prefAccount->toText().trimmed())
        return;
    common::BeginWait();
    const auto upgraded = UpgradeCardsForImpairment(db, impairmentAccount, counterAccount);
    // The wait cursor ends before either message box appears.
    common::EndWait();
    if (upgraded) {
        common::ShowInfo(u8(kCardUpgradeDoneText));
    } else {
        common::ReportError(u8(kCardUpgradeFailedText));
        ClearCurrentError();
    }
}

}  // namespace qb::app
