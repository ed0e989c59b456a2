#pragma once
// Saving a change document, in one transaction under the key lock: the old
// document of a modified one goes first (it keeps its number), then the
// voucher, then per asset its card (an addition creates it with its balance
// rows of the document's period and of period 0; a modified addition
// rewrites the card and rows it created), its document rows and split
// rows, and its accessories.  Every refusal and every failure rolls
// everything back and is reported; the caller's batch stays as it was.
// Beside it: the numbering of documents, the checker's mark and the
// factor-basis button of an other change.

#include "assets/changedoc/change_record.h"
#include "voucher/store/voucher_record.h"

namespace qb::assets {

struct ChangeSave {
    const ChangeBatch& batch;
    int mode = ChangeMode::New;
    int type = 0;
    FAChangeKey key;  // the stored document (modify)
    voucher::VoucherHeader& header;
    std::vector<voucher::VoucherEntry>& entries;
    QString adjustAc;  // remembered as the set's prior-year adjustment account
    int number = 0;    // out: the document's number
    bool voucherSaved = false;  // out
};

// True when saved.
bool SaveAssetDocument(Db& db, const ChangeContext& ctx, ChangeSave& save);

// What to tell the user after an addition is saved whose assets were in
// use before their entry, when the period's depreciation voucher was made
// before them: the run left them out and runs again only once that
// voucher is deleted.  "" when there is nothing to tell.
QString MissedDepreciationNotice(Db& db, const ChangeBatch& batch, int type);

// The next free document number of the period and type (the highest + 1).
int NextAssetDocumentNumber(Db& db, int period, int type);

// 审核 (checking) or 销章 by `user` of the document's rows and its
// voucher's entries, under the voucher's check rules read again under the
// key lock: neither a posted document nor a posted or voided voucher, a
// document checked (or unchecked) meanwhile is left alone, and with
// GL_OnlyUnCheckMySelfVch only its checker unchecks it.  The number of
// voucher entries written; -1 when refused or failed (told or reported).
int SetDocumentChecker(Db& db, const FAChangeKey& key, const QString& user, bool checking);

// The "保存折旧要素" button: the asset's balance rows of period 0 and of the
// current period take depreciation basis 2, after the question.
void SaveFactorBasis(Db& db, int currentPeriod, const QString& code);

// The factor button is offered for an other change of an asset whose
// balance row of the current period depreciates by straight line or
// workload, with basis adjustment 1, when its basis is not 2 already.
bool FactorSaveOffered(Db& db, int currentPeriod, const QString& code, int type, int adjType);

}  // namespace qb::assets
