#pragma once
// The fixed-asset page of the initial-data window: the opening asset cards
// by category with their twelve figures, and the opening balances of the
// fixed-asset accounts made from them.  Every refresh rewrites those
// balances from the cards (under the key lock, in one transaction), so they
// always say what the cards say.

#include "platform/money.h"
#include "platform/sql/db.h"

#include <QString>
#include <QStringList>
#include <array>
#include <vector>

namespace qb::opening {

// Figures in the order of the page's number columns: cost, depreciation and
// impairment, each year opening, debit, credit, opening.  Depreciation and
// impairment are shown positive (their credit is an increase).
enum AssetFigure {
    kOrgYear, kOrgDebit, kOrgCredit, kOrgOpen,
    kDeprYear, kDeprDebit, kDeprCredit, kDeprOpen,
    kDevYear, kDevDebit, kDevCredit, kDevOpen,
    kAssetFigures
};
using AssetFigures = std::array<Money, kAssetFigures>;

struct InitAssetCard {
    QString id, name;
    int group = 0;
    bool newThisYear = false;  // entered service within the current fiscal year
    AssetFigures figures{};
};

struct InitAssetCategory {
    int group = 0;
    QString name;  // FAGroup.FGroupName
    int count = 0;
    AssetFigures figures{};
};

struct InitAssetPage {
    int period = 1;
    std::vector<InitAssetCategory> categories;  // by FGroupID
    std::vector<InitAssetCard> cards;           // by FGroupID, then FAssetID
    AssetFigures total{};                       // the grand-total row
    bool refused = false;                       // the key lock was refused: balances not rewritten
    // The accounts the cards name; the next refresh takes them as `former`.
    QStringList cardAccounts;

    // Body rows: per category its cards and a subtotal row, then the total row.
    int bodyRows() const { return categories.empty() ? 0 : int(cards.size() + categories.size()) + 1; }
};

// Reads the cards of the current period and rewrites the fixed-asset
// accounts' opening balances from them.  `depreciationOn` is the session's
// depreciation switch: without it the first-level depreciation account keeps
// what the cards' own accounts put there.  `former` are the card accounts of
// the refresh before (InitAssetPage::cardAccounts): one that no card names
// any more is cleared too.
Result<InitAssetPage> RefreshFAData(Db& db, bool depreciationOn, const QStringList& former = {});

// Deletes an opening card (FACard, FAInitBal and its current-period FABal
// row) in one transaction.
Result<void> DeleteInitAssetCard(Db& db, const QString& assetId);

}  // namespace qb::opening
