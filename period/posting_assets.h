#pragma once
// The fixed-asset side of a posting run: the period's unposted change
// records (additions, changes, reductions) move their amounts into each
// asset's current state (the period-0 row of FABal) and into its row of the
// period; a change also replaces the asset's department, expense-account and
// impairment splits and adds its currency components.  When the run posts a
// depreciation voucher, the period's depreciation and impairment accumulate
// into the period-0 rows and assets impaired in the period get a new
// depreciation base.
//
// Like the rest of the run, the work is split: check() reads and asks (the
// depreciation question), write() runs inside the run's transaction and
// asks nothing.

#include "platform/result.h"

#include <QString>
#include <functional>
#include <vector>

namespace qb {
class Db;
}

namespace qb::period {

class AssetPosting {
public:
    AssetPosting(Db& db, int period) : m_db(db), m_period(period) {}

    // Reads the period's unposted change records (in type order: additions,
    // changes, reductions).  The records are never filtered.
    Result<int> load();
    int count() const { return int(m_records.size()); }
    // Change documents: records of one type and document number count once.
    int changeDocuments() const;

    enum class CheckOutcome { Ok, Refused, Declined };
    // Every record's asset has a card, a current state and a row of the
    // period (else `refusal` holds the message); a change that re-bases an
    // asset before the period's depreciation was made asks whether to go on
    // (once per run): "No" declines the run.
    Result<CheckOutcome> check(bool depreciationVoucherPosted, QString& refusal);

    // The effects, in the run's transaction.  `tick` is called once per
    // record and returns false to stop (the run then rolls back).
    Result<bool> write(bool depreciationVoucherPosted, const QString& poster, const std::function<bool()>& tick);

    struct Record {
        int type = 0;     // 0 addition, 2 change, 10 reduction
        int typeNum = 0;  // document number within its type
        QString asset;
        QString group;
        int number = 0;
    };

private:
    Result<void> accumulateDepreciation();
    Result<void> postRecord(const Record& r, bool depreciationVoucherPosted, const QString& poster);
    Result<void> rebaseImpaired();

    Db& m_db;
    int m_period = 0;
    std::vector<Record> m_records;
    bool m_depreciateBeforeChange = false;  // "Yes" to the depreciation question
};

}  // namespace qb::period
