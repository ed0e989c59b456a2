// One payroll, read from every window that shows its figures.  A set made
// by the program's own roads: two departments, two categories, five
// employees (one who leaves in period 1, one hired in period 2, one taken
// out of payroll after period 1), pay typed into the entry window, the
// distribution wizard's recalculation and voucher, posting and the period
// close.  Then the pay sheet, the summary, the statistics, the pay slips,
// the distribution voucher and its table, and the bank salary file of both
// periods, each compared with the sums worked out here and with the others.
#include "basedata/item_maintenance.h"
#include "common/commands/command_table.h"
#include "payroll/bank/bank_file.h"
#include "payroll/bank/frmPayBank.h"
#include "payroll/distribution/frmPayDistrb.h"
#include "payroll/distribution/wizPayDistrb.h"
#include "payroll/dlgPayFilter.h"
#include "payroll/frmPayEntry.h"
#include "payroll/pay_definitions.h"
#include "payroll/reports/dlgPrintPay.h"
#include "payroll/reports/frmPayDetail.h"
#include "payroll/reports/frmPayStatics.h"
#include "payroll/reports/frmPaySummary.h"
#include "payroll/reports/pay_report_launcher.h"
#include "period/period_close.h"
#include "period/posting_run.h"
#include "platform/entry_grid/entry_grid.h"
#include "tests/payroll/payroll_fixture.h"
#include "tests/support/typing.h"

#include <QCheckBox>
#include <QDateEdit>
#include <QLineEdit>
#include <QPushButton>
#include <QRadioButton>
#include <QSpinBox>
#include <QTest>
#include <QTreeWidget>
#include <gtest/gtest.h>

#include <map>

namespace qb::test {
namespace {

QString u(const char* s) {
    return QString::fromUtf8(s);
}

std::string j(const QStringList& list) {
    return list.join(QStringLiteral(", ")).toStdString();
}

// A map of texts as one readable line.
std::string j(const std::map<QString, QString>& map) {
    QStringList out;
    for (const auto& [key, value] : map)
        out << key + u("=") + value;
    return j(out);
}

// The money amounts of the items, as typed or worked out by hand.
struct Pay {
    const char* code;
    const char* base;
    const char* bonus;
    const char* deduction;
};

// What the method gives: 岗位津贴 500 for 管理人员, 应发 = 基本 + 奖金 +
// 津贴, 实发 = 应发 - 扣款.
constexpr char kMethod[] =
    "如果 职员类别 = \"管理人员\" 则\r\n"
    "   岗位津贴 = 500\r\n"
    "否则\r\n"
    "   岗位津贴 = 0\r\n"
    "如果完\r\n"
    "应发工资 = 基本工资 + 奖金 + 岗位津贴\r\n"
    "实发工资 = 应发工资 - 扣款\r\n";

class PayCrossCheck : public PayWindowFixture {
protected:
    void SetUp() override {
        PayWindowFixture::SetUp();
        if (HasFatalFailure())
            return;
        addDepartment(QStringLiteral("02"), u("销售部"));
        sales = addCategory(u("销售人员"));
        setItems({"职员代码", "职员姓名", "部门", "银行账号", "基本工资", "奖金", "扣款", "岗位津贴", "应发工资",
                  "实发工资"},
                 u(kMethod));
        // The wages payable are kept by department: each employee's pay
        // is credited to his own.
        addAccount("2211", u("应付工资"), 2);
        addAccount("6601", u("销售费用"));
        addAccount("6602", u("管理费用"));
        struct Emp {
            const char* code;
            const char* name;
            const char* dept;
            bool staff;
            QDate hired, left;
        } const emps[] = {
            {"E01", "甲", "01", true, {}, {}},
            {"E02", "乙", "02", false, {}, {}},
            {"E03", "丙", "02", false, {}, QDate(2024, 1, 20)},   // leaves in period 1
            {"E04", "丁", "01", true, QDate(2024, 2, 10), {}},   // joins in period 2
            {"E05", "戊", "01", true, {}, {}},                   // out of payroll after period 1
        };
        for (const Emp& e : emps) {
            basedata::ItemRecord r;
            r.classId = 3;
            r.code = QString::fromLatin1(e.code);
            r.name = u(e.name);
            r.employee.group = e.staff ? category : sales;
            r.employee.dept = QString::fromLatin1(e.dept);
            r.employee.hireDate = e.hired;
            r.employee.leaveDate = e.left;
            r.employee.bankAccount = QStringLiteral("62220") + r.code;
            ASSERT_TRUE(basedata::AddItem(*db, r).ok()) << e.code;
        }
        const QStringList numbers = {u("基本工资"), u("奖金"), u("扣款"), u("岗位津贴"), u("应发工资"), u("实发工资")};
        // The definitions every set starts with, their items saved by the
        // definition editor's save; 基本工资 is the fixed item the close
        // carries into the next period.
        define(0, {u("基本工资")});
        define(1, QStringList({u("职员代码"), u("职员姓名")}) + numbers);
        define(2, QStringList({u("职员代码"), u("职员姓名"), u("部门")}) + numbers);
        define(3, numbers);
        define(4, numbers);
        // The bank file: account, name and the net pay.
        ASSERT_TRUE(payroll::SaveBankLayout(
                        *db, {{u("账号"), payroll::BankColumnKind::Attribute, 12, 0, QString::number(itemId(u("银行账号")))},
                              {u("姓名"), payroll::BankColumnKind::Attribute, 8, 0, QString::number(itemId(u("职员姓名")))},
                              {u("金额"), payroll::BankColumnKind::Amount, 12, 2, QString::number(itemId(u("实发工资")))}})
                        .ok());
        ui.clearRecords();
    }

