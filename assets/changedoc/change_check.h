#pragma once
// The checks of a change document: the asset shown (its pages, as the
// record stored from them holds them) and the codes of the whole batch.
// Each refusal shows its one message and names the page and the control
// the user is sent to; nothing is written.

#include "assets/changedoc/change_load.h"

namespace qb::assets {

struct ChangeCheck {
    bool ok = true;
    int page = 0;         // 1..6; 0: stay
    QString focus;        // object name of the control
    bool editor = false;  // press the control (a split button) after focusing it
    bool list = false;    // open the control's list
    int asset = -1;       // CheckBatchAssetCodes: the asset to show
};

// The asset shown.  Valid at once in view and check mode.  May ask the
// short-life question of an addition.
ChangeCheck ValidateAssetDocument(Db& db, const ChangeContext& ctx, const ChangeKind& kind, const FAChangeKey& key,
                                  const AssetChangeRecord& r);

// The batch: the entry dates of an addition in one period, codes that must
// (not) have a card, and codes repeated in the batch, which get a new
// suffix ("_0", or the next free number).  Trims and renames in place.
ChangeCheck CheckBatchAssetCodes(Db& db, const ChangeKind& kind, ChangeBatch& batch);

// The head or the numeric suffix of a copy code: "PC_12" gives "PC" and
// 12; a code without a numeric suffix (or one above 32767) gives itself
// and 0.  `part` "Asset" or "Num"; anything else gives "".
QString GetCopyAssetParam(const QString& code, const QString& part);

}  // namespace qb::assets
