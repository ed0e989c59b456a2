#pragma once
// Turning automatic transfer templates into vouchers of the current period.
//
// AutoTransferGenerator builds one voucher from one template: the balances
// or occurrences of its transfer-out accounts split by their ratios, or its
// formulas, the transfer-in entries taking the total, the voucher balanced;
// then (after the user's Yes, or at once when the run saves without asking)
// saved through the voucher store, which takes the key lock and reserves
// the serial number, and posted at once when the set asks for it.
//
// RunAutoTransferGeneration is one run over the list's marked templates,
// with its questions, progress, operation log and closing messages.

#include <QString>
#include <cstdint>
#include <memory>
#include <vector>

namespace qb {
class Db;
}

namespace qb::period {

inline constexpr char kAutoTransferLogId[] = "F005002";

struct AutoTransferRunState {
    bool voucherBuilt = false;       // some template reached the save step
    bool saveWithoutAsking = false;
    bool asked = false;              // the save-without-asking question was put
};

class AutoTransferGenerator {
public:
    explicit AutoTransferGenerator(Db& db);
    ~AutoTransferGenerator();
    AutoTransferGenerator(const AutoTransferGenerator&) = delete;
    AutoTransferGenerator& operator=(const AutoTransferGenerator&) = delete;

    // The saved voucher's number; -1 when none was saved (nothing to
    // transfer, declined, refused by the store, or an error line appended to
    // errorText); -2 when the run is to stop (Cancel, or the store's answer
    // was neither saved nor refused).
    int generate(std::int32_t recurId, const QString& group, QString& errorText, AutoTransferRunState& state);

private:
    struct Impl;
    std::unique_ptr<Impl> d;
};

// One row of the template list as the run sees it.
struct AutoTransferListRow {
    std::int32_t id = 0;
    QString periods;
    bool marked = false;
};

// The number of vouchers saved.  followPeriods: only templates due in the
// current period are generated.
int RunAutoTransferGeneration(Db& db, const std::vector<AutoTransferListRow>& rows, bool followPeriods);

}  // namespace qb::period
