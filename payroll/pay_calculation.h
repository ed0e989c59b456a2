#pragma once
// The batch calculation of a period: for every employee paid in it, the
// employee's attributes and stored values go into the engine, the method
// runs and every numeric item's value is written back, rounded to cents.
//
// Variables in this order: the numeric items (deleted ones too, by list
// position), the text items, the eleven employee variables.  Employees of
// category 0, without their GLObj row or deleted, gone before the period's
// first day or hired after its last day are passed over.  One transaction per employee: a
// failing run or write rolls that employee back and stops the batch;
// employees before it keep their new values.

#include "payroll/pay_engine.h"
#include "platform/result.h"

#include <QString>
#include <functional>

namespace qb {
class Db;
}

namespace qb::payroll {

struct PayCalcOutcome {
    int calculated = 0;        // employees written
    bool stopped = false;      // the batch stopped at `employee`
    QString employee;          // the employee at which it stopped
    QString message;           // the engine's message, or the write's error
};

struct PayCalcFeedback {
    // Called once per GLEmp row (skipped ones too), with the number done.
    std::function<void(int done, int total)> progress;
};

// A database failure before the first employee gives an error; a failure at
// an employee gives the outcome with `stopped`.
Result<PayCalcOutcome> CalculatePayroll(Db& db, PayEngine& engine, int period, const PayCalcFeedback& feedback = {});

// CalculatePayroll as the windows start it: hourglass and progress
// "工资计算：", the engine's message shown when it fails, a failed write
// reported.  False when the batch stopped.
bool RunPayCalculation(Db& db, PayEngine& engine, int period);

// Declares the item variables of a batch run (numeric items first, then the
// text items, then the employee variables) and hands the method over.  The
// item ids of the numeric items in declaration order.
Result<std::vector<int>> PreparePayEngine(Db& db, PayEngine& engine, std::vector<int>* textItemIds = nullptr);

}  // namespace qb::payroll