    void define(int kind, const QStringList& names) {
        auto id = db->scalar("SELECT FFilterID FROM PAFilter WHERE fType = ? ORDER BY rowid LIMIT 1", {kind});
        if (!id.ok() || id->isMissing()) {
            // The statistics definition comes with the first report dialog.
            payroll::dlgPayFilter probe(*db);
            id = db->scalar("SELECT FFilterID FROM PAFilter WHERE fType = ? ORDER BY rowid LIMIT 1", {kind});
        }
        ASSERT_TRUE(id.ok() && !id->isMissing()) << kind;
        auto name = db->scalar("SELECT FFilterName FROM PAFilter WHERE FFilterID = ?", {id->toInt()});
        payroll::PayDefinitionSave d;
        d.id = int(id->toInt());
        d.kind = kind;
        d.name = name->toText();
        for (const QString& n : names)
            d.items.push_back(itemId(n));
        auto page = db->prepare("SELECT FItemType, FItemLen, FPointLen FROM BankPayFile WHERE FSNO < 0 AND "
                                "FPayItemID = ?");
        ASSERT_TRUE(page.ok());
        page->bind(1, QString::number(d.id));
        if (page->next().valueOr(false)) {
            d.pageBreak = page->getInt(0) != 0;
            d.firstKey = int(page->getInt(1));
            d.secondKey = int(page->getInt(2));
        }
        ASSERT_TRUE(payroll::SavePayDefinition(*db, d).ok());
    }

