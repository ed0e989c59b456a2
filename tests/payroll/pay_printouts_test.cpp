// Printing a period's pay slips or pay sheet changes no stored pay data: the
// printouts list the period asked from the caller's own work tables, every
// employee with pay data in it and every payroll employee without, hire and
// leave dates read against that period.  The entry window of the next
// period lists an employee hired in it.
#include "admin/dlgAccessManager.h"
#include "admin/dlgUsers.h"
#include "admin/rights.h"
#include "admin/users_groups.h"
#include "basedata/item_maintenance.h"
#include "common/commands/command_table.h"
#include "db/current_db.h"
#include "payroll/distribution/pay_distribution.h"
#include "payroll/dlgPayFilter.h"
#include "payroll/frmPayEntry.h"
#include "payroll/pay_definitions.h"
#include "payroll/reports/dlgPrintPay.h"
#include "payroll/reports/frmPayDetail.h"
#include "payroll/reports/pay_report_launcher.h"
#include "payroll/reports/pay_sheet.h"
#include "period/period_close.h"
#include "period/posting_run.h"
#include "tests/payroll/payroll_fixture.h"

#include <QApplication>
#include <QPushButton>
#include <QSpinBox>
#include <QTest>
#include <QTimer>
#include <QTreeWidget>
#include <gtest/gtest.h>

