#pragma once
// Reading a change document's assets from the set: the card, the balance of
// a period with its splits, and a stored document.  The readers nest (the
// document reader reads the balance first, which reads the card first) and
// each overwrites what the one before it read.  Beside them the figures the
// window derives from the balance rows: the adjustment of accumulated
// depreciation an other change brings about, and an asset's present state
// (category, status, splits, entry figures, currencies) that the pages of
// a reduction or other change show.

#include "assets/changedoc/change_record.h"

#include <optional>

namespace qb::assets {

// The mode and type the window works in.
struct ChangeKind {
    int mode = ChangeMode::New;
    int type = 0;  // 0 addition, 10 reduction, 2 other change
};

// The card of `code` into the record.  False, reading nothing, in a new
// addition (a new asset has no card) and when there is no card.
bool ReadAssetCard(Db& db, const ChangeContext& ctx, const ChangeKind& kind, const QString& code,
                   AssetChangeRecord& r);
// The card, then the balance row of `period` and its splits.  A reduction
// starts from the figures after this period's depreciation and after the
// other changes of the current period.  False when card or balance row is
// missing.
bool ReadAssetBalance(Db& db, const ChangeContext& ctx, const ChangeKind& kind, int period, const QString& code,
                      AssetChangeRecord& r);
// The balance of the document's period, then (modify, view, check) the
// asset's part of the stored document `key`.
void ReadStoredAssetChange(Db& db, const ChangeContext& ctx, const ChangeKind& kind, const FAChangeKey& key,
                           const QString& code, AssetChangeRecord& r);

// The change of accumulated depreciation of an other change: the entered
// figure when there is one; otherwise, when the factors change and
// `recompute` finds FAdjAccumDepr set (or is false), what the new factors
// would have depreciated so far less what was.  0 when nothing is read.
Money ComputeDeprAdjustment(Db& db, const ChangeContext& ctx, const AssetChangeRecord& r, bool recompute);

// The asset as the balance rows of a period and its card show it.
struct AssetCurrentState {
    bool hasBalance = false;
    int group = 0, status = 1;
    std::vector<DeptShare> depts;
    std::vector<AccountShare> expenses;
    std::vector<AccountShare> contras;
    bool hasCard = false;
    QDate serviceDate;
    Money orgValService, deprService, devalueService;
    std::vector<CurrencyShare> entryCys;    // FABalFor of period -1
    std::vector<CurrencyShare> currentCys;  // FABalFor of the period
};
AssetCurrentState ReadAssetCurrentState(Db& db, const ChangeContext& ctx, int period, const QString& code);

// The rows of a stored document, in asset order.
std::vector<QString> StoredDocumentAssets(Db& db, const FAChangeKey& key);

// The document number of an other change of the asset in the period; 0
// when it has none.
int OtherChangeOfPeriod(Db& db, int period, const QString& code);

}  // namespace qb::assets