    // The entry window of the current period, opened from the navigator:
    // each employee's 基本工资, 奖金 and 扣款 typed into their cells and
    // left with Enter.  The codes the window lists.
    QStringList enter(const std::vector<Pay>& pay) {
        WhenModal<payroll::dlgPayFilter>([](payroll::dlgPayFilter& d) { d.button(QStringLiteral("btnOK"))->click(); });
        EXPECT_TRUE(common::RunGroupCommand(QStringLiteral("Pay"), QStringLiteral("mnuWPayEntry")));
        payroll::frmPayEntry* w = openedWindow<payroll::frmPayEntry>();
        QStringList listed;
        if (!w) {
            ADD_FAILURE() << "no entry window";
            return listed;
        }
        for (int r = 1; r <= w->rowCount(); ++r)
            listed << w->employeeOfRow(r);
        for (const Pay& p : pay) {
            const int row = int(listed.indexOf(QString::fromLatin1(p.code))) + 1;
            EXPECT_GT(row, 0) << p.code;
            if (row < 1)
                continue;
            const std::pair<const char*, const char*> cells[] = {
                {"基本工资", p.base}, {"奖金", p.bonus}, {"扣款", p.deduction}};
            for (const auto& [item, amount] : cells)
                typeInto(*w, row, w->columnOf(u(item)), QString::fromLatin1(amount));
        }
        for (auto& o : opened)
            delete o.data();
        opened.clear();
        return listed;
    }
    void typeInto(payroll::frmPayEntry& w, int row, int col, const QString& text) {
        EntryGrid& g = w.grid();
        g.setFocus();
        g.setActiveCell(row, col);
        ASSERT_TRUE(g.startEdit()) << row << "," << col;
        QLineEdit* editor = RetypeInOpenEditor(g, text);
        ASSERT_TRUE(editor);
        QTest::keyClick(editor, Qt::Key_Return);
    }

    // 费用分配 from the navigator: 重新计算工资 ticked (and confirmed), 应发工资
    // of 管理人员 charged to 6602 and of 销售人员 to 6601, both credited to
    // 2211, the voucher dated the period's last day.
    void distribute(const QDate& date) {
        bool made = false;
        WhenModal<payroll::wizPayDistrb>([&](payroll::wizPayDistrb& w) {
            w.optRecalc->setChecked(true);
            ui.answer({common::MsgResult::Yes});
            w.btnNext->click();
            ASSERT_EQ(w.page(), 2);
            auto select = [](QTreeWidget* list, const QString& text) {
                for (int i = 0; i < list->topLevelItemCount(); ++i)
                    if (list->topLevelItem(i)->text(0) == text)
                        list->setCurrentItem(list->topLevelItem(i));
            };
            select(w.lstPAItem, u("应发工资"));
            for (const auto& [group, account] : {std::pair{"管理人员", "6602"}, std::pair{"销售人员", "6601"}}) {
                select(w.lstEmpGroup, u(group));
                w.txtDebitAcct->setText(QString::fromLatin1(account));
                w.txtCreditAcct->setText(QStringLiteral("2211"));
            }
            w.btnNext->click();
            ASSERT_EQ(w.page(), 3);
            w.txtVchDate->setDate(date);
            w.btnNext->click();
            made = w.outcome().end == payroll::DistributionEnd::Made;
        });
        EXPECT_TRUE(common::RunGroupCommand(QStringLiteral("Pay"), QStringLiteral("mnuWPayDistribution")));
        EXPECT_TRUE(made) << ui.prompts().join("|").toStdString();
    }

    // The pay-cost voucher of a period: "account/item side amount" per line.
    QStringList voucher(int period) {
        QStringList out;
        auto q = db->prepare("SELECT FAcctID, coalesce(FObjID, ''), FDebit, FCredit FROM GLVch WHERE FModule = 'PA' "
                             "AND FPeriod = ? AND NOT coalesce(FDeleted, 0) ORDER BY FEntryID");
        q->bind(1, period);
        while (q && q->next().valueOr(false)) {
            const Money debit = q->getMoney(2), credit = q->getMoney(3);
            QString line = q->getText(0);
            if (!q->getText(1).isEmpty())
                line += u("/") + q->getText(1);
            out << line + (debit.isZero() ? u(" 贷 ") + credit.toString(2) : u(" 借 ") + debit.toString(2));
        }
        return out;
    }