namespace qb::test {
namespace {

QString u(const char* s) {
    return QString::fromUtf8(s);
}

// Lists compared as one readable text.
std::string j(const QStringList& list) {
    return list.join(QStringLiteral(", ")).toStdString();
}

class PayPrintouts : public PayWindowFixture {
protected:
    void SetUp() override {
        PayWindowFixture::SetUp();
        if (HasFatalFailure())
            return;
        setItems({"职员代码", "职员姓名", "工资"});
        addAccount("2211", u("应付工资"));
        for (int kind : {1, 2})
            showItems(kind, {u("职员代码"), u("工资")});
        ui.clearRecords();
    }
    // The definition of the kind the set starts with, its items replaced by
    // the definition editor's save.
    void showItems(int kind, const QStringList& names) {
        auto id = db->scalar("SELECT FFilterID FROM PAFilter WHERE fType = ? ORDER BY rowid LIMIT 1", {kind});
        ASSERT_TRUE(id.ok() && !id->isMissing());
        auto name = db->scalar("SELECT FFilterName FROM PAFilter WHERE FFilterID = ?", {id->toInt()});
        payroll::PayDefinitionSave d;
        d.id = int(id->toInt());
        d.kind = kind;
        d.name = name->toText();
        for (const QString& n : names)
            d.items.push_back(itemId(n));
        ASSERT_TRUE(payroll::SavePayDefinition(*db, d).ok());
    }
    void addHired(const QString& code, const QString& name, const QDate& hired) {
        basedata::ItemRecord r;
        r.classId = 3;
        r.code = code;
        r.name = name;
        r.employee.group = category;
        r.employee.dept = QStringLiteral("01");
        r.employee.hireDate = hired;
        ASSERT_TRUE(basedata::AddItem(*db, r).ok());
    }
    // The employee list's save of a changed category.
    void setCategory(const QString& code, int group) {
        auto r = basedata::ReadItem(*db, 3, code);
        ASSERT_TRUE(r.ok() && r->has_value());
        basedata::ItemRecord item = **r;
        item.employee.group = group;
        ASSERT_TRUE(basedata::ModifyItem(*db, item).ok());
    }
    QStringList payRows() {
        QStringList out;
        auto q = db->prepare("SELECT FPeriod, FEmpID, FItemID, coalesce(FData, 0), coalesce(FDataText, '') FROM PAData "
                             "ORDER BY 1, 2, 3");
        while (q && q->next().valueOr(false))
            out << QStringLiteral("%1|%2|%3|%4|%5")
                       .arg(q->getInt(0))
                       .arg(q->getText(1))
                       .arg(q->getInt(2))
                       .arg(q->getMoney(3).toString(2), q->getText(4));
        return out;
    }
    // A clerk of the ordinary group who holds only the payroll report right,
    // granted through the users window's rights manager; then logged on.
    void logOnAsReportClerk() {
        {
            admin::NewUser clerk;
            clerk.name = QStringLiteral("clerk");
            clerk.securityCode = QStringLiteral("code-clerk");
            clerk.group = 1;
            ASSERT_TRUE(admin::AddUser(*db, nullptr, clerk).ok());
            admin::dlgUsers users;
            users.SelectUserNode(QStringLiteral("clerk"));
            bool shown = false;
            QTimer::singleShot(0, [&] {
                auto* d = qobject_cast<admin::dlgAccessManager*>(QApplication::activeModalWidget());
                ASSERT_TRUE(d);
                shown = true;
                QTest::mouseClick(d->btnClearAll(), Qt::LeftButton);
                QTreeWidgetItem* report = d->itemOf({111, 0, 2});
                ASSERT_TRUE(report);
                report->setCheckState(0, Qt::Checked);
                QTest::keyClick(d, Qt::Key_Return);
            });
            QTest::mouseClick(users.btnUserAssign(), Qt::LeftButton);
            ASSERT_TRUE(shown);
        }
        ASSERT_TRUE(logOnAndOpen(file, QStringLiteral("clerk"))) << ui.prompts().join("|").toStdString();
        db = db::CurrentDb();
        ASSERT_TRUE(db);
        ASSERT_TRUE(admin::HasAccess(111, 0, 2, false));
        ASSERT_FALSE(admin::HasAccess(111, 0, 1, false));
        ui.clearRecords();
    }
    // The slips of each period through the launcher and the slip dialog:
    // "code=amount" per slip.
    std::map<int, QStringList> slipsOf(std::initializer_list<int> periods) {
        std::map<int, QStringList> out;
        WhenModal<payroll::dlgPayFilter>([](payroll::dlgPayFilter& d) { d.button(QStringLiteral("btnOK"))->click(); });
        WhenModal<payroll::dlgPrintPay>([&](payroll::dlgPrintPay& d) {
            for (int p : periods) {
                d.txtPeriod()->setValue(p);
                QStringList rows;
                if (d.BuildSlipData())
                    for (int n = 0; n < d.slips().count(); ++n)
                        rows << d.slips().slip(n).join(QLatin1Char('='));
                out[p] = rows;
            }
            d.reject();
        });
        payroll::OpenPayReport(u("工资条"));
        return out;
    }
    // The pay sheet's data rows of the period: "code=amount", and its total.
    QStringList sheetRows(payroll::frmPayDetail& w, int period, QString* total = nullptr) {
        w.choosePeriod(period);
        QStringList out;
        const payroll::PaySheet& s = w.sheet();
        for (int r = 1; r <= s.bodyRows(); ++r) {
            if (s.kind(r) == payroll::PaySheet::RowKind::Data)
                out << s.cells(r)[1] + u("=") + s.cells(r)[2];
            else if (s.kind(r) == payroll::PaySheet::RowKind::Total && total)
                *total = s.cells(r)[2];
        }
        return out;
    }
};

// Period 1 paid and its pay costs posted, then closed; period 2 paid; an
// employee then set to 不参与工资核算 and one hired in period 3.  A clerk
// who may only print the payroll reports prints every period: nothing of
// the stored pay changes, each period lists its own employees, and the
// closed period's sheet still adds up to its posted pay-cost voucher.
TEST_F(PayPrintouts, PrintingAPeriodChangesNoPayDataAndListsThatPeriodsEmployees) {
    addEmployee(QStringLiteral("E01"), u("甲"));
    addEmployee(QStringLiteral("E02"), u("乙"));
    addEmployee(QStringLiteral("E03"), u("丙"));
    addEmployee(QStringLiteral("E05"), u("戊"));  // in payroll, never paid
    const char* const paid[][3] = {{"E01", "3500", "3500"}, {"E02", "2300", "2300"}, {"E03", "3300", "2700"}};
    for (const auto& p : paid)
        setValue(1, QString::fromLatin1(p[0]), u("工资"), p[1]);

    payroll::DistributionMap map;
    ASSERT_TRUE(map.load(*db).ok());
    payroll::DistributionCell cell;
    cell.debitAcct = QStringLiteral("5501");
    cell.creditAcct = QStringLiteral("2211");
    map.setCell(category, itemId(u("工资")), cell);
    ASSERT_EQ(payroll::MakeDistributionVoucher(*db, map, {QDate(2024, 1, 31), u("转"), u("结转工资费用")}).end,
              payroll::DistributionEnd::Made)
        << ui.prompts().join("|").toStdString();
    Money booked;
    {
        auto q = db->prepare("SELECT sum(FDebit) FROM GLVch WHERE FModule = 'PA' AND FPeriod = 1");
        ASSERT_TRUE(q && q->next().valueOr(false));
        booked = q->getMoney(0);
    }
    EXPECT_EQ(booked.toString(2).toStdString(), "9100.00");
    ui.answer({common::MsgResult::Yes, common::MsgResult::Yes, common::MsgResult::Yes, common::MsgResult::Yes});
    period::PostingRequest posting;
    ASSERT_EQ(period::RunPosting(*db, posting).outcome, period::PostingOutcome::Posted)
        << ui.prompts().join("|").toStdString();
    ASSERT_EQ(period::ClosePeriod(*db), period::RunOutcome::Done) << ui.prompts().join("|").toStdString();
    for (const auto& p : paid)
        setValue(2, QString::fromLatin1(p[0]), u("工资"), p[2]);
    setCategory(QStringLiteral("E03"), 0);
    addHired(QStringLiteral("E04"), u("丁"), QDate(2024, 3, 10));
    // The zero row an earlier printout left him in period 2.
    setValue(2, QStringLiteral("E04"), u("工资"), "0");
    const QStringList stored = payRows();

    logOnAsReportClerk();
    const std::map<int, QStringList> slips = slipsOf({1, 2, 3});
    ASSERT_EQ(slips.size(), 3u) << ui.prompts().join("|").toStdString();
    // E03's pay stays on the periods he was paid in; E05 has an empty slip;
    // E04 joins in period 3.
    EXPECT_EQ(j(slips.at(1)), j(QStringList({u("E01=3500.00"), u("E02=2300.00"), u("E03=3300.00"), u("E05=0.00")})));
    EXPECT_EQ(j(slips.at(2)), j(QStringList({u("E01=3500.00"), u("E02=2300.00"), u("E03=2700.00"), u("E05=0.00")})));
    EXPECT_EQ(j(slips.at(3)), j(QStringList({u("E01=0.00"), u("E02=0.00"), u("E04=0.00"), u("E05=0.00")})));
    EXPECT_EQ(j(payRows()), j(stored));

    WhenModal<payroll::dlgPayFilter>([](payroll::dlgPayFilter& d) { d.button(QStringLiteral("btnOK"))->click(); });
    payroll::OpenPayReport(u("工资发放表"));
    payroll::frmPayDetail* sheet = openedWindow<payroll::frmPayDetail>();
    ASSERT_TRUE(sheet);
    QString total;
    EXPECT_EQ(j(sheetRows(*sheet, 1, &total)), j(QStringList({u("E01=3500.00"), u("E02=2300.00"), u("E03=3300.00"), u("E05=")})));
    // The closed period's sheet and its posted pay-cost voucher show one figure.
    EXPECT_EQ(total.toStdString(), booked.toString(2).toStdString());
    EXPECT_EQ(j(sheetRows(*sheet, 3)), j(QStringList({u("E01="), u("E02="), u("E04="), u("E05=")})));
    EXPECT_EQ(j(sheetRows(*sheet, 2, &total)), j(QStringList({u("E01=3500.00"), u("E02=2300.00"), u("E03=2700.00"), u("E05=")})));
    EXPECT_EQ(total.toStdString(), "8500.00");
    EXPECT_EQ(j(payRows()), j(stored));
}

// The entry window of the next period lists an employee hired in it, and
// one who left in the current period no more; the current period's window
// the other way round.
TEST_F(PayPrintouts, TheEntryWindowReadsHireAndLeaveDatesAgainstItsOwnPeriod) {
    addEmployee(QStringLiteral("E01"), u("甲"));
    addEmployee(QStringLiteral("E02"), u("乙"), -1, QDate(2024, 1, 20));  // leaves in period 1
    addHired(QStringLiteral("E03"), u("丙"), QDate(2024, 2, 1));           // joins in period 2
    setValue(1, QStringLiteral("E01"), u("工资"), "100");
    setValue(1, QStringLiteral("E02"), u("工资"), "50");
    auto listed = [this](bool next) {
        WhenModal<payroll::dlgPayFilter>([next](payroll::dlgPayFilter& d) {
            (next ? d.optNextPeriod() : d.optCurrPeriod())->setChecked(true);
            d.button(QStringLiteral("btnOK"))->click();
        });
        EXPECT_TRUE(common::RunGroupCommand(QStringLiteral("Pay"), QStringLiteral("mnuWPayEntry")));
        payroll::frmPayEntry* w = openedWindow<payroll::frmPayEntry>();
        QStringList codes;
        if (!w)
            return codes;
        for (int r = 1; r <= w->rowCount(); ++r)
            codes << w->employeeOfRow(r);
        for (auto& o : opened)
            delete o.data();
        opened.clear();
        return codes;
    };
    EXPECT_EQ(j(listed(true)), j(QStringList({u("E01"), u("E03")})));
    EXPECT_EQ(j(listed(false)), j(QStringList({u("E01"), u("E02")})));
    // The next period's window left the current period's pay as it was.
    EXPECT_EQ(value(1, QStringLiteral("E02"), u("工资")), QStringLiteral("50.00"));
}

// The entry window keeps the list it was opened with: a pay sheet of
// another period built meanwhile (the work tables are the workstation's)
// changes nothing of what its 刷新, 过滤 and 排序 list.
TEST_F(PayPrintouts, TheEntryWindowKeepsItsListWhileAnotherPeriodIsPrinted) {
    addEmployee(QStringLiteral("E01"), u("甲"));
    addEmployee(QStringLiteral("E02"), u("乙"), -1, QDate(2024, 1, 20));  // leaves in period 1
    addHired(QStringLiteral("E03"), u("丙"), QDate(2024, 2, 1));           // joins in period 2
    setValue(1, QStringLiteral("E01"), u("工资"), "100");
    setValue(1, QStringLiteral("E02"), u("工资"), "50");
    WhenModal<payroll::dlgPayFilter>([](payroll::dlgPayFilter& d) {
        d.optNextPeriod()->setChecked(true);
        d.button(QStringLiteral("btnOK"))->click();
    });
    ASSERT_TRUE(common::RunGroupCommand(QStringLiteral("Pay"), QStringLiteral("mnuWPayEntry")));
    payroll::frmPayEntry* w = openedWindow<payroll::frmPayEntry>();
    ASSERT_TRUE(w);
    auto listed = [w] {
        QStringList codes;
        for (int r = 1; r <= w->rowCount(); ++r)
            codes << w->employeeOfRow(r);
        return j(codes);
    };
    EXPECT_EQ(listed(), "E01, E03");
    payroll::PaySheet sheet;
    payroll::PaySheet::Options o;
    o.definition = 2;
    o.period = 1;
    ASSERT_TRUE(sheet.build(*db, o).ok());
    ASSERT_EQ(sheet.records(), 2);  // E01 and E02
    for (const char* tool : {"Refresh", "RestoreColWid"}) {
        SCOPED_TRACE(tool);
        w->runCommand(QString::fromLatin1(tool));
        EXPECT_EQ(listed(), "E01, E03");
    }
    w->setSortOrder(1);
    w->rebuild();
    EXPECT_EQ(listed(), "E01, E03");
}

}  // namespace
}  // namespace qb::test
