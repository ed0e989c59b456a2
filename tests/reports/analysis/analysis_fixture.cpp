/*
 * Saves, posts and closes vouchers through the program's own calls, and keeps the windows that
 * commands launch. voucher takes its numbers from m_number and its dates from 2024, and close
 * posts first when a voucher is still unposted. The launcher that keepOpenedWindows installs
 * captures the fixture, so closeOpenedWindows must run while the fixture is alive.
 */
#include "tests/reports/analysis/analysis_fixture.h"

#include "period/period_close.h"
#include "period/posting_run.h"

#include <gtest/gtest.h>

namespace qb::test {

void AnalysisFixture::voucher(int period, std::vector<E> entries) {
    voucher::VoucherHeader h = header(QStringLiteral("记"), ++m_number);
    h.FPeriod = period;
    h.FDate = QDate(2024, period, 15);
    std::vector<voucher::VoucherEntry> es;
    for (const E& x : entries)
        es.push_back(entry(x.acct, *Money::fromDouble(x.debit), *Money::fromDouble(x.credit)));
    setPref("fModifyVchNum", true);
    ASSERT_EQ(save(voucher::VoucherMode::New, h, es), 0) << ui.prompts().join("|").toStdString();
    ui.clearRecords();
}

void AnalysisFixture::keepOpenedWindows() {
    m_previousLauncher = common::InstallWindowLauncher([this](const common::LaunchPlan& plan) {
        QWidget* w = plan.create();
        opened.emplace_back(w);
        w->resize(900, 600);
        w->show();
        return common::LaunchOutcome::Opened;
    });
}

void AnalysisFixture::closeOpenedWindows() {
    // A window destroyed elsewhere has turned its QPointer null, and deleting null does nothing,
    // so tests may delete a listed window themselves.
    for (auto& w : opened)
        delete w.data();
    opened.clear();
    common::InstallWindowLauncher(m_previousLauncher);
}

void AnalysisFixture::post() {
    period::PostingRequest request;
    request.gapRule = period::GapRule::Allow;
    const auto r = period::RunPosting(*db, request);
    ASSERT_EQ(r.outcome, period::PostingOutcome::Posted) << ui.prompts().join("|").toStdString();
    ui.clearRecords();
}

void AnalysisFixture::close() {
    if (period::HasUnpostedVouchers(*db))
        post();
    // The answer is given beforehand because ClosePeriod asks while it runs.
    ui.answer(common::MsgResult::Yes);  // the period-end tasks
    ASSERT_EQ(period::ClosePeriod(*db), period::RunOutcome::Done) << ui.prompts().join("|").toStdString();
    ui.clearRecords();
}

reports::analysis::AccountChart AnalysisFixture::chart() {
    return reports::analysis::AccountChart::load(*db);
}

}  // namespace qb::test
