/*
 * Builds the data that payroll tests start from and reads results back. PayrollFixture adds a
 * department and a category to the base set; its helpers then create employees, items and values
 * through the program's own functions, while itemId and value query the tables directly. Items
 * must be saved before values are set, since a value is written by item id and its kind comes from
 * the item row. PayWindowFixture adds a launcher that keeps the opened windows and logs each
 * stage, and puts the previous launcher back at the end.
 */
#include "tests/payroll/payroll_fixture.h"

#include "basedata/code_lists.h"
#include "basedata/item_maintenance.h"
#include "db/oplog.h"
#include "payroll/pay_values.h"
#include "payroll/payroll_commands.h"

#include <gtest/gtest.h>

namespace qb::test {

void PayrollFixture::SetUp() {
    VoucherStoreFixture::SetUp();
    if (HasFatalFailure())
        return;
    // Department 01 is the default of addEmployee and has to exist before the first employee is
    // added.
    addDepartment(QStringLiteral("01"), QStringLiteral("管理部"));
    category = addCategory(QStringLiteral("管理人员"));
    ui.clearRecords();
}

void PayrollFixture::addDepartment(const QString& code, const QString& name, const QString& parent) {
    basedata::ItemRecord r;
    r.classId = 2;
    r.code = code;
    r.name = name;
    r.parent = parent;
    auto ok = basedata::AddItem(*db, r);
    ASSERT_TRUE(ok.ok()) << ok.error().text.toStdString();
}

int PayrollFixture::addCategory(const QString& name) {
    auto id = basedata::AddCodeListRow(*db, basedata::CodeList::EmpGroup, name);
    // EXPECT is used because ASSERT returns without a value, which a function returning int cannot
    // do.
    EXPECT_TRUE(id.ok());
    return id ? *id : 0;
}

void PayrollFixture::addEmployee(const QString& code, const QString& name, int group, const QDate& leave,
                                 const QString& dept) {
    basedata::ItemRecord r;
    r.classId = 3;
    r.code = code;
    r.name = name;
    // Only a negative group selects the fixture's category. A 0 is passed on as it is and makes an
    // employee without one.
    r.employee.group = group < 0 ? category : group;
    r.employee.dept = dept;
    r.employee.leaveDate = leave;
    auto ok = basedata::AddItem(*db, r);
    ASSERT_TRUE(ok.ok()) << ok.error().text.toStdString();
}

// Replaces the method along with the list, with an empty one when none is given, so setMethod
// belongs after this call.
void PayrollFixture::setItems(const QStringList& names, const QString& method) {
    auto current = payroll::ReadPayItems(*db);
    ASSERT_TRUE(current.ok());
    payroll::PayItemsSave save;
    for (QString n : names) {
        payroll::PayItem item;
        const bool text = n.startsWith(u'#');
        if (text)
            n = n.mid(1);
        item.name = n.toUpper();
        item.cyId = QStringLiteral("RMB");
        // A preset name becomes an employee attribute even with a "#" in front; the mark only
        // decides between text and amount for the other names.
        item.empField = payroll::PresetField(item.name);
        item.kind = !item.empField.isEmpty() ? payroll::PayItemKind::EmployeeAttribute
                    : text                   ? payroll::PayItemKind::Text
                                             : payroll::PayItemKind::Numeric;
        // An item already saved under this name keeps its id, so values stored for it stay
        // attached when a test saves the list again.
        for (const payroll::PayItem& c : *current)
            if (c.name == item.name)
                item.id = c.id;
        save.list.push_back(item);
    }
    ASSERT_FALSE(payroll::RefuseItemList(save.list).has_value());
    save.listChanged = true;
    save.method = method;
    save.methodChanged = true;
    auto r = payroll::SavePayItems(*db, save);
    ASSERT_TRUE(r.ok()) << r.error().text.toStdString();
}

void PayrollFixture::setMethod(const QString& method) {
    auto items = payroll::ReadPayItems(*db);
    ASSERT_TRUE(items.ok());
    payroll::PayItemsSave save;
    // The list is passed on as read, with listChanged left unset, so that only the method is
    // marked as changed.
    save.list = *items;
    save.method = method;
    save.methodChanged = true;
    ASSERT_TRUE(payroll::SavePayItems(*db, save).ok());
}

int PayrollFixture::itemId(const QString& name) {
    auto v = db->scalar("SELECT FItemID FROM PAItem WHERE FItemName = ?", {name});
    EXPECT_TRUE(v.ok() && !v->isMissing()) << name.toStdString();
    return v && !v->isMissing() ? int(v->toInt()) : -1;
}

void PayrollFixture::setValue(int period, const QString& emp, const QString& item, const char* amount) {
    auto kind = db->scalar("SELECT FIsPayrollData FROM PAItem WHERE FItemID = ?", {itemId(item)});
    ASSERT_TRUE(kind.ok());
    payroll::PayValueWrite w;
    w.itemId = itemId(item);
    // The item's kind decides which field is filled. For an amount the text must parse as Money,
    // since the result is used unchecked.
    w.numeric = kind->toInt() != 0;
    if (w.numeric)
        w.data = *Money::parse(QString::fromUtf8(amount));
    else
        w.text = QString::fromUtf8(amount);
    ASSERT_TRUE(payroll::WritePayValues(*db, period, emp, {w}).ok());
}

QString PayrollFixture::value(int period, const QString& emp, const QString& item) {
    auto q = db->prepare("SELECT d.FData, d.FDataText, i.FIsPayrollData FROM PAData d JOIN PAItem i ON i.FItemID = "
                         "d.FItemID WHERE d.FPeriod = ? AND d.FClsID = 3 AND d.FEmpID = ? AND i.FItemName = ?");
    if (!q)
        return QStringLiteral("?");
    q->bindAll({period, emp, item});
    if (!q->next().valueOr(false))
        return {};
    // Amounts come back with two decimals, so "100" written by setValue reads as "100.00". Text
    // items return their text as stored.
    return q->getBool(2) ? q->getMoney(0).toString(2) : q->getText(1);
}

void PayrollFixture::TearDown() {
    EndModalWatches();
    VoucherStoreFixture::TearDown();
}

void PayWindowFixture::SetUp() {
    PayrollFixture::SetUp();
    if (HasFatalFailure())
        return;
    m_previous = common::InstallWindowLauncher([this](const common::LaunchPlan& plan) {
        // A window still open under the same name ends the launch here, with no new window and no
        // log entry. Entries of destroyed windows are null and skipped.
        for (const auto& w : opened)
            if (w && w->objectName() == plan.windowName)
                return common::LaunchOutcome::BroughtToFront;
        db::WriteLog(*db, plan.functionId, 1);
        QWidget* w = plan.create();
        // A refused filter logs state 2 and deletes the window here, because it is not yet in the
        // opened list that TearDown clears.
        if (plan.filter && !plan.filter(w)) {
            delete w;
            db::WriteLog(*db, plan.functionId, 2);
            return common::LaunchOutcome::Cancelled;
        }
        opened.emplace_back(w);
        w->resize(900, 500);
        w->show();
        db::WriteLog(*db, plan.functionId, 3);
        return common::LaunchOutcome::Opened;
    });
    payroll::RegisterPayrollCommands();
}

void PayWindowFixture::TearDown() {
    // Windows go before the base fixture is torn down. One that was already destroyed left a null
    // pointer, and deleting that does nothing.
    for (auto& w : opened)
        delete w.data();
    opened.clear();
    // The installed launcher captures this fixture, so it must be replaced before the object goes
    // away.
    common::InstallWindowLauncher(m_previous);
    PayrollFixture::TearDown();
}

// The states are those the launcher writes: 1 before the window is created, 2 when its filter is
// cancelled, 3 once it is shown.
std::int64_t PayWindowFixture::logs(const char* id, int state) {
    return count("SELECT count(*) FROM GLLog WHERE FFunctionID = ? AND FStatement = ?", {QString::fromLatin1(id), state});
}

}  // namespace qb::test
