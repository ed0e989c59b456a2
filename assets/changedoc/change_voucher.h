#pragma once
// The voucher of a fixed-asset change document.  While the document window
// is open the voucher lives in a header and its entries (the shared pair of
// voucher/voucher_handover.h); the lines that come from the assets are
// rebuilt whenever the voucher is needed: the asset and accumulated
// depreciation lines of additions and reductions (module "FA"), the
// adjustment of accumulated depreciation of other changes ("DA"), and
// untagged counter and expense lines.  The untagged lines a build made are
// remembered, so that a later rebuild replaces them (unless the user changed
// them) instead of adding them a second time.  Every other line is the
// user's and stays.

#include "assets/changedoc/change_record.h"
#include "voucher/store/voucher_record.h"

#include <vector>

namespace qb::assets {

class AssetVoucherBuilder {
public:
    AssetVoucherBuilder(Db& db, const ChangeContext& ctx, voucher::VoucherHeader& header,
                        std::vector<voucher::VoucherEntry>& entries);

    // The document the lines are built for.
    void setDocument(const ChangeBatch* batch, int mode, int type);

    // One asset of an addition or reduction; in change-only mode its change
    // of the original value.  False when a check stopped it (after its
    // message, where it has one).
    bool addition(int index, bool changeOnly, bool balanced);
    bool reduction(int index, bool changeOnly, bool balanced);
    // Every asset of an other change.
    void otherChange(bool balanced);
    // Rebuilds the lines of the document in place (not in view or check
    // mode): generated amounts zeroed and booked again, the untagged lines
    // of the last build replaced, lines without amounts dropped.
    void rebuild();
    // Removes the untagged lines of the last build that the user left as
    // they were made.
    void dropGenerated();
    // A stored document opened to be changed: the untagged lines of its
    // voucher that a build of the document as stored makes (its counter
    // and expense lines, as long as the user left them as made) become the
    // lines of the last build, so that the next rebuild replaces them
    // instead of booking their like beside them.  Nothing is shown and
    // nothing is written meanwhile.
    void adoptStoredLines(const ChangeBatch& stored, int type);
    // True when a builder stopped at a check during the last rebuild.
    bool stopped() const { return m_stopped; }

    // The latest change date of the batch: the voucher's date.
    QDate latestChangeDate() const;

    // The untagged lines the builds made, as made.
    struct GeneratedLine {
        QString account, cy, item;
        int cls = 0;
        Money debit, credit;
    };
    std::vector<GeneratedLine>& generated() { return m_generated; }

private:
    struct Method {
        bool found = false;
        bool groupSet = false;  // FVchGroup is not Null
        QString account, group, summary;
    };
    Method method(int id) const;
    void headerRule(const QDate& date, const Method& m, bool otherChange);
    void orderLines(bool otherChange);
    void summary(const Method& m);
    void remember(int position, bool merged);
    // The lines of every asset of the document, booked into the voucher.
    void bookDocument(bool balanced);
    // The untagged lines that spread `amount` over the asset's expense
    // accounts (or its impairment contra accounts) of the current period, a
    // positive share on the debit side, each with `text`.  False when an
    // account's currency was refused; no balance row: no lines.
    bool splitLines(const QString& asset, bool expense, Money amount, const QString& text);
    // The "DA" line that books `amount` on the account: credit when
    // positive, debit its size when negative; merged into a matching line
    // with `merge`.  False when the account's currency was refused.
    bool adjustmentLine(const QString& account, Money amount, const QString& text, bool merge);
    bool impairmentLines(const AssetChangeRecord& r, const Method& m, Money amount, bool balanced);
    bool counterLine(const AssetChangeRecord& r, const Method& m, Money n, bool credit, bool balanced,
                     int assetIndex, bool reductionRules, Money d, Money i);

    Db& m_db;
    const ChangeContext& m_ctx;
    voucher::VoucherHeader& m_header;
    std::vector<voucher::VoucherEntry>& m_entries;
    const ChangeBatch* m_batch = nullptr;
    int m_mode = ChangeMode::New;
    int m_type = 0;
    bool m_stopped = false;
    bool m_trial = false;  // a build that only tells its lines: no numbering
    std::vector<GeneratedLine> m_generated;
};

// The user's lines (neither "FA" nor "DA"), in order.
std::vector<voucher::VoucherEntry> KeepManualVoucherLines(const std::vector<voucher::VoucherEntry>& entries);

// The current user may use every account of the lines (account rights);
// blank accounts are skipped in the plain window and fail in the Drift one.
bool HasValidateAcctRight(const std::vector<voucher::VoucherEntry>& entries, bool drift);

// The voucher can be saved as it stands: no lines, or more than one line
// that balance, keep the rules of the voucher group, and a group and number
// that are this document's own or free.  "凭证字号已经被使用" when taken.
bool CheckVoucherNumberFree(Db& db, const voucher::VoucherHeader& header,
                            const std::vector<voucher::VoucherEntry>& entries, const FAChangeKey& key);

}  // namespace qb::assets
