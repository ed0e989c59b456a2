#pragma once
// One run of the main upgrade sequence, and the table of its steps.
//
// A step is one or more actions under one error mode.  An action that fails
// under *ignored* errors is skipped and the next one runs; under *reported*
// errors the user is told, and the run stops unless UpgradeAIS is 1, in which
// case it goes on with the next action.  Once a run has stopped, every later
// action is skipped.
//
// A failure that says nothing about the file's data (another workstation's
// lock, a full disk, an I/O error) is reported under either mode: ignoring it
// would let the stamp be written over a change that never happened, and
// nothing would ever make it again.  Stopped, the run leaves the old stamp,
// and the next opening completes the sequence in its order.
//
// The sequence is a table of numbered steps.  A module that owns tables of a
// step adds its action to that step's number (AddUpgradeStepAction), so the
// actions run at their place in the sequence whatever module defines them.

#include "platform/result.h"
#include "common/product.h"

#include <QString>
#include <QStringList>
#include <cstdint>
#include <functional>
#include <memory>
#include <vector>

namespace qb {
class Db;
class WriteTransaction;
}

namespace qb::db {

enum class StepErrors { Ignored, Reported };

inline constexpr char kUpgradeErrorText[] =
    "在账套自动升级过程中发生错误:其他用户程序正在操作当前账套的某些数据，锁定了数据表,"
    "请关闭" QB_PRODUCT_NAME "其它用户程序,稍后重试打开账套。如仍然发生错误，请记录下出错信息，"
    "并与" QB_PRODUCT_NAME "的技术支持机构联系。";

class UpgradeRun {
public:
    UpgradeRun(Db& db, bool continueOnError);
    ~UpgradeRun();
    UpgradeRun(const UpgradeRun&) = delete;
    UpgradeRun& operator=(const UpgradeRun&) = delete;

    // Consecutive actions share one write transaction, the batch, so that a
    // run makes a handful of commits instead of one per statement (each
    // commit waits for the disk).  The batch is committed before a message
    // is shown, when the run ends, and before an action that cannot run
    // inside a transaction (a table rebuild that switches foreign keys off,
    // an ATTACH, a sub-step that reports its own errors): such an action
    // calls leaveBatch() first.  A run stopped by a kill loses only the
    // uncommitted batch, which the next run makes again, since every step
    // tests before it acts.
    void enterBatch();
    // Commits the batch; a failed commit is a reported failure.  True when
    // no batch is open afterwards with its work kept.
    bool leaveBatch();
    bool inBatch() const { return m_batch != nullptr; }

    Db& db() { return m_db; }
    bool continueOnError() const { return m_continue; }

    void setErrors(StepErrors errors) { m_errors = errors; }
    StepErrors errors() const { return m_errors; }
    // The step text of the work under way; shown by the upgrade notice.
    void setStep(const QString& text);
    const QString& step() const { return m_step; }

    // Runs one action under the current error mode.  True when it succeeded;
    // false when it failed or the run has stopped.
    template <typename F>
    bool act(F&& action) {
        if (m_stopped)
            return false;
        auto result = action();
        if (result)
            return true;
        failed(result.error());
        return false;
    }
    // Runs an action whose failure ends the run whatever the error mode
    // (sub-steps that report their own errors).
    void require(bool ok) {
        if (!ok)
            m_stopped = true;
    }

    bool stopped() const { return m_stopped; }
    int reportedErrors() const { return m_reported; }

    // The error message of a reported failure, from the step text and the
    // error; unset, the main sequence's fixed text is shown.
    std::function<QString(const QString& step, const Error& error)> messageFor;

    // The writer stamp read again inside the sequence (0 when missing).
    std::int64_t stampW = 0;
    // Periods per year, read by the settings step for the per-period flags.
    int periodsPerYear = 12;

private:
    void failed(const Error& error);

    Db& m_db;
    std::unique_ptr<WriteTransaction> m_batch;
    bool m_continue = false;
    bool m_stopped = false;
    int m_reported = 0;
    StepErrors m_errors = StepErrors::Ignored;
    QString m_step;
};

// True for failures of the moment rather than of the data: a lock, a full
// disk, an I/O or memory failure, a file that cannot be written now.
bool IsPassingFailure(const Error& error);

using UpgradeAction = std::function<void(UpgradeRun&)>;

// Runs the actions of one step in order, each inside the batch, until the
// run stops; a step run to its end moves the upgrade's progress on.  False
// when the run stopped.
bool RunUpgradeActions(UpgradeRun& run, const std::vector<UpgradeAction>& actions);
// The end of a sequence: the batch committed, the wait cursor and the status
// line cleared.  True when the run did not stop.
bool EndUpgradeRun(UpgradeRun& run);

struct UpgradeStep {
    int number = 0;
    QStringList names;     // the step texts, empty for a step without one
    StepErrors errors = StepErrors::Ignored;
    std::vector<UpgradeAction> actions;  // none yet: a place kept for a module
};

// The main sequence in order.
const std::vector<UpgradeStep>& MainUpgradeSteps();
// Appends an action to the step of that number (after those already there).
void AddUpgradeStepAction(int number, UpgradeAction action);

}  // namespace qb::db