    template <class W>
    W* report(const char* name) {
        WhenModal<payroll::dlgPayFilter>([](payroll::dlgPayFilter& d) { d.button(QStringLiteral("btnOK"))->click(); });
        payroll::OpenPayReport(u(name));
        W* w = openedWindow<W>();
        EXPECT_TRUE(w) << name;
        return w;
    }

    int sales = 0;
};

// Figures of one period: per employee, per department, per category and the
// total, of 应发工资 and 实发工资.
struct Figures {
    std::map<QString, QString> gross, net;  // by employee
    QString grossTotal, netTotal;
    std::map<QString, QString> grossByDept;  // department name
};

TEST_F(PayCrossCheck, EveryWindowShowsThePayrollOfBothPeriodsAlike) {
    // ---- Period 1: E04 is not hired yet.
    const QStringList listed1 = enter({{"E01", "5000", "800", "300"},
                                       {"E02", "4000", "1200", "200"},
                                       {"E03", "3000", "", "100"},
                                       {"E05", "3500", "500", ""}});
    EXPECT_EQ(j(listed1), "E01, E05, E02, E03");  // by department
    distribute(QDate(2024, 1, 31));
    ui.answer({common::MsgResult::Yes, common::MsgResult::Yes, common::MsgResult::Yes, common::MsgResult::Yes});
    ASSERT_EQ(period::RunPosting(*db, period::PostingRequest{}).outcome, period::PostingOutcome::Posted)
        << ui.prompts().join("|").toStdString();
    ASSERT_EQ(period::ClosePeriod(*db), period::RunOutcome::Done) << ui.prompts().join("|").toStdString();

    // ---- Period 2: E03 has left, E04 joins, E05 is taken out of payroll.
    {
        auto r = basedata::ReadItem(*db, 3, QStringLiteral("E05"));
        ASSERT_TRUE(r.ok() && r->has_value());
        basedata::ItemRecord item = **r;
        item.employee.group = 0;
        ASSERT_TRUE(basedata::ModifyItem(*db, item).ok());
    }
    const QStringList listed2 = enter({{"E01", "5000", "600", "300"}, {"E02", "4000", "1000", "200"},
                                       {"E04", "4500", "", ""}});
    EXPECT_EQ(j(listed2), "E01, E04, E02");
    distribute(QDate(2024, 2, 29));

    // The figures by hand.  Period 1: E01 5000 + 800 + 500 = 6300 (net
    // 6000), E02 5200 (5000), E03 3000 (2900), E05 3500 + 500 + 500 = 4500
    // (4500).  Period 2: E01 6100 (5800), E02 5000 (4800), E04 5000 (5000).
    std::map<int, Figures> hand;
    hand[1].gross = {{u("E01"), u("6300.00")}, {u("E02"), u("5200.00")}, {u("E03"), u("3000.00")}, {u("E05"), u("4500.00")}};
    hand[1].net = {{u("E01"), u("6000.00")}, {u("E02"), u("5000.00")}, {u("E03"), u("2900.00")}, {u("E05"), u("4500.00")}};
    hand[1].grossTotal = u("19000.00");
    hand[1].netTotal = u("18400.00");
    hand[1].grossByDept = {{u("管理部"), u("10800.00")}, {u("销售部"), u("8200.00")}};
    hand[2].gross = {{u("E01"), u("6100.00")}, {u("E02"), u("5000.00")}, {u("E04"), u("5000.00")}};
    hand[2].net = {{u("E01"), u("5800.00")}, {u("E02"), u("4800.00")}, {u("E04"), u("5000.00")}};
    hand[2].grossTotal = u("16100.00");
    hand[2].netTotal = u("15600.00");
    hand[2].grossByDept = {{u("管理部"), u("11100.00")}, {u("销售部"), u("5000.00")}};

    // The distribution vouchers: each category's 应发工资 on its expense
    // account, credited to each employee's department.  Period 1 was made
    // while E05 was still in payroll.
    EXPECT_EQ(j(voucher(1)), "6601 借 8200.00, 6602 借 10800.00, 2211/01 贷 10800.00, 2211/02 贷 8200.00");
    EXPECT_EQ(j(voucher(2)), "6601 借 5000.00, 6602 借 11100.00, 2211/01 贷 11100.00, 2211/02 贷 5000.00");

    // ---- The pay sheet: one row per employee, a subtotal per department.
    auto* sheet = report<payroll::frmPayDetail>("工资发放表");
    ASSERT_TRUE(sheet);
    std::map<int, Figures> shown;
    for (int p : {1, 2}) {
        SCOPED_TRACE(p);
        sheet->choosePeriod(p);
        const payroll::PaySheet& s = sheet->sheet();
        int gross = -1, net = -1, dept = -1;
        for (size_t c = 0; c < s.columns().size(); ++c) {
            if (s.columns()[c].name == u("应发工资"))
                gross = int(c) + 1;
            if (s.columns()[c].name == u("实发工资"))
                net = int(c) + 1;
            if (s.columns()[c].name == u("部门"))
                dept = int(c) + 1;
        }
        ASSERT_GT(gross, 0);
        Figures& f = shown[p];
        QString lastDept;
        for (int r = 1; r <= s.bodyRows(); ++r) {
            const QStringList cells = s.cells(r);
            switch (s.kind(r)) {
            case payroll::PaySheet::RowKind::Data:
                f.gross[cells[1]] = cells[gross];
                f.net[cells[1]] = cells[net];
                lastDept = cells[dept];
                break;
            case payroll::PaySheet::RowKind::Subtotal:
                f.grossByDept[lastDept] = cells[gross];
                break;
            case payroll::PaySheet::RowKind::Total:
                f.grossTotal = cells[gross];
                f.netTotal = cells[net];
                break;
            }
        }
        EXPECT_EQ(j(f.gross), j(hand[p].gross));
        EXPECT_EQ(j(f.net), j(hand[p].net));
        EXPECT_EQ(j(f.grossByDept), j(hand[p].grossByDept));
        EXPECT_EQ(f.grossTotal.toStdString(), hand[p].grossTotal.toStdString());
        EXPECT_EQ(f.netTotal.toStdString(), hand[p].netTotal.toStdString());
        // The voucher credits each department what the sheet's subtotal says.
        QStringList credited;
        for (const auto& [dept, sum] : f.grossByDept)
            credited << u("2211/") + (dept == u("管理部") ? u("01") : u("02")) + u(" 贷 ") + sum;
        QStringList booked = voucher(p).filter(u("2211/"));
        booked.sort();
        credited.sort();
        EXPECT_EQ(j(booked), j(credited));
    }

    // ---- The summary by department: the sums as the sheet's subtotals; the
    // heads are the payroll employees (E05, out of payroll now, is summed
    // in period 1 but no longer counted).
    auto* summary = report<payroll::frmPaySummary>("工资汇总表");
    ASSERT_TRUE(summary);
    struct SummaryCase {
        int period;
        std::vector<std::pair<const char*, const char*>> heads;  // department, count
    } const summaries[] = {
        {1, {{"管理部", "1"}, {"销售部", "2"}, {"  总  计", "3"}}},
        {2, {{"管理部", "2"}, {"销售部", "1"}, {"  总  计", "3"}}},
    };
    for (const SummaryCase& c : summaries) {
        SCOPED_TRACE(c.period);
        summary->choosePeriod(c.period);
        const payroll::PaySummary& s = summary->summary();
        int gross = -1, net = -1;
        for (size_t k = 0; k < s.columns().size(); ++k) {
            if (s.columns()[k].name == u("应发工资"))
                gross = int(k) + 2;
            if (s.columns()[k].name == u("实发工资"))
                net = int(k) + 2;
        }
        ASSERT_GT(gross, 0);
        std::map<QString, QString> byDept;
        QStringList heads;
        for (int i = 0; i < int(s.rows().size()); ++i) {
            const QStringList cells = s.cells(i);
            heads << cells[0] + u("=") + cells[1];
            if (s.rows()[size_t(i)].kind == payroll::PaySummary::RowKind::Total) {
                EXPECT_EQ(cells[gross].toStdString(), hand[c.period].grossTotal.toStdString());
                EXPECT_EQ(cells[net].toStdString(), hand[c.period].netTotal.toStdString());
            } else {
                byDept[cells[0]] = cells[gross];
            }
        }
        EXPECT_EQ(j(byDept), j(shown[c.period].grossByDept));
        QStringList want;
        for (const auto& [dept, n] : c.heads)
            want << u(dept) + u("=") + u(n);
        EXPECT_EQ(j(heads), j(want));
    }

    // ---- A summary by category: each category's sum is what the voucher
    // charged to its expense account.  Period 1 groups by the categories
    // held now: E05's 4500 stands under category 0 (不参与工资核算, which has
    // no name row) and is counted nowhere.
    {
        payroll::PayDefinitionSave d;
        d.kind = 30;
        d.name = u("按类别汇总");
        d.items = {itemId(u("应发工资"))};
        d.firstKey = 1;
        d.pageBreak = false;
        auto id = payroll::SavePayDefinition(*db, d);
        ASSERT_TRUE(id.ok());
        WhenModal<payroll::dlgPayFilter>([id = *id](payroll::dlgPayFilter& f) {
            f.selectDefinition(id);
            f.button(QStringLiteral("btnOK"))->click();
        });
        payroll::OpenPayReport(u("工资汇总表"));
        ASSERT_EQ(summary->summary().firstKey(), 1);
        struct CategoryCase {
            int period;
            const char* rows;
        } const byCategory[] = {
            {1, "0=4500.00, 管理人员=6300.00, 销售人员=8200.00"},
            {2, "管理人员=11100.00, 销售人员=5000.00"},
        };
        for (const CategoryCase& c : byCategory) {
            SCOPED_TRACE(c.period);
            summary->choosePeriod(c.period);
            std::map<QString, QString> rows;
            const payroll::PaySummary& s = summary->summary();
            for (int i = 0; i < int(s.rows().size()); ++i)
                if (s.rows()[size_t(i)].kind == payroll::PaySummary::RowKind::Detail)
                    rows[s.cells(i)[0]] = s.cells(i)[2];
            EXPECT_EQ(j(rows), c.rows);
        }
        // Period 2 as booked: 6602 for 管理人员, 6601 for 销售人员.
        EXPECT_EQ(j(voucher(2).filter(u("借"))), "6601 借 5000.00, 6602 借 11100.00");
    }

    // ---- The statistics over both periods: one column per period, the
    // totals of the sheet; by department, the sheet's subtotals.
    {
        const int stats = int(db->scalar("SELECT FFilterID FROM PAFilter WHERE fType = 4 ORDER BY rowid LIMIT 1")->toInt());
        struct StatCase {
            bool byDept;
        } const kinds[] = {{false}, {true}};
        for (const StatCase& k : kinds) {
            SCOPED_TRACE(k.byDept);
            WhenModal<payroll::dlgPayFilter>([stats](payroll::dlgPayFilter& d) {
                d.selectDefinition(stats);
                d.button(QStringLiteral("btnOK"))->click();
            });
            WhenModal<payroll::dlgEditStaticFilter>([&k](payroll::dlgEditStaticFilter& d) {
                (k.byDept ? d.OptStBy() : d.OptAll())->setChecked(true);
                d.cmbStBy()->setCurrentIndex(0);
                d.txtStartPeriod()->setValue(1);
                d.txtEndPeriod()->setValue(2);
                d.accept();
            });
            payroll::OpenPayReport(u("工资统计表"));
            auto* w = openedWindow<payroll::frmPayStatics>();
            ASSERT_TRUE(w);
            const payroll::PayStatistics& s = w->statistics();
            EXPECT_EQ(s.periods(), std::vector<int>({1, 2}));
            std::map<QString, QString> cellsByPage;  // "page/period" -> 应发工资
            for (const payroll::PayStatistics::Page& page : s.pages())
                for (const payroll::PayStatistics::Line& line : page.lines)
                    if (line.item == u("应发工资"))
                        for (size_t i = 0; i < line.values.size(); ++i)
                            cellsByPage[page.caption + u("/") + QString::number(s.periods()[i])] =
                                line.values[i].toString(2);
            std::map<QString, QString> want;
            for (int p : {1, 2}) {
                if (k.byDept) {
                    for (const auto& [dept, sum] : shown[p].grossByDept)
                        want[u("分类统计-部门：") + dept + u("/") + QString::number(p)] = sum;
                } else {
                    want[u("工资统计总表/") + QString::number(p)] = shown[p].grossTotal;
                }
            }
            EXPECT_EQ(j(cellsByPage), j(want));
        }
    }

    // ---- The pay slips: one per employee of the sheet, the same figures.
    {
        std::map<int, std::map<QString, QString>> slips;
        WhenModal<payroll::dlgPayFilter>([](payroll::dlgPayFilter& d) { d.button(QStringLiteral("btnOK"))->click(); });
        WhenModal<payroll::dlgPrintPay>([&](payroll::dlgPrintPay& d) {
            const auto& cols = d.slips().columns();
            int gross = -1;
            for (size_t c = 0; c < cols.size(); ++c)
                if (cols[c].name == u("应发工资"))
                    gross = int(c);
            for (int p : {1, 2}) {
                d.txtPeriod()->setValue(p);
                if (d.BuildSlipData())
                    for (int n = 0; n < d.slips().count(); ++n)
                        slips[p][d.slips().slip(n)[0]] = d.slips().slip(n)[gross];
            }
            d.reject();
        });
        payroll::OpenPayReport(u("工资条"));
        for (int p : {1, 2})
            EXPECT_EQ(j(slips[p]), j(shown[p].gross)) << p;
    }

    // ---- The distribution table: each category's 应发工资 as booked.
    {
        auto* table = report<payroll::frmPayDistrb>("工资费用分配表");
        ASSERT_TRUE(table);
        for (int p : {1, 2}) {
            SCOPED_TRACE(p);
            table->choosePeriod(p);
            const payroll::DistributionReport& r = table->report();
            QStringList rows;
            for (const auto& row : r.rows)
                rows << row.category + u("=") + row.total.toString(2);
            rows << u("合计=") + r.total.toString(2);
            // Period 2 as booked; period 1 by the categories the employees
            // hold now (E05's pay stood under 管理人员 when it was booked).
            EXPECT_EQ(j(rows), p == 2 ? "管理人员=11100.00, 销售人员=5000.00, 合计=16100.00"
                                      : "管理人员=6300.00, 销售人员=8200.00, 合计=14500.00");
        }
    }

    // ---- The bank salary file: every employee paid in the period with an
    // account, his net pay as the sheet shows it.
    {
        auto* bank = report<payroll::frmPayBank>("银行代发工资文件");
        ASSERT_TRUE(bank);
        for (int p : {1, 2}) {
            SCOPED_TRACE(p);
            bank->choosePeriod(p);
            std::map<QString, QString> paid;
            Money total;
            for (int r = 0; r < int(bank->rows().rows.size()); ++r) {
                const QStringList cells = bank->cellTexts(r);
                paid[cells[0].mid(5)] = cells[2];
                total += *Money::parse(cells[2]);
            }
            EXPECT_EQ(j(paid), j(shown[p].net));
            EXPECT_EQ(total.toString(2).toStdString(), shown[p].netTotal.toStdString());
        }
    }
}

}  // namespace
}  // namespace qb::test
