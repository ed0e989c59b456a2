/*
 * Decides whether the inputs of the contact filters are acceptable, and which account set a chosen
 * date calls for. The two checks query the open database with plain reads and return the text of
 * the first rule broken, so the order of the tests decides what the user reads. A date is first
 * turned into a fiscal year; opening that year's set then goes through the register of sets, which
 * yields the file path.
 */
#include "contacts/openitems/contact_filters.h"

#include "admin/account_set.h"
#include "admin/manager_db.h"
#include "common/messages.h"
#include "db/account_codes.h"
#include "db/calendar.h"
#include "db/current_db.h"
#include "db/glpref.h"
#include "platform/current_error.h"
#include "platform/sql/db.h"

#include <QFileInfo>

namespace qb::contacts {

namespace {

QString u(const char* s) {
    return QString::fromUtf8(s);
}

QString quoted(const QString& code) {
    return u("科目“") + code + u("”");
}

}  // namespace

QString CheckStatementAccount(Db& db, const QString& acctIn) {
    const QString acct = acctIn.trimmed();
    if (acct.isEmpty())
        return QString();
    // COALESCE turns a null FTrans into 0, so a missing value here can only mean that no such
    // account row exists.
    auto trans = db.scalar(QStringLiteral("SELECT COALESCE(FTrans, 0) FROM GLAcct WHERE FAcctID = ?"), {acct});
    if (!trans || trans->isMissing())
        return quoted(acct) + u("不存在！");
    if (db::IsDetailAccount(db, acct) && trans->toInt() == 0)
        return quoted(acct) + u("没有下设往来业务核算！");
    return QString();
}

std::optional<DueFilterRefusal> CheckDueFilter(Db& db, const QString& acctIn, std::int32_t classId,
                                               const QString& itemIn) {
    using F = DueFilterRefusal;
    const QString acct = acctIn.trimmed(), item = itemIn.trimmed();
    if (acct.isEmpty())
        return F{u("科目代码不能为空！"), F::Account};
    auto q = db.prepare(QStringLiteral("SELECT COALESCE(FTrans, 0), COALESCE(FClsID, 0), COALESCE(FCustomer, 0), "
                                       "COALESCE(FDepartment, 0), COALESCE(FEmployee, 0) FROM GLAcct WHERE FAcctID = ?"));
    if (!q)
        return F{quoted(acct) + u("不存在！"), F::Account};
    q->bind(1, acct);
    // A failed step counts as no row, so a read error also ends in the message that the account
    // does not exist.
    if (!q->next().valueOr(false))
        return F{quoted(acct) + u("不存在！"), F::Account};
    const bool trans = q->getInt(0) != 0;
    const bool hasClass = q->getInt(1) > 0 || q->getInt(2) != 0 || q->getInt(3) != 0 || q->getInt(4) != 0;
    q->reset();
    if (!db::IsDetailAccount(db, acct))
        return F{quoted(acct) + u("不是最明细科目！"), F::Account};
    if (!trans)
        return F{quoted(acct) + u("没有下设往来业务核算！"), F::Account};
    // An account without an item class needs no item: `classId` and `item` are then ignored,
    // whatever they hold.
    if (!hasClass)
        return std::nullopt;
    if (classId == 0)
        return F{u("请选择核算项目类别。"), F::Class};
    if (item.isEmpty())
        return F{u("核算项目代码不能为空！"), F::Item};
    auto found = db.scalar(QStringLiteral("SELECT 1 FROM GLObj WHERE FClsID = ? AND FObjID = ?"), {classId, item});
    if (!found || found->isMissing())
        return F{u("核算项目“") + item + u("”不存在！"), F::Item};
    return std::nullopt;
}

int SelectedYearOfDate(Db& db, const QDate& date) {
    const db::CalendarSettings s = db::ReadCalendarSettings(db);
    const int open = s.currentYear;
    const int period = db::PeriodOfDate(db, date);
    const bool free = s.mode == db::kCalendarFreePeriods;
    int periods = 0;
    if (free) {
        // The year's defined periods, read only: leaving the date box adds
        // no period row.
        auto n = db.scalar(QStringLiteral("SELECT COUNT(*) FROM GLPeriod WHERE FYear = ?"), {open});
        if (!n)
            ClearCurrentError();
        periods = n ? int(n->toInt()) : 0;
    } else {
        int year = open;
        periods = db::PeriodsInYear(db, year);
    }
    // Free periods have no upper bound here: a period at or after the current one stays in the
    // open year. Otherwise the period must lie in 1 to `periods`.
    if (free ? period >= s.currentPeriod : period >= 1 && period <= periods)
        return open;
    // Outside the open year: the fiscal year the date falls in, whole years
    // before or after the open one.  In a year that does not begin on
    // 1 January the calendar year of the date is not that year.
    auto relative = db::ReadPeriodOfDate(db, date);
    if (!relative || periods <= 0) {
        ClearCurrentError();
        return date.year();
    }
    const int p = *relative;
    // `p` counts from the open year's first period, which is 1. With 12 periods, 13 gives (13 - 1)
    // / 12 = 1 year later; 0 gives -(12 / 12) and -11 gives -(23 / 12), both one year earlier; -12
    // gives two. The two branches are needed because integer division truncates toward zero.
    return open + (p >= 1 ? (p - 1) / periods : -((periods - p) / periods));
}

bool OpenAccountSetOfYear(int year, const std::function<bool()>& otherWindowsOpen) {
    // An empty function is skipped, since calling it would throw.
    if (otherWindowsOpen && otherWindowsOpen()) {
        common::ShowInfo(u(kWindowsOpenForYearText));
        return false;
    }
    QString registerPath;
    if (!admin::GetManagerDbLocation(registerPath)) {
        common::ShowInfo(u("账套管理数据库设置错误，请与系统管理员联系。"));
        return false;
    }
    Db* current = db::CurrentDb();
    const Value aisNo = current ? db::GetPrefOfDatabase(*current, 63) : Value();
    QString path;
    {
        auto reg = Db::open(registerPath, Db::Options{Db::Mode::ReadOnly, false, 5000});
        if (reg) {
            auto p = (*reg)->scalar(QStringLiteral("SELECT FFullPath FROM SysAisMngr WHERE FAisNo = ? AND FAisYear = ?"),
                                    {aisNo, year});
            if (p && !p->isMissing())
                path = p->toText().trimmed();
        }
    }  // the register closes on every path
    // `path` stays empty when the register cannot be opened or has no row for the year, so those
    // cases share the message for a missing file.
    if (path.isEmpty() || !QFileInfo(path).isFile()) {
        common::ShowInfo(u("找不到") + QString::number(year) + u("年的账套，请与系统管理员联系。"));
        return false;
    }
    return admin::OpenAccountSet(path, false);
}

}  // namespace qb::contacts
