#pragma once
// A fixed-asset change document in memory: one record per asset (an
// addition, a reduction or an other change of the asset), the batch of
// records the document window holds, the contract by which the change
// journal opens the window, and what the window reads of the set once.
//
// The splits (departments, expense accounts, impairment contra accounts,
// currencies) are kept twice: the single value and the rows of the split
// editor.  The "多个" switch says which counts; switching back and forth
// keeps both, so the rows entered earlier come back.

#include "assets/asset_splits.h"
#include "assets/opening_card.h"
#include "platform/money.h"

#include <QDate>
#include <QString>
#include <optional>
#include <vector>

namespace qb {
class Db;
}

namespace qb::assets {

// Modes of the document window (voucher::FAChangeMode).
namespace ChangeMode {
constexpr int None = 0;
constexpr int New = 1;
constexpr int Modify = 2;
constexpr int View = 3;
constexpr int Check = 4;
}  // namespace ChangeMode

// The stored document a caller asks the window to open.  The window reads
// the key only and resets the whole record to (1, 0, 0, 0) when it closes.
struct FAChangeKey {
    int mode = ChangeMode::New;
    int FPeriod = 0;
    int type = 0;    // 0 addition, 10 reduction, 2 other change
    int number = 0;  // FAVch.FTypeNum
};
extern FAChangeKey FAChangeToOpen;

struct AssetChangeRecord {
    QString FAssetID, FAssetName, FAssetAcID, FDeprAcID, FDevalueAcID, FModel;
    int FGroupID = -1;  // 0: none chosen on the page
    int FStatus = 1;    // 1 in use .. 4 leased out

    bool FMoreDept = false;
    QString FDeptObjID;          // the one department
    std::vector<DeptShare> depts;  // several

    QString FUse, FLocation, FProduceFactory, FRemark;
    QDate FProduceDate;

    bool FMoreExpense = false;
    AccountShare expense{QString(), 0, QString(), 100};
    std::vector<AccountShare> expenses;
    bool FMoreDevalue = false;
    AccountShare contra{QString(), 0, QString(), 100};
    std::vector<AccountShare> contras;

    int FDeprMethod = 1;  // before the change for reductions and other changes
    double FLife = 0;
    QString FJobUnit;
    bool FDeprAll = true;

    bool FMoreCy = false;
    QString FCyID;       // the one currency
    QString FExchrate;   // its rate as typed ("1" for the base currency)
    Money FOrgValFor;    // the value in it
    std::vector<CurrencyShare> cys;

    Money FOrgVal, FAccumDepr, FAccumDevalue, FSalVage;
    bool FUseBeforeService = false;
    QDate FBeginUseDate;
    double FPeriodsBeforeService = 0;
    int FFormularyType = 1;

    // The change of an other change.
    int FDeprMethodAlter = -1;
    double FLifeAlter = 0;
    Money FOrgValAlter, FAccumDeprAlter, FAccumDevalueAlter, FSalVageAlter;
    int FAdjType = 1;
    bool FAdjAccumDepr = false;

    QDate FChangeDate;
    int FAlterID = -1;

    std::vector<Accessory> accessories;
};

// The method after the change differs from the one before and one of them
// is the workload method: the life change is then the new life itself.
bool WorkloadMethodSwitched(const AssetChangeRecord& r);
// The life after the change.
double LifeAfterChange(const AssetChangeRecord& r, double lifeBefore);
// The other change's category, status, splits and method after the change
// taken from `chosen` (the reader of the asset's balance sets them to the
// asset's present state).
void KeepChosenChange(AssetChangeRecord& r, const AssetChangeRecord& chosen);
// The amounts the document's voucher is built from differ.
bool AssetAmountsChanged(const AssetChangeRecord& a, const AssetChangeRecord& b, bool drift);

// The records of one document, the code under which each was loaded or
// first entered, and the records as a stored document gave them.
struct ChangeBatch {
    std::vector<AssetChangeRecord> records;
    std::vector<QString> originalIds;
    std::vector<std::optional<AssetChangeRecord>> loaded;
    int current = -1;

    int count() const { return int(records.size()); }
    bool empty() const { return records.empty(); }
    // Appends a new asset and makes it current: the defaults of a new
    // asset, the split and change-method fields of the previous asset
    // (the first asset gets shares of 100 and no split).
    AssetChangeRecord& add(const QDate& changeDate, const QString& baseCy);
    // Appends a stored asset and its loaded copy.
    void addLoaded(const AssetChangeRecord& r, const QString& originalId);
    // Removes the current asset (not the last remaining one); the later
    // assets keep their records, codes and loaded copies together.
    void removeCurrent();
    // The small-enterprise document of several assets: an asset whose
    // impairment provision account or contra accounts are blank takes them
    // from the current asset (with the contra shares, so that a copied split
    // still makes a hundred).
    void fillImpairmentFromCurrent();
    void clear();
};

// What the window reads of the account set once, when it opens.
struct ChangeContext {
    bool drift = false;            // the small-enterprise variant
    bool depreciationOn = true;    // CurrentSession.depreciationOn
    bool useDevalue = false;       // FA_UseDevalue
    bool keepDecimals = true;      // FVchNeedDecimal
    bool deprMade = false;         // fDeprMade
    bool groupVch = false;         // FGroupVch
    int currYear = 0, currPeriod = 0, periodsPerYear = 12, periodsInYear = 12;
    QString assetAc, deprAc, devalueAc, plAdjAc, baseCy, user;
};
ChangeContext ReadChangeContext(Db& db, bool drift, bool depreciationOn);

// Money rounded to whole units when the set keeps no decimals.
Money ShownAmount(const ChangeContext& ctx, Money m);

}  // namespace qb::assets
