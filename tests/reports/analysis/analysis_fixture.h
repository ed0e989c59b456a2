#pragma once
// An account set made by CreateAccountSet with the first company type's
// preset chart (the voucher store's fixture: Manager logged on, the set
// open), with helpers that save and post vouchers the way the program does.
#include "common/commands/launch_plan.h"
#include "reports/analysis/analysis_model.h"
#include "tests/voucher/store_fixture.h"

#include <QPointer>
#include <QWidget>
#include <vector>

namespace qb::test {

class AnalysisFixture : public VoucherStoreFixture {
protected:
    struct E {
        QString acct;
        double debit = 0, credit = 0;
    };
    // Saves a voucher of 2024's period, dated the 15th.
    void voucher(int period, std::vector<E> entries);
    // Posts the current period's vouchers.
    void post();
    // Posts and closes the current period.
    void close();
    reports::analysis::AccountChart chart();
    // From now on the windows the commands open are shown (900 x 600) and
    // listed in `opened`; closeOpenedWindows deletes them and brings the
    // window runner before back.
    void keepOpenedWindows();
    void closeOpenedWindows();
    int m_number = 0;
    std::vector<QPointer<QWidget>> opened;

private:
    common::WindowLauncher m_previousLauncher;
};

}  // namespace qb::test
