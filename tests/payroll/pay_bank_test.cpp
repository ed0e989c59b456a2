// The bank salary file: the layout's checks and save, the rows of a period
// with their cut values, the window's alert and export question, and the
// text file for the bank.
#include "basedata/item_maintenance.h"
#include "payroll/bank/bank_file.h"
#include "payroll/bank/dlgLocTxtFile.h"
#include "payroll/bank/dlgPayBankDef.h"
#include "payroll/bank/frmPayBank.h"
#include "payroll/dlgPayFilter.h"
#include "period/period_close.h"
#include "platform/profile/app_paths.h"
#include "platform/text/gbk_text.h"
#include "tests/payroll/payroll_fixture.h"
#include "tests/voucher/recording_print_host.h"

#include <QApplication>
#include <QCheckBox>
#include <QDir>
#include <QFile>
#include <QLabel>
#include <QLineEdit>
#include <QPushButton>
#include <QRadioButton>
#include <gtest/gtest.h>

namespace qb::test {
namespace {

using namespace payroll;

// Decodes the literals as UTF-8, so item names, captions and messages can be compared with the
// program's QStrings character by character.
QString u(const char* s) {
    return QString::fromUtf8(s);
}

// Sets up four employees for period 1. E1 is the plain case; the others each give the bank file a
// reason to leave them out: no account, no department, or a negative net pay. The tests lean on
// these exact figures, so a changed amount or account here moves expected texts throughout the
// suite.
class PayBank : public PayrollFixture {
protected:
    void SetUp() override {
        PayrollFixture::SetUp();
        // A fatal assertion in the base SetUp returns from that function alone; without this check
        // the lines below would run on a half-made set.
        if (HasFatalFailure())
            return;
        setItems({u("职员代码"), u("职员姓名"), u("部门"), u("银行账号"), u("实发工资")});
        employee("E1", "123456", "01");
        employee("E2", "", "01");
        employee("E3", "999", "");
        employee("E4", "12345678901234", "01");
        setValue(1, "E1", u("实发工资"), "1234.50");
        setValue(1, "E2", u("实发工资"), "100");
        setValue(1, "E3", u("实发工资"), "100");
        setValue(1, "E4", u("实发工资"), "-5");
        // Drops what the setup itself may have recorded, so that a test counting boxes or prompts
        // sees just its own.
        ui.clearRecords();
    }
    // The name is built from the code, which is why the window test expects "职员E1" and "职员E2". A
    // failed ASSERT leaves this helper but not its caller.
    void employee(const char* code, const char* account, const char* dept) {
        basedata::ItemRecord r;
        r.classId = 3;
        r.code = QString::fromLatin1(code);
        r.name = u("职员") + r.code;
        r.employee.group = category;
        r.employee.dept = QString::fromLatin1(dept);
        r.employee.bankAccount = QString::fromLatin1(account);
        auto ok = basedata::AddItem(*db, r);
        ASSERT_TRUE(ok.ok()) << ok.error().text.toStdString();
    }
    // A layout that passes every check. A constant column carries its text in the last field, the
    // other kinds carry the id of a pay item written as text, so setItems must have run before
    // this is called. The order is relied on by index: 0 constant, 1 account, 2 name, 3 amount.
    std::vector<BankFileLayoutRow> layout(int amountLength = 8, int accountLength = 10) {
        return {{u("单位"), BankColumnKind::Constant, 4, 0, u("A01")},
                {u("账号"), BankColumnKind::Attribute, accountLength, 0, QString::number(itemId(u("银行账号")))},
                {u("姓名"), BankColumnKind::Attribute, 8, 0, QString::number(itemId(u("职员姓名")))},
                {u("金额"), BankColumnKind::Amount, amountLength, 2, QString::number(itemId(u("实发工资")))}};
    }
};

TEST_F(PayBank, LayoutChecks) {
    const int bank = BankAccountItem(*db);
    ASSERT_EQ(bank, itemId(u("银行账号")));
    EXPECT_FALSE(CheckBankLayout(layout(), bank).has_value());
    // A row of -1 means the fault belongs to the layout as a whole and not to one line of it. The
    // -2 of the case without a fault is never compared, as the loop leaves that case before it
    // looks at the row.
    struct Case {
        std::function<void(std::vector<BankFileLayoutRow>&)> change;
        int row;
        const char* message;
    };
    // Every case spoils one thing in a valid layout. The decimals are tried on both sides of the
    // bound: with length 10, 9 decimals are refused and 8 are accepted, since 10 - 8 = 2. A
    // constant of one blank counts as missing.
    const Case cases[] = {
        {[](auto& l) { l.push_back(l[3]); }, -1, "必须且只能选择一个数字型工资项目！"},
        {[](auto& l) { l.erase(l.begin() + 3); }, -1, "必须且只能选择一个数字型工资项目！"},
        {[](auto& l) { l.erase(l.begin() + 1); }, -1, "无银行账号字段！"},
        {[](auto& l) { l[3].length = 10, l[3].decimals = 9; }, 3, "小数位数至少比总长度小2！"},
        {[](auto& l) { l[3].length = 10, l[3].decimals = 8; }, -2, ""},
        {[](auto& l) { l[0].payItem = " "; }, 0, "请输入常数值！"},
        {[](auto& l) { l[2].payItem.clear(); }, 2, "请选择工资项目！"},
        {[](auto& l) { l[2].name.clear(); }, 2, "请输入字段名称！"},
        {[](auto& l) { l[1].length = 0; }, 1, "请输入字段长度！"},
    };
    for (const Case& c : cases) {
        auto l = layout();
        c.change(l);
        const auto f = CheckBankLayout(l, bank);
        SCOPED_TRACE(c.message);
        // An empty message marks the layout that must pass.
        if (!*c.message) {
            EXPECT_FALSE(f.has_value());
            continue;
        }
        ASSERT_TRUE(f.has_value());
        EXPECT_EQ(f->message, u(c.message));
        EXPECT_EQ(f->row, c.row);
    }
    // The save replaces the layout and leaves the report width rows alone.
    ASSERT_TRUE(db->exec("INSERT INTO BankPayFile (FSNO, FItemName, FPayItemID) VALUES (-1, 'w', '5')").ok());
    // Counted after the insert and compared later, so the test does not depend on how many width
    // rows the set already holds.
    const auto widthRows = count("SELECT count(*) FROM BankPayFile WHERE FSNO < 0");
    // Saved twice on purpose: a save that added to the old rows would leave eight, and four are
    // expected below.
    ASSERT_TRUE(SaveBankLayout(*db, layout()).ok());
    ASSERT_TRUE(SaveBankLayout(*db, layout()).ok());
    EXPECT_EQ(count("SELECT count(*) FROM BankPayFile WHERE FSNO > 0"), 4);
    EXPECT_EQ(count("SELECT count(*) FROM BankPayFile WHERE FSNO < 0"), widthRows);
    auto read = ReadBankLayout(*db);
    ASSERT_TRUE(read.ok());
    EXPECT_EQ(read->at(3).decimals, 2);
    EXPECT_EQ(read->at(0).payItem, "A01");
}

TEST_F(PayBank, RowsCutToTheirWidths) {
    ASSERT_TRUE(SaveBankLayout(*db, layout(7)).ok());
    // Without "含无账号职员": E1 only (E2 has no account, E3 no department,
    // E4 a negative amount).
    auto rows = ReadBankFileRows(*db, 1, false);
    ASSERT_TRUE(rows.ok());
    ASSERT_EQ(rows->state, BankFileRows::State::Ok);
    ASSERT_EQ(rows->rows.size(), 1u);
    EXPECT_EQ(rows->amountColumn, 3);
    bool cut = false;
    const auto& l = rows->layout;
    EXPECT_EQ(BankCellText(l[0], rows->rows[0][0], &cut), "A01");
    EXPECT_EQ(BankCellText(l[1], rows->rows[0][1], &cut), "123456");
    // 7 places, 2 decimals: 4 integer digits hold 1234.50 whole.
    EXPECT_EQ(BankCellText(l[3], rows->rows[0][3], &cut), "1234.50");
    EXPECT_FALSE(cut);
    // With the flag set E2 joins E1. E3 and E4 stay out, so the flag lifts the account condition
    // and neither the department nor the negative amount one.
    auto all = ReadBankFileRows(*db, 1, true);
    ASSERT_TRUE(all.ok());
    EXPECT_EQ(all->rows.size(), 2u);

    struct Case {
        BankColumnKind kind;
        int length, decimals;
        Value value;
        const char* text;
        bool cut;
    };
    // A value too long loses its left end. For an amount the length includes the point: 6 places
    // with 2 decimals leave 6 - 2 - 1 = 3 integer digits, so 1234.50 becomes 234.50, while 4
    // places without decimals hold four digits. A negative amount becomes 0.00 and counts as cut.
    // Text is measured with two places per Chinese character: "工资账户" needs 8, so 4 places keep
    // "账户". A null gives an empty text and is not a cut.
    const Case cases[] = {
        {BankColumnKind::Amount, 6, 2, Value(*Money::parse("1234.50")), "234.50", true},  // one digit too long
        {BankColumnKind::Amount, 7, 2, Value(*Money::parse("1234.50")), "1234.50", false},
        {BankColumnKind::Amount, 4, 0, Value(*Money::parse("12345")), "2345", true},
        {BankColumnKind::Amount, 8, 2, Value(*Money::parse("-3")), "0.00", true},
        {BankColumnKind::Attribute, 4, 0, Value(u("123456")), "3456", true},
        {BankColumnKind::Attribute, 4, 0, Value(u("工资账户")), "账户", true},
        {BankColumnKind::Attribute, 4, 0, Value::null(), "", false},
    };
    for (const Case& c : cases) {
        BankFileLayoutRow row{u("x"), c.kind, c.length, c.decimals, QString()};
        bool wasCut = false;
        EXPECT_EQ(BankCellText(row, c.value, &wasCut), u(c.text)) << c.text;
        EXPECT_EQ(wasCut, c.cut) << c.text;
    }

    // A pay item of the layout taken out of the list.
    ASSERT_TRUE(db->exec("UPDATE PAItem SET FDeleted = 1 WHERE FItemName = ?", {u("职员姓名")}).ok());
    // The read itself succeeds; the deleted item is told through the state, so a caller has to
    // look at both.
    auto gone = ReadBankFileRows(*db, 1, false);
    ASSERT_TRUE(gone.ok());
    EXPECT_EQ(gone->state, BankFileRows::State::ItemDeleted);
}

// A closed period's file pays those paid in it: an employee taken out of
// payroll afterwards (不参与工资核算) keeps his pay of that period, as the
// period's pay sheet and slips show it.  In the current period he is paid
// nothing, as the pay-cost voucher and the entry window have it.
TEST_F(PayBank, AnEmployeeTakenOutOfPayrollKeepsThePeriodHeWasPaidIn) {
    ASSERT_TRUE(SaveBankLayout(*db, layout()).ok());
    employee("E5", "555", "01");
    setValue(1, "E5", u("实发工资"), "800");
    // Gives E5 a pay in period 2 as well, so that the empty list expected for that period comes
    // from his leaving payroll and not from a missing amount.
    setValue(2, "E5", u("实发工资"), "900");
    // The replies must be waiting before the close starts, because it asks its questions while it
    // runs.
    ui.answer({common::MsgResult::Yes, common::MsgResult::Yes, common::MsgResult::Yes});
    ASSERT_EQ(period::ClosePeriod(*db), period::RunOutcome::Done) << ui.prompts().join("|").toStdString();
    auto item = basedata::ReadItem(*db, 3, QStringLiteral("E5"));
    ASSERT_TRUE(item.ok() && item->has_value());
    // The whole record is read and written back with one field changed, so the name, department
    // and account stay as they were. Group 0 takes him out of payroll.
    basedata::ItemRecord r = **item;
    r.employee.group = 0;
    ASSERT_TRUE(basedata::ModifyItem(*db, r).ok());
    // Gives the rows as "account=amount" from columns 1 and 3 of the layout. It returns a value,
    // so ASSERT cannot be used inside it; the EXPECT reports a failed read and the test on rows
    // keeps it from being dereferenced.
    auto paid = [&](int period) {
        auto rows = ReadBankFileRows(*db, period, false);
        EXPECT_TRUE(rows.ok());
        QStringList out;
        if (rows)
            for (const auto& row : rows->rows)
                out << row[1].toText() + u("=") + row[3].toMoney().toString(2);
        return out.join(u(", ")).toStdString();
    };
    EXPECT_EQ(paid(1), "123456=1234.50, 555=800.00");
    EXPECT_EQ(paid(2), "");
}

TEST_F(PayBank, WindowTurnsCutRowsRedAndAsksBeforeTheExport) {
    // An amount of 6 places has room for three integer digits, so E1's 1234.50 is cut to 234.50
    // and the window has something to warn about.
    ASSERT_TRUE(SaveBankLayout(*db, layout(6)).ok());
    frmPayBank w(*db, 1);
    w.resize(900, 400);
    // Needed for the check of the alert below: isVisible is false for a child whose window is not
    // shown.
    w.show();
    w.LoadBankFile();
    // Loading a cut row warns through the label and the colour; the question is kept for the
    // export.
    EXPECT_TRUE(ui.boxes().empty()) << ui.prompts().join("|").toStdString();
    EXPECT_TRUE(w.outOfRange());
    EXPECT_TRUE(w.LAlert->isVisible());
    QColor back;
    // Row 1 of the grid is the heading, so the employees begin at row 2.
    EXPECT_EQ(w.ProvideBankRow(1, &back), u("单位|账号|姓名|金额|"));
    EXPECT_EQ(w.ProvideBankRow(2, &back), u("A01|123456|职员E1|234.50|"));
    EXPECT_EQ(back, QColor(255, 0, 0));
    // The question before the export; No stops it.
    ui.answer(common::MsgResult::No);
    w.exportRows();
    // Exactly one box: after No nothing further is asked or announced.
    ASSERT_EQ(ui.boxes().size(), 1u);
    EXPECT_EQ(ui.boxes()[0].prompt,
              u("数据越界!是否继续制作银行代发文件?") + "\r" + u("[建议退出,并仔细检查工资数据和文件格式设置.]"));
    EXPECT_TRUE(ui.boxes()[0].style & common::MsgStyle::DefaultButton2);

    // 含无账号职员 lists E2, whose amount fits; a layout that fits clears the alert.
    ASSERT_TRUE(SaveBankLayout(*db, layout(10)).ok());
    // Ticking the box reads layout and rows afresh, with no call of LoadBankFile. The new layout
    // must therefore be saved before this line, or the alert would still be judged by the 6
    // places.
    w.notOnlyBank->setChecked(true);
    EXPECT_FALSE(w.outOfRange());
    EXPECT_EQ(w.rows().rows.size(), 2u);
    EXPECT_EQ(w.ProvideBankRow(3, &back), u("A01||职员E2|100.00|"));
    EXPECT_EQ(back, QColor(255, 255, 255));
    // A period before the set started.
    ASSERT_TRUE(db->exec("UPDATE GLPref SET FStartPeriod = 2, FStartYear = FCurrYear").ok());
    ui.clearRecords();
    // The window already stands at period 1, so this call raises no box. The one box counted below
    // comes from the way back from period 2, and the refused change leaves the window at 2.
    w.choosePeriod(1);
    w.choosePeriod(2);
    w.choosePeriod(1);
    ASSERT_EQ(ui.boxes().size(), 1u);
    EXPECT_TRUE(ui.boxes()[0].prompt.startsWith(u("2024年1期尚未启用账套")));
    EXPECT_EQ(w.period(), 2);
    // Print and preview are logged under their own ids.
    RecordingPrintHost host;
    // The host is a local object, so the previous one is put back before it goes out of scope. The
    // checks between are EXPECTs, which do not return early and skip that step.
    LedgerPrintHost* previous = InstallLedgerPrintHost(&host);
    EXPECT_TRUE(w.Bar_Click(QStringLiteral("PrintPre")));
    EXPECT_TRUE(w.Bar_Click(QStringLiteral("Print")));
    InstallLedgerPrintHost(previous);
    auto logs = [this](const char* id, int state) {
        return count("SELECT count(*) FROM GLLog WHERE FFunctionID = ? AND FStatement = ?",
                     {QString::fromLatin1(id), state});
    };
    EXPECT_EQ(logs("G004012", 1), 1);
    EXPECT_EQ(logs("G004012", 3), 1);
    EXPECT_EQ(logs("G004043", 1), 1);
    w.close();
}

// The report dialog's bank file entry: 编辑... needs the bank account item,
// 确定 needs a layout (the focus goes to 编辑... and the dialog stays).
TEST_F(PayBank, PeriodDialogBankEntryNeedsTheAccountItemAndALayout) {
    // Replaces the fixture's items by a list without 银行账号, the one thing the layout dialog asks
    // for before it opens.
    setItems({u("职员代码"), u("职员姓名"), u("部门"), u("实发工资")});
    dlgPayFilter d(*db);
    d.setUpReport(u("银行代发工资文件"), [](int) { return true; });
    d.show();
    ASSERT_EQ(d.definitionId(), -4);
    QPushButton* edit = d.button(QStringLiteral("btnUpdate"));
    ASSERT_TRUE(edit->isEnabled());
    edit->click();
    EXPECT_EQ(ui.prompts(), QStringList{u("请首先将银行账号设置为工资项目！")});
    // Shows that the message came in place of the layout dialog and not in front of it.
    EXPECT_EQ(QApplication::activeModalWidget(), nullptr);

    // With the item the layout dialog opens.
    setItems({u("职员代码"), u("职员姓名"), u("部门"), u("银行账号"), u("实发工资")});
    bool layoutShown = false;
    // Registered before the click, since the click does not return while the modal dialog is open;
    // the reject ends it. The flag proves that the handler ran at all.
    WhenModal<dlgPayBankDef>([&](dlgPayBankDef& def) {
        layoutShown = true;
        def.reject();
    });
    edit->click();
    EXPECT_TRUE(layoutShown);

    // No layout: 确定 says so, the focus is on 编辑... and the dialog stays.
    ui.clearRecords();
    QTest::mouseClick(d.button(QStringLiteral("btnOK")), Qt::LeftButton);
    EXPECT_EQ(ui.prompts(), QStringList{u("无文件格式设置信息。")});
    EXPECT_TRUE(d.isVisible());
    // 0 is also the result of a rejected dialog, so this check means something only together with
    // the visibility above it.
    EXPECT_EQ(d.result(), 0);
    EXPECT_EQ(d.focusWidget(), edit);
    // A layout: 确定 closes it.
    ASSERT_TRUE(SaveBankLayout(*db, layout()).ok());
    ui.clearRecords();
    QTest::mouseClick(d.button(QStringLiteral("btnOK")), Qt::LeftButton);
    EXPECT_TRUE(ui.prompts().isEmpty());
    EXPECT_FALSE(d.isVisible());
    EXPECT_EQ(d.result(), int(QDialog::Accepted));
}

TEST_F(PayBank, TextLinesAndTheirPayColumn) {
    struct Case {
        const char* value;
        int length, decimals;
        bool point, zeros;
        const char* text;
    };
    // The length covers point and sign: -123.45 in 10 places becomes "-000123.45", and without the
    // point "-000012345". Zeros go between sign and digits, blanks go before the sign. Decimals
    // beyond the wanted ones are dropped, not rounded: 12.349 gives 012.34. A value longer than
    // the length is written whole, unlike the cells of the window, which are cut: 123456789.99
    // keeps its 12 characters.
    const Case cases[] = {
        {"1234.5", 10, 2, true, true, "0001234.50"},  {"1234.5", 10, 2, false, true, "0000123450"},
        {"1234.5", 10, 2, true, false, "   1234.50"}, {"123456789.99", 10, 2, true, true, "123456789.99"},
        {"12.349", 6, 2, true, true, "012.34"},       {"7", 4, 0, true, true, "0007"},
        // A negative pay keeps its sign in front of the padding.
        {"-123.45", 10, 2, true, true, "-000123.45"}, {"-123.45", 10, 2, false, true, "-000012345"},
        {"-123.45", 10, 2, true, false, "   -123.45"}, {"-0.5", 6, 2, true, true, "-00.50"},
        {"-1234567.5", 10, 2, true, true, "-1234567.50"},
    };
    for (const Case& c : cases)
        EXPECT_EQ(FormatBankPayValue(u(c.value), c.length, c.decimals, c.point, c.zeros), u(c.text)) << c.value;

    BankTextSettings s;
    s.sign = true;
    // Columns are counted from 1. The sign stands directly behind the second value, ahead of the
    // separator, and the separator also follows the last value.
    s.signColumn = 2;
    EXPECT_EQ(BankTextLine({"A", "B", "C"}, {}, s), u("A B|| C "));
    s.sign = false;
    s.separator = BankTextSettings::Separator::Tab;
    s.separatorCount = 3;
    EXPECT_EQ(BankTextLine({"A", "B"}, {}, s), u("A\t\t\tB\t\t\t"));
    s.separator = BankTextSettings::Separator::Blank;
    s.separatorCount = 1;
    s.payFormat = true;
    s.payColumn = 2;
    s.payLength = 8;
    s.keepPoint = true;
    // Blanks fill a value to its width and the separator comes after: "张三" takes 4 places, so 2
    // blanks reach 6 and a third separates. The pay column goes by its own length of 8 and is not
    // filled up to the 10 given for it; "x" gets 2 blanks and the separator.
    EXPECT_EQ(BankTextLine({u("张三"), "12.5", "x"}, {6, 10, 3}, s), u("张三   00012.50 x   "));
}

TEST_F(PayBank, TextFileModesAndAFailedAppendKeepsTheEarlierLines) {
    const QString target = path("bank.txt");
    // Mode 0 creates, 1 appends, 2 overwrites. An empty text means the mode suits the file as it
    // is; append needs an existing file and create needs a free name.
    EXPECT_EQ(BankTextModeRefusal(target, 1), u("对不起，该文件不存在！请重新选择打开文件的方式为：新建。"));
    EXPECT_EQ(BankTextModeRefusal(target, 0), QString());
    BankTextSettings s;
    s.firstLine = true;
    s.firstLineText = u("企业银行代号 工资总额 日期");
    ASSERT_TRUE(WriteBankTextFile(target, {u("甲 1 ")}, s).ok());
    EXPECT_EQ(BankTextModeRefusal(target, 0), u("对不起，该文件已存在！请重新选择打开文件的方式为：追加或覆盖。"));
    // Switched off for the append, so the heading is expected once, at the top of the file.
    s.firstLine = false;
    s.mode = 1;
    ASSERT_TRUE(WriteBankTextFile(target, {u("乙 2 ")}, s).ok());
    // Opened without the text flag, so the line ends are compared as the bytes on disk.
    auto read = [&] {
        QFile f(target);
        EXPECT_TRUE(f.open(QIODevice::ReadOnly));
        return f.readAll();
    };
    const QByteArray expected = ToGbk(u("企业银行代号 工资总额 日期\r\n甲 1 \r\n乙 2 \r\n"));
    EXPECT_EQ(read(), expected);
    // The target beside the target cannot be made: nothing changes.
    const QString part = path(QStringLiteral(".bank.txt.%1.part").arg(QCoreApplication::applicationPid()));
    // A folder under the name of the temporary file keeps that file from being created. It is
    // removed again further down, otherwise the overwrite would fail for the same reason.
    ASSERT_TRUE(QDir().mkpath(part));
    EXPECT_FALSE(WriteBankTextFile(target, {u("丙 3 ")}, s).ok());
    EXPECT_EQ(read(), expected);
    ASSERT_TRUE(QDir(part).removeRecursively());
    s.mode = 2;
    ASSERT_TRUE(WriteBankTextFile(target, {u("丁 4 ")}, s).ok());
    EXPECT_EQ(read(), ToGbk(u("丁 4 \r\n")));
}

TEST_F(PayBank, TextDialogRefusesTheModeAndKeepsSettingsOnCancel) {
    ASSERT_TRUE(SaveBankLayout(*db, layout()).ok());
    const QString target = path("dialog.txt");
    QFile existing(target);
    ASSERT_TRUE(existing.open(QIODevice::WriteOnly));
    existing.write("old\r\n");
    // Closed so that the old line is on disk before the dialog looks at the file and later appends
    // to it.
    existing.close();
    {
        dlgLocTxtFile d(*db, {u("单位"), u("账号"), u("姓名"), u("金额")}, {{"A01", "123456", u("甲"), "1234.50"}});
        d.txtFileName->setText(target);
        d.optNever->setChecked(true);
        d.ok();
        EXPECT_EQ(ui.lastBox().prompt, u("对不起，该文件已存在！请重新选择打开文件的方式为：追加或覆盖。"));
        d.chkSign->setChecked(true);
        d.txtSign->setText("##");
        // Leaving by cancel still stores the settings, including those changed after the refusal;
        // the next block starts from them.
        d.reject();
    }
    const BankTextSettings kept = ReadBankTextSettings();
    EXPECT_TRUE(kept.sign);
    EXPECT_EQ(kept.signText, "##");
    EXPECT_EQ(kept.fileName, target);
    {
        dlgLocTxtFile d(*db, {u("单位"), u("账号"), u("姓名"), u("金额")}, {{"A01", "123456", u("甲"), "1234.50"}});
        EXPECT_TRUE(d.chkSign->isChecked());
        d.optAppend->setChecked(true);
        ui.clearRecords();
        // The file name is not entered again: the dialog takes it from the kept settings, as it
        // does the sign, and the appended line lands behind "old".
        d.ok();
        EXPECT_EQ(ui.lastBox().prompt, u("成功导出代发工资文本文件！"));
    }
    QFile f(target);
    ASSERT_TRUE(f.open(QIODevice::ReadOnly));
    EXPECT_EQ(f.readAll(), ToGbk(u("old\r\nA01 123456## 甲 1234.50 \r\n")));
    // A name without a folder is written into the data folder.
    {
        dlgLocTxtFile d(*db, {u("单位")}, {{"A01"}});
        d.txtFileName->setText("relative.txt");
        d.optNever->setChecked(true);
        // The tick was kept from the dialogs before and would otherwise still be set here.
        d.chkSign->setChecked(false);
        d.ok();
    }
    EXPECT_TRUE(QFile::exists(QDir(DataFolder()).filePath("relative.txt")));
    EXPECT_FALSE(QFile::exists(QDir::current().filePath("relative.txt")));
}

}  // namespace
}  // namespace qb::test
