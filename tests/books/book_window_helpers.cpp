/*
 * Lets tests open book windows, answer dialogs and print without a user, then check what happened.
 * The launchers replace the installed window runner and collect the windows opened; two of them
 * write log states that LogStates reads back, while KeepingLauncher writes none and checks no
 * right. KeepingLauncher and LoggingLauncher put the earlier runner back when destroyed, so nested
 * ones must end in reverse order.
 */
#include "tests/books/book_window_helpers.h"

#include "admin/rights.h"
#include "db/current_db.h"
#include "db/oplog.h"
#include "platform/ledger_grid/ledger_grid.h"
#include "platform/ledger_grid/ledger_page_source.h"
#include "platform/sql/db.h"

#include <QApplication>
#include <QPushButton>
#include <QTimer>
#include <gtest/gtest.h>

namespace qb::test {

std::vector<int> LogStates(Db& db, const char* id) {
    std::vector<int> out;
    auto q = db.prepare("SELECT FStatement FROM GLLog WHERE FFunctionID = ? ORDER BY FLogID");
    // A failed prepare gives the same empty list as an id with no entries.
    if (!q)
        return out;
    q->bind(1, QString::fromLatin1(id));
    // A failed step ends the loop as the last row does, keeping the states read so far.
    while (q->next().valueOr(false))
        out.push_back(int(q->getInt(0)));
    return out;
}

void PressInNextModal(const char* button, std::function<void(QWidget*)> prepare) {
    // Call this before the code that opens the dialog: the zero timer fires once an event loop
    // runs, which is then the dialog's own, while the opening call is still blocked.
    QTimer::singleShot(0, [button, prepare = std::move(prepare)] {
        QWidget* w = QApplication::activeModalWidget();
        ASSERT_TRUE(w);
        if (prepare)
            prepare(w);
        auto* b = w->findChild<QPushButton*>(QString::fromLatin1(button));
        ASSERT_TRUE(b);
        b->click();
    });
}

KeepingLauncher::KeepingLauncher() {
    m_previous = common::InstallWindowLauncher([this](const common::LaunchPlan& plan) {
        QWidget* window = plan.create();
        EXPECT_TRUE(plan.filter(window));
        opened.emplace_back(window);
        return common::LaunchOutcome::Opened;
    });
}

KeepingLauncher::~KeepingLauncher() {
    common::InstallWindowLauncher(m_previous);
}

namespace {

bool Allowed(const common::LaunchPlan& plan) {
    // A zero mask means the plan names no right, so it is allowed without asking.
    return !plan.accessMask || admin::HasAccess(plan.objectType, plan.object, plan.accessMask, true);
}

// The frame's run of an allowed plan: log 1, the window (log 4 when none is
// made), its filter (cancelled: log 2 and the window deleted), log 3; `keep`
// takes the window opened.
common::LaunchOutcome RunAsTheFrame(const common::LaunchPlan& plan, const std::function<void(QWidget*)>& keep) {
    db::WriteLog(db::CurrentDb(), plan.functionId, 1);
    QWidget* w = plan.create();
    if (!w) {
        db::WriteLog(db::CurrentDb(), plan.functionId, 4);
        return common::LaunchOutcome::Failed;
    }
    if (!plan.filter(w)) {
        delete w;
        db::WriteLog(db::CurrentDb(), plan.functionId, 2);
        return common::LaunchOutcome::Cancelled;
    }
    keep(w);
    db::WriteLog(db::CurrentDb(), plan.functionId, 3);
    return common::LaunchOutcome::Opened;
}

}  // namespace

LoggingLauncher::LoggingLauncher() {
    m_previous = common::InstallWindowLauncher([this](const common::LaunchPlan& plan) {
        if (!Allowed(plan))
            return common::LaunchOutcome::Refused;
        return RunAsTheFrame(plan, [this](QWidget* w) { opened.push_back(w); });
    });
}

common::WindowLauncher OwningLauncher(std::vector<std::unique_ptr<QWidget>>& opened, bool bringToFront) {
    // The vector is captured by reference and must outlive the returned launcher.
    return [&opened, bringToFront](const common::LaunchPlan& plan) {
        if (!Allowed(plan))
            return common::LaunchOutcome::Refused;
        // Raising an open window returns before any logging. Plans with an empty name skip the
        // search, so they open a new window each time.
        if (bringToFront && !plan.windowName.isEmpty())
            for (const auto& w : opened)
                if (w->objectName() == plan.windowName) {
                    w->raise();
                    return common::LaunchOutcome::BroughtToFront;
                }
        return RunAsTheFrame(plan, [&opened](QWidget* w) { opened.emplace_back(w); });
    };
}

LoggingLauncher::~LoggingLauncher() {
    common::InstallWindowLauncher(m_previous);
}

bool RecordingPrintHost::print(LedgerGrid& grid, int action) {
    // Both lists grow together, so titles[i] belongs to actions[i].
    actions.emplace_back(&grid, action);
    titles.push_back(grid.textLineText(1));
    return true;
}

void RecordingPrintHost::preview(LedgerGrid& grid) {
    actions.emplace_back(&grid, PrintAction::Preview);
    titles.push_back(grid.textLineText(1));
}

void RecordingPrintHost::previewPages(LedgerPageSource& source, QWidget*) {
    // Cleared first so that sheets holds one preview, not a running total.
    sheets.clear();
    for (int i = 0; i < source.pageCount(); ++i)
        sheets.push_back(source.page(i).allTexts());
}

}  // namespace qb::test
