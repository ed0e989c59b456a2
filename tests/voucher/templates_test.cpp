// Voucher templates on a set made by CreateAccountSet and opened after a
// real logon: storing a voucher as a template, reading one back, the check
// and save of the editor, the types, the list and the entry window's use.

#include "admin/manager_db.h"
#include "admin/rights.h"
#include "admin/users_groups.h"
#include "common/app_session.h"
#include "common/ui_service.h"
#include "platform/command_bar/command_bar.h"
#include "platform/entry_form/integer_box.h"
#include "platform/entry_grid/entry_grid.h"
#include "tests/voucher/store_fixture.h"
#include "tests/admin/test_set.h"
#include "tests/voucher/voucher_window.h"
#include "voucher/frmVoucher.h"
#include "voucher/store/voucher_store.h"
#include "voucher/templates/dlgEditVchTemplate.h"
#include "voucher/templates/dlgVchTemp.h"
#include "voucher/templates/template_dialogs.h"
#include "voucher/templates/template_store.h"

#include "db/lookups.h"

#include <QApplication>
#include <QCheckBox>
#include <QComboBox>
#include <QLineEdit>
#include <QListWidget>
#include <QPushButton>
#include <QTest>
#include <QTimer>
#include <QTreeWidget>
#include <sqlite3.h>

namespace qb::test {
namespace {

using namespace qb::voucher;
namespace MsgResult = common::MsgResult;

// Adds a foreign currency and a customer-only account to the voucher set, and offers a stored
// two-line template and a way to operate modal dialogs. The editor and entry window fixtures below
// build on it.
class TemplatesTest : public VoucherStoreFixture {
protected:
    void SetUp() override {
        VoucherStoreFixture::SetUp();
        // The id USD and the name 美元 differ, so tests can tell which of the two is stored and
        // which is shown.
        ASSERT_TRUE(db->exec("INSERT OR IGNORE INTO GLCy (FCyID, FCyName, FOper, FBegRate) VALUES ('USD', ?, '*', 7)",
                             {QStringLiteral("美元")})
                        .ok());
        addAccount("6602", QStringLiteral("销售费用"));
        // addAccount was called without a class and left FCustomer off. This turns on several
        // classes with customers alone, so 6602 takes a customer but refuses a department; the
        // check and lookup tests depend on both halves.
        ASSERT_TRUE(db->exec("UPDATE GLAcct SET FMutiCls = 1, FCustomer = 1, FDepartment = 0, FEmployee = 0 "
                             "WHERE FAcctID = '6602'")
                        .ok());
        ui.clearRecords();
    }
    // Runs `act` on the next modal dialog once it shows.
    static void whenModal(std::function<void(QWidget*)> act) {
        // A zero timer fires from the next event loop that runs, so whenModal has to be called
        // before the blocking call that opens the dialog. `act` is captured by value because it
        // runs after whenModal has returned, and it must close the dialog or the blocking call
        // does not come back.
        QTimer::singleShot(0, [act] {
            QWidget* w = QApplication::activeModalWidget();
            ASSERT_NE(w, nullptr);
            act(w);
        });
    }
    std::int64_t storeTemplate(const QString& name, std::int64_t type, bool daily, QDate date = {},
                               const QString& group = QStringLiteral("记")) {
        // Stores a balanced pair, 5501 debit 100 against 100201 credit 100, with 3 attachments.
        // Type 0 stands for no type, a default date leaves the template undated, and cells not set
        // here stay empty, which makes SaveTemplateDraft fill in the base currency.
        TemplateDraft d;
        d.name = name;
        d.group = group;
        d.date = date;
        d.attachment = 3;
        d.typeId = type;
        d.daily = daily;
        TemplateRow a{}, b{};
        a[TemplateCol::Exp] = QStringLiteral("付费用");
        a[TemplateCol::Acct] = "5501";
        a[TemplateCol::Debit] = "100";
        b[TemplateCol::Exp] = QStringLiteral("付银行");
        b[TemplateCol::Acct] = "100201";
        b[TemplateCol::Credit] = "100";
        d.rows = {a, b};
        // Id 0 asks for a new template. On failure the EXPECT records it and the caller receives
        // 0, which is also what "no template" looks like.
        auto id = SaveTemplateDraft(*db, 0, d, QStringLiteral("Manager"));
        EXPECT_TRUE(id.ok());
        return id.valueOr(0);
    }
};

TEST_F(TemplatesTest, VoucherSavedWithTheDefaultTicksLeavesTheUntickedFieldsNull) {
    auto h = header(QStringLiteral("记"), 12);
    // The debit entry gets a quantity, price, foreign amount and settlement number (2 x 50 = 100),
    // so a Null in the stored line shows that the field was left out and not that the voucher
    // lacked it.
    auto debit = entry("5501", Money::units(100), {});
    debit.FQty = 2.0;
    debit.FPrice = 50.0;
    debit.FFcyAmt = Money::units(100);
    debit.FSettleNo = "A1";
    auto credit = entry("100201", {}, Money::units(100));
    credit.FPrice = QString();  // a loaded entry without price
    auto id = StoreVoucherAsTemplate(*db, h, {debit, credit}, QStringLiteral("工资"), 0, false,
                                     DefaultTemplateFieldTicks(), QStringLiteral("Manager"));
    ASSERT_TRUE(id.ok());
    // The header carries 2024-01-15, yet fDate has to be Null: the date is not among the default
    // ticks, while group and attachment count are.
    EXPECT_EQ(count("SELECT count(*) FROM GLVchTemplate WHERE FID = ? AND fDate IS NULL AND FTypeID = 0 AND "
                    "FVchGroup = ? AND FAttachment = 1",
                    {*id, QStringLiteral("记")}),
              1);
    // The expected 2 means that both lines, debit and credit, meet every condition.
    EXPECT_EQ(count("SELECT count(*) FROM GLVchTemplate1 WHERE FGroupID = ? AND FFcyAmt IS NULL AND FQty IS NULL "
                    "AND FDebit IS NULL AND FCredit IS NULL AND FSettleNo IS NULL AND FExp IS NOT NULL",
                    {*id}),
              2);
    // The price is stored where the entry has one, Null where it has none.
    EXPECT_EQ(count("SELECT count(*) FROM GLVchTemplate1 WHERE FGroupID = ? AND FIndex = 0 AND FPrice = 50", {*id}), 1);
    EXPECT_EQ(count("SELECT count(*) FROM GLVchTemplate1 WHERE FGroupID = ? AND FIndex = 1 AND FPrice IS NULL", {*id}),
              1);
    // The voucher made from it shows 0 or empty there.
    VoucherHeader into = header(QStringLiteral("记"), 0);
    // Reading back must turn the Null columns into zero amounts and empty text, since the entry
    // window works with values and not with Null.
    std::vector<VoucherEntry> entries;
    ASSERT_TRUE(ReadTemplateIntoVoucher(*db, *id, into, entries));
    ASSERT_EQ(entries.size(), 2u);
    EXPECT_TRUE(entries[0].FDebit.isZero());
    EXPECT_TRUE(entries[0].FFcyAmt.isZero());
    EXPECT_EQ(entries[0].FQty.toDouble(), 0);
    EXPECT_EQ(entries[0].FSettleNo, QString());
    EXPECT_EQ(entries[0].FAcctID, "5501");
}

// The proposed name is the entry's summary, trimmed and cut to ten characters: the
// fifteen-character case keeps its first ten. A summary of blanks falls back to group and number,
// here 记 and 12.
TEST_F(TemplatesTest, ProposedNames) {
    auto h = header(QStringLiteral("记"), 12);
    const struct {
        QString summary;
        QString name;
    } cases[] = {{"   ", QStringLiteral("记12")},
                 {QStringLiteral("一二三四五六七八九十一二三四五"), QStringLiteral("一二三四五六七八九十")},
                 {QStringLiteral("  付房租 "), QStringLiteral("付房租")}};
    for (const auto& c : cases) {
        auto e = entry("5501", Money::units(1), {});
        e.FExp = c.summary;
        EXPECT_EQ(ProposedTemplateName(h, {e}), c.name) << c.summary.toStdString();
    }
}

TEST_F(TemplatesTest, ReadingATemplateSetsOnlyWhatItHolds) {
    setPref("fModifyVchNum", true);
    // Takes numbers 1 and 2 in period 1 only. The undated template therefore gets number 3 below,
    // while the one dated in March finds period 3 empty and gets number 1.
    storeNumbers(QStringLiteral("记"), {1, 2});
    setPref("fModifyVchNum", false);
    const auto noDate = storeTemplate(QStringLiteral("无日期"), 0, true);
    // An empty group is passed to override the default 记, so that the read has to keep the
    // voucher's own group.
    const auto dated = storeTemplate(QStringLiteral("三月"), 0, true, QDate(2024, 3, 5), QString());
    {
        VoucherHeader h = header(QStringLiteral("记"), 0);
        // Set to a value other than the template's 3, so the check below proves that the
        // attachment count is overwritten while the date, which this template lacks, is kept.
        h.FAttachment = 9;
        std::vector<VoucherEntry> e;
        ASSERT_TRUE(ReadTemplateIntoVoucher(*db, noDate, h, e));
        EXPECT_EQ(h.FDate.toDate(), QDate(2024, 1, 15));
        EXPECT_EQ(h.FAttachment.toInt(), 3);
        EXPECT_EQ(h.FNum, 3);
        ASSERT_EQ(e.size(), 2u);
        EXPECT_EQ(e[1].FCredit, Money::units(100));
        EXPECT_EQ(e[1].FCyID, "RMB");  // a blank currency is stored as the base one
    }
    {
        // The date brings its period along, and the number is proposed there.
        VoucherHeader h = header(QStringLiteral("记"), 0);
        std::vector<VoucherEntry> e;
        ASSERT_TRUE(ReadTemplateIntoVoucher(*db, dated, h, e));
        EXPECT_EQ(h.FDate.toDate(), QDate(2024, 3, 5));
        EXPECT_EQ(h.FPeriod, 3);
        EXPECT_EQ(h.FGroup, QStringLiteral("记"));  // a template without group keeps the voucher's
        EXPECT_EQ(h.FNum, 1);
    }
    // A template that is gone leaves the voucher as it was.
    ASSERT_TRUE(DeleteTemplate(*db, dated).valueOr(false));
    // Number 7 is not the one that would be proposed (3), and the single entry differs from the
    // template's two, so any partial read would show up.
    VoucherHeader h = header(QStringLiteral("记"), 7);
    std::vector<VoucherEntry> e = {entry("5501", Money::units(1), {})};
    EXPECT_FALSE(ReadTemplateIntoVoucher(*db, dated, h, e));
    EXPECT_EQ(h.FNum, 7);
    EXPECT_EQ(e.size(), 1u);
    EXPECT_EQ(count("SELECT count(*) FROM GLVchTemplate1 WHERE FGroupID = ?", {dated}), 0);
}

// One template of each kind: of the deleted type, of another type, and of no type. Type 0 must not
// be mistaken for the deleted one.
TEST_F(TemplatesTest, DeletingATypeTakesItsTemplatesAndNothingElse) {
    const auto payroll = AddTemplateType(*db, QStringLiteral("工资")).valueOr(0);
    const auto rent = AddTemplateType(*db, QStringLiteral("房租")).valueOr(0);
    const auto a = storeTemplate("a", payroll, true);
    const auto b = storeTemplate("b", rent, true);
    const auto c = storeTemplate("c", 0, true);
    // valueOr(false) here and valueOr(true) in the last check are chosen so that a database error
    // fails either expectation instead of passing as the wanted answer.
    ASSERT_TRUE(DeleteTemplateType(*db, payroll).valueOr(false));
    EXPECT_FALSE(TemplateExists(*db, a));
    EXPECT_TRUE(TemplateExists(*db, b));
    EXPECT_TRUE(TemplateExists(*db, c));
    EXPECT_EQ(count("SELECT count(*) FROM GLVchTemplate1 WHERE FGroupID = ?", {a}), 0);
    // Templates b and c remain with two lines each, hence 4.
    EXPECT_EQ(count("SELECT count(*) FROM GLVchTemplate1"), 4);
    EXPECT_EQ(count("SELECT count(*) FROM GLVchTemplateType"), 1);
    // A type gone meanwhile: nothing to delete.
    EXPECT_FALSE(DeleteTemplateType(*db, payroll).valueOr(true));
}

// CheckTemplateDraft separates hard stops, returned in `stop`, from soft problems, returned as a
// list the user may accept. It also tidies the draft in place, which is why the rows are inspected
// after the call.
TEST_F(TemplatesTest, CheckStopsAtBothSidesAndListsTheSoftProblems) {
    const auto type = AddTemplateType(*db, QStringLiteral("工资")).valueOr(0);
    TemplateDraft d;
    d.name = QStringLiteral("检查");
    d.typeId = type;
    TemplateRow unknown{}, single{}, usd{}, both{};
    // The blanks around the code are there to be trimmed: the draft holds "9999" afterwards,
    // although the account does not exist.
    unknown[TemplateCol::Acct] = " 9999 ";
    single[TemplateCol::Acct] = "5501";
    single[TemplateCol::Cust] = "C01";  // no several classes: emptied
    single[TemplateCol::Trans] = "T1";
    single[TemplateCol::Qty] = "2";
    // 6602 accounts for customers only. NOPE is therefore looked up and reported as missing,
    // whereas D1 is reported because the account keeps no departments at all.
    usd[TemplateCol::Acct] = "6602";
    usd[TemplateCol::Cy] = "usd";  // an id passes
    usd[TemplateCol::Dept] = "D1";
    usd[TemplateCol::Cust] = "NOPE";
    d.rows = {unknown, single, usd};
    TemplateCheckResult r = CheckTemplateDraft(*db, 0, true, d);
    EXPECT_EQ(r.stop, TemplateCheckResult::None);
    // The list is compared in order. Messages count entries from 1, so the draft's rows[0] is 分录1.
    EXPECT_EQ(r.problems, (QStringList{QStringLiteral("分录1  科目不存在"), QStringLiteral("分录2  科目无往来业务核算"),
                                       QStringLiteral("分录2  科目无数量金额辅助核算"),
                                       QStringLiteral("分录3  往来单位代码不存在"),
                                       QStringLiteral("分录3  科目不下设部门核算")}));
    EXPECT_EQ(d.rows[0][TemplateCol::Acct], "9999");
    EXPECT_EQ(d.rows[1][TemplateCol::Cust], QString());

    // A row with both sides ends the check there, whatever came before.
    both[TemplateCol::Debit] = "100";
    both[TemplateCol::Credit] = "50";
    d.rows.push_back(both);
    // Without a type the draft would also earn the "no type chosen" problem. The hard stop has to
    // suppress it together with the problems of the earlier rows.
    d.typeId = 0;
    r = CheckTemplateDraft(*db, 0, true, d);
    EXPECT_EQ(r.stop, TemplateCheckResult::BothSides);
    // stopRow counts from 0, unlike the numbers in the messages, so the fourth row is reported as
    // 3.
    EXPECT_EQ(r.stopRow, 3);
    EXPECT_TRUE(r.problems.isEmpty());

    // Names: blank, and taken by another template (the own one is fine).
    const auto taken = storeTemplate(QStringLiteral("工资"), 0, true);
    d.rows.clear();
    d.name = "  ";
    EXPECT_EQ(CheckTemplateDraft(*db, 0, true, d).stop, TemplateCheckResult::BlankName);
    d.name = QStringLiteral("工资");
    EXPECT_EQ(CheckTemplateDraft(*db, 0, true, d).stop, TemplateCheckResult::DuplicateName);
    // An id other than the owner's makes the same name a duplicate, while the owner's own id in
    // the next call passes. Only the missing type, still 0 from above, is then left to report.
    EXPECT_EQ(CheckTemplateDraft(*db, taken + 1, false, d).stop, TemplateCheckResult::DuplicateName);
    r = CheckTemplateDraft(*db, taken, false, d);
    EXPECT_EQ(r.stop, TemplateCheckResult::None);
    EXPECT_EQ(r.problems, QStringList{QStringLiteral("未选择模式凭证类别")});
}

// Follows one draft through its life: stored as new, stored again under its id, loaded back, and
// stored once more after deletion.
TEST_F(TemplatesTest, SavingADraftAgainReplacesItsLines) {
    TemplateDraft d;
    d.name = QStringLiteral("两次");
    TemplateRow a{}, empty{};
    a[TemplateCol::Acct] = "5501";
    a[TemplateCol::Cy] = QStringLiteral("美元");
    // The thousands separator has to be accepted. Money keeps four decimals, so 1,234.5 becomes
    // the raw value 12345000 expected below.
    a[TemplateCol::Debit] = "1,234.5";
    d.rows = {a, empty};
    const auto id = SaveTemplateDraft(*db, 0, d, "Manager").valueOr(0);
    ASSERT_GT(id, 0);
    // Names are stored as ids, blank currencies as the base one; empty
    // quantity and price are 0, never Null.
    EXPECT_EQ(count("SELECT count(*) FROM GLVchTemplate1 WHERE FGroupID = ? AND FIndex = 0 AND FCyID = 'USD' "
                    "AND FDebit = ? AND FQty = 0 AND FPrice = 0",
                    {id, Money::fromRaw(12345000)}),
              1);
    // SaveTemplateDraft keeps an empty row as a line of its own, with blank account, Null class
    // and the base currency.
    EXPECT_EQ(count("SELECT count(*) FROM GLVchTemplate1 WHERE FGroupID = ? AND FIndex = 1 AND FCyID = 'RMB' "
                    "AND FAcctID = '' AND FClsID IS NULL",
                    {id}),
              1);
    // The second save has one row fewer. A count of 1 shows that the old lines were removed first,
    // and the unchanged id and template count show that no second template was made.
    d.rows = {a};
    EXPECT_EQ(SaveTemplateDraft(*db, id, d, "Manager").valueOr(0), id);
    EXPECT_EQ(count("SELECT count(*) FROM GLVchTemplate1 WHERE FGroupID = ?", {id}), 1);
    EXPECT_EQ(count("SELECT count(*) FROM GLVchTemplate"), 1);
    // Loaded back for the editor, the currency shows its name.
    const auto loaded = LoadTemplateDraft(*db, id);
    ASSERT_TRUE(loaded);
    ASSERT_EQ(loaded->rows.size(), 1u);
    EXPECT_EQ(loaded->rows[0][TemplateCol::Cy], QStringLiteral("美元"));
    // The editor gets its amounts as plain text with two decimals and no thousands separator,
    // whatever form was typed.
    EXPECT_EQ(loaded->rows[0][TemplateCol::Debit], "1234.50");
    // One deleted by another user meanwhile is stored as a new template.
    ASSERT_TRUE(DeleteTemplate(*db, id).valueOr(false));
    // The old id no longer exists, so the save must not update nothing and report success; a
    // larger id proves that a new row was inserted.
    EXPECT_GT(SaveTemplateDraft(*db, id, d, "Manager").valueOr(0), id);
}

// --- dialogs ---------------------------------------------------------------

TEST_F(TemplatesTest, SaveDialogRefusesATakenNameAndStoresTypeZeroAfterYes) {
    storeTemplate(QStringLiteral("工资"), 0, true);
    auto h = header(QStringLiteral("记"), 12);
    std::vector<VoucherEntry> e = {entry("5501", Money::units(5), {}), entry("100201", {}, Money::units(5))};
    // Runs inside SaveVoucherAsTemplate below, while that call is blocked in the dialog. All
    // clicks and answers have to be arranged here.
    whenModal([this](QWidget* w) {
        auto* d = qobject_cast<dlgVchTempSave*>(w);
        ASSERT_NE(d, nullptr);
        EXPECT_EQ(d->txtName->text(), QStringLiteral("摘要"));
        // OK needs a name and a tick.
        d->txtName->setText("  ");
        EXPECT_FALSE(d->btnOK->isEnabled());
        d->txtName->setText(QStringLiteral(" 工资 "));
        EXPECT_TRUE(d->btnOK->isEnabled());
        // Unticking every field must disable OK even though the name is valid. Ticking item 0, the
        // voucher group, is enough to enable it again.
        for (int i = 0; i < d->lstField->count(); ++i)
            d->lstField->item(i)->setCheckState(Qt::Unchecked);
        EXPECT_FALSE(d->btnOK->isEnabled());
        d->lstField->item(0)->setCheckState(Qt::Checked);
        d->btnOK->click();
        // The taken name is refused before the question about the missing type is asked: that
        // question is counted twice further down, once for each of the two later clicks.
        EXPECT_EQ(ui.prompts().value(0), QStringLiteral("已存在相同名称的模式凭证,请修改名称。"));
        // The dialog writes the trimmed name back into the box, so the blanks typed around it are
        // gone.
        EXPECT_EQ(d->txtName->text(), QStringLiteral("工资"));
        EXPECT_TRUE(d->isVisible());
        d->txtName->setText(QStringLiteral("工资二"));
        // The answers are used up in order: No for the next click, which keeps the dialog open,
        // and Yes for the one after it, which stores the template.
        ui.answer({MsgResult::No, MsgResult::Yes});
        d->btnOK->click();  // No: stays open
        EXPECT_TRUE(d->isVisible());
        d->btnOK->click();
    });
    EXPECT_TRUE(SaveVoucherAsTemplate(*db, h, e));
    EXPECT_EQ(ui.prompts().count(QStringLiteral("未选择模式凭证类别，是否继续？")), 2);
    EXPECT_EQ(count("SELECT count(*) FROM GLVchTemplate WHERE FName = ? AND FTypeID = 0 AND FVchGroup = ?",
                    {QStringLiteral("工资二"), QStringLiteral("记")}),
              1);
    // Only the group was ticked: the lines carry nothing.
    EXPECT_EQ(count("SELECT count(*) FROM GLVchTemplate1 WHERE FExp IS NULL AND FAcctID IS NULL"), 2);
    // No entries: nothing to ask.
    ui.clearRecords();
    EXPECT_FALSE(SaveVoucherAsTemplate(*db, h, {}));
    EXPECT_EQ(ui.prompts(), QStringList{QStringLiteral("无凭证分录。")});
}

TEST_F(TemplatesTest, TypeDialogAddsTrimmedAndRefusesAnotherTypesName) {
    ASSERT_TRUE(AddTemplateType(*db, QStringLiteral("工资")).ok());
    ASSERT_TRUE(AddTemplateType(*db, QStringLiteral("房租")).ok());
    dlgEditVchTempType d(*db);
    ASSERT_EQ(d.lstTempType->count(), 2);
    EXPECT_EQ(d.txtTypeName->text(), QStringLiteral("工资"));
    // closeOrConfirm depends on the state: after add() or rename() it confirms the typed name, and
    // success returns the dialog to Browsing.
    d.add();
    d.txtTypeName->setText(QStringLiteral("  水电 "));
    d.closeOrConfirm();
    EXPECT_EQ(d.state(), dlgEditVchTempType::Browsing);
    EXPECT_EQ(FindTemplateType(*db, QStringLiteral("水电")) > 0, true);
    // Renaming to another type's name is refused and the list stays.
    d.lstTempType->setCurrentRow(0);
    d.rename();
    d.txtTypeName->setText(QStringLiteral("房租"));
    d.closeOrConfirm();
    EXPECT_EQ(ui.prompts().value(0), QStringLiteral("模式凭证类别已经存在。"));
    // A refused name leaves the dialog in Renaming, so the user can correct it; only cancel()
    // gives the old name back.
    EXPECT_EQ(d.state(), dlgEditVchTempType::Renaming);
    d.cancel();
    EXPECT_EQ(d.lstTempType->item(0)->text(), QStringLiteral("工资"));
    EXPECT_EQ(count("SELECT count(*) FROM GLVchTemplateType WHERE FTypeName = ?", {QStringLiteral("工资")}), 1);
    // The same type in other letter case is a rename.
    ASSERT_TRUE(AddTemplateType(*db, "abc").ok());
    // A second dialog is needed because "abc" was added straight to the database after the first
    // one had read its list.
    dlgEditVchTempType again(*db);
    // Row 3 is "abc", after 工资, 房租 and 水电.
    again.lstTempType->setCurrentRow(3);
    again.rename();
    again.txtTypeName->setText("ABC");
    // The new name differs from the type's own only in letter case, so the duplicate check must
    // not count the type being renamed as another one.
    again.closeOrConfirm();
    EXPECT_EQ(count("SELECT count(*) FROM GLVchTemplateType WHERE FTypeName = 'ABC'"), 1);
}

TEST_F(TemplatesTest, ListHidesTemplatesNotFrequentAndTheTreeShowsThem) {
    const auto type = AddTemplateType(*db, QStringLiteral("工资")).valueOr(0);
    const auto daily = storeTemplate(QStringLiteral("常用"), type, true);
    const auto rare = storeTemplate(QStringLiteral("少用"), 0, false);
    dlgVchTemp d(*db);
    EXPECT_EQ(d.state(), dlgVchTemp::ManageList);
    // Only the frequent template is listed while the box has its initial state; the rare one
    // appears after the click.
    ASSERT_EQ(d.lstVch->topLevelItemCount(), 1);
    EXPECT_EQ(d.lstVch->topLevelItem(0)->text(3), QStringLiteral("工资"));
    EXPECT_EQ(d.lstVch->topLevelItem(0)->text(4), "X");
    d.chkDaily->click();
    ASSERT_EQ(d.lstVch->topLevelItemCount(), 2);
    EXPECT_EQ(d.lstVch->topLevelItem(1)->text(3), QString());
    // Turns the filter back on before the switch, so the rare template in the tree shows that the
    // tree ignores it. This is also why the box is disabled there.
    d.chkDaily->click();
    d.switchMode();
    EXPECT_EQ(d.state(), dlgVchTemp::ManageTree);
    // The type node first, holding its template; the type-0 one at the top.
    ASSERT_EQ(d.tvTempVch->topLevelItemCount(), 2);
    QTreeWidgetItem* typeNode = d.tvTempVch->topLevelItem(0);
    // Nodes carry a text key in UserRole + 1, "NP" and the type id for a type, "N" and the
    // template id for a template. UserRole itself holds the bare template id.
    EXPECT_EQ(typeNode->data(0, Qt::UserRole + 1).toString(), "NP" + QString::number(type));
    ASSERT_EQ(typeNode->childCount(), 1);
    EXPECT_EQ(typeNode->child(0)->data(0, Qt::UserRole + 1).toString(), "N" + QString::number(daily));
    // A template node's text is the name, sixteen spaces and then the voucher group.
    EXPECT_TRUE(typeNode->child(0)->text(0).startsWith(QStringLiteral("常用") + QString(16, ' ') + QStringLiteral("记")));
    EXPECT_EQ(d.tvTempVch->topLevelItem(1)->data(0, Qt::UserRole).toLongLong(), rare);
    EXPECT_FALSE(d.chkDaily->isEnabled());
    // A type node selects no template.
    d.tvTempVch->setCurrentItem(typeNode);
    EXPECT_FALSE(d.btnModify->isEnabled());
    EXPECT_FALSE(d.btnDelete->isEnabled());
    d.tvTempVch->setCurrentItem(typeNode->child(0));
    EXPECT_TRUE(d.btnModify->isEnabled());
    // Deleting asks first and takes the lines along.
    ui.answer(MsgResult::Yes);
    d.deleteTemplate();
    EXPECT_EQ(ui.prompts().value(0), QStringLiteral("是否删除模式凭证“常用”?"));
    EXPECT_FALSE(TemplateExists(*db, daily));
    EXPECT_EQ(count("SELECT count(*) FROM GLVchTemplate1 WHERE FGroupID = ?", {daily}), 0);
}

TEST_F(TemplatesTest, PickingReturnsTheChoiceAndTheDefaultFlag) {
    const auto id = storeTemplate(QStringLiteral("常用"), 0, true);
    // Starts at -1, a value no pick produces, so the later checks prove that ShowLookup wrote the
    // result itself: the template's id after OK and 0 after a cancelled pick.
    std::int64_t chosen = -1;
    bool makeDefault = false;
    whenModal([](QWidget* w) {
        auto* d = qobject_cast<dlgVchTemp*>(w);
        ASSERT_NE(d, nullptr);
        EXPECT_TRUE(d->btnOK->isVisible());
        EXPECT_TRUE(d->chkDefaultNew->isChecked());
        EXPECT_EQ(d->btnClose->text(), QStringLiteral("关闭"));
        d->btnOK->click();
    });
    EXPECT_TRUE(dlgVchTemp::ShowLookup(*db, chosen, makeDefault));
    EXPECT_EQ(chosen, id);
    EXPECT_TRUE(makeDefault);
    whenModal([](QWidget* w) { static_cast<QDialog*>(w)->reject(); });
    EXPECT_FALSE(dlgVchTemp::ShowLookup(*db, chosen, makeDefault));
    EXPECT_EQ(chosen, 0);
    // Counts the picker's log rows by outcome: statement 3 follows an accepted pick and 4 a
    // cancelled one.
    auto logged = [this](int state) {
        return count("SELECT count(*) FROM GLLog WHERE FFunctionID = 'C004' AND FStatement = ?", {state});
    };
    EXPECT_EQ(logged(3), 1);
    EXPECT_EQ(logged(4), 1);  // 关闭 (and Esc) log the cancelled pick
    // The close box only hides the window: no choice, nothing logged.
    whenModal([](QWidget* w) { w->close(); });
    // Set back to -1 because the rejected pick already left 0 there, which would hide a call that
    // writes nothing.
    chosen = -1;
    EXPECT_FALSE(dlgVchTemp::ShowLookup(*db, chosen, makeDefault));
    EXPECT_EQ(chosen, 0);
    EXPECT_EQ(logged(4), 1);
}

// A template table that cannot be read is no empty list: the window says
// "账套发生错误!" and goes, when it opens and when a refresh fails while it
// is open.
TEST_F(TemplatesTest, AnUnreadableTemplateTableEndsTheWindowWithTheSetError) {
    storeTemplate(QStringLiteral("常用"), 0, true);
    bool shown = false;
    // whenModal does not fit here, since it expects a dialog to be open. This timer expects none,
    // and closes one that opens anyway so the test cannot hang.
    QTimer::singleShot(0, [&shown] {
        if (auto* d = qobject_cast<dlgVchTemp*>(QApplication::activeModalWidget())) {
            shown = true;
            d->closeWindow();
        }
    });
    // Armed directly before the call under test, after the template is stored, so that the failure
    // hits the window's read and not the preparation.
    db->injectFailure(SQLITE_IOERR);  // the list's first read
    std::int64_t chosen = -1;
    bool makeDefault = false;
    EXPECT_FALSE(dlgVchTemp::ShowLookup(*db, chosen, makeDefault));
    EXPECT_FALSE(shown);
    EXPECT_EQ(chosen, 0);
    EXPECT_EQ(ui.prompts(), QStringList{QStringLiteral("账套发生错误!")});
    // Lets the zero timer run now if no event loop has done so yet. It refers to the local `shown`
    // and must not stay pending for a later dialog.
    QApplication::processEvents();

    ui.clearRecords();
    // The second half opens the window on a readable table, moves to the tree, and then makes the
    // refresh caused by switching back fail.
    dlgVchTemp d(*db);
    d.switchMode();  // the tree
    d.show();
    ASSERT_EQ(d.tvTempVch->topLevelItemCount(), 1);
    db->injectFailure(SQLITE_IOERR);
    d.switchMode();
    EXPECT_TRUE(d.broken());
    EXPECT_FALSE(d.isVisible());
    EXPECT_EQ(d.result(), QDialog::Rejected);
    EXPECT_EQ(ui.prompts(), QStringList{QStringLiteral("账套发生错误!")});
}

TEST_F(TemplatesTest, LauncherRefusesAUserWhoMayNotModifyVouchers) {
    ASSERT_TRUE(AddClerk(*db));
    ASSERT_TRUE(logOnAndOpen(file, QStringLiteral("clerk"))) << ui.prompts().join("|").toStdString();
    // The logon opened the set anew, so the pointer from SetUp is replaced before the queries
    // below use it.
    db = db::CurrentDb();
    // A precondition: if the clerk held this right, the refusal tested below would prove nothing.
    ASSERT_FALSE(admin::HasAccess(0, 1, 8, false));
    ui.clearRecords();
    OpenVoucherTemplates();  // refused before any window opens
    EXPECT_EQ(ui.prompts(), QStringList{QStringLiteral("您没有凭证新增或凭证修改的权限，不能使用模式凭证管理功能！")});
    // The refusal leaves exactly one log row, statement 2, and no row that would suggest the
    // window was opened.
    EXPECT_EQ(count("SELECT count(*) FROM GLLog WHERE FFunctionID = 'C004' AND FStatement = 2"), 1);
    EXPECT_EQ(count("SELECT count(*) FROM GLLog WHERE FFunctionID = 'C004' AND FStatement <> 2"), 0);
}

// --- editor ----------------------------------------------------------------

// The item list that counts its showings and chooses nothing.
struct CountingItemList : db::ItemListWindow {
    // The counter belongs to the test and is held by reference, because the window is handed over
    // to the code under test and may be gone when the test looks at the count.
    explicit CountingItemList(int& n) : shown(n) {}
    void setClassID(std::int32_t id) override { cls = id; }
    std::int32_t currClassID() const override { return cls; }
    void setObjectID(const QString&) override {}
    QString objectID() const override { return {}; }
    void setNeedDetailObj(bool) override {}
    void setTag(const QString&) override {}
    QString tag() const override { return {}; }
    void setOkCaption(const QString&) override {}
    void addObject() override {}
    void repaintNow() override {}
    // Returns at once instead of blocking, and objectID() stays empty, which amounts to a list
    // closed without a choice.
    void showModal() override { ++shown; }
    int& shown;
    std::int32_t cls = 0;
};

class TemplateEditorTest : public TemplatesTest {
protected:
    void TearDown() override {
        // The editor was built on *db, so it has to be destroyed before the base TearDown detaches
        // the set.
        w.reset();
        TemplatesTest::TearDown();
    }
    // Opens the editor on an empty new template. The window must be active, otherwise simulated
    // keys do not reach the focused cell. EXPECT is used because an ASSERT cannot return from a
    // function that yields a reference.
    dlgEditVchTemplate& openNew() {
        w = std::make_unique<dlgEditVchTemplate>(*db);
        w->ClearTemplate();
        w->show();
        QApplication::setActiveWindow(w.get());
        EXPECT_TRUE(QTest::qWaitForWindowActive(w.get()));
        return *w;
    }
    // The first key can open a cell editor that takes over the focus, so the receiving widget is
    // looked up again for each character. The closing Tab leaves the cell, which makes the grid
    // take the text.
    void typeCell(int row, int col, const QString& text) {
        w->Grid->setFocus();
        w->Grid->setActiveCell(row, col);
        for (const QChar ch : text)
            QTest::keyClicks(QApplication::focusWidget() ? QApplication::focusWidget() : w->Grid, QString(ch));
        QTest::keyClick(QApplication::focusWidget(), Qt::Key_Tab);
    }
    std::unique_ptr<dlgEditVchTemplate> w;
};

TEST_F(TemplateEditorTest, TypingIntoTheEmptyRowAddsAnother) {
    openNew();
    EXPECT_EQ(w->windowTitle(), QStringLiteral("新增模式凭证"));
    EXPECT_EQ(w->Grid->rows(), 1);
    typeCell(1, dlgEditVchTemplate::ColExp, "abc");
    EXPECT_EQ(w->Grid->text(1, 1), "abc");
    // The typed row plus a fresh empty one: the grid keeps a row free at the end for the next
    // entry.
    EXPECT_EQ(w->Grid->rows(), 2);
    EXPECT_TRUE(w->changed());
    EXPECT_TRUE(w->tool("Save")->isEnabled());
    // The walk stays off for a template never saved.
    EXPECT_FALSE(w->tool("MoveNext")->isEnabled());
    // A block of rows that takes in the empty last row leaves one empty row.
    w->Grid->setActiveCell(1, 1);
    // The selection uses Qt's rows, which count from 0, while setActiveCell and text() count from
    // 1. Model rows 0 and 1 are thus the typed row and the empty last one.
    w->Grid->selectRow(0);
    w->Grid->selectionModel()->select(w->Grid->model()->index(1, 0),
                                      QItemSelectionModel::Select | QItemSelectionModel::Rows);
    w->deleteRows();
    EXPECT_EQ(w->Grid->rows(), 1);
    EXPECT_EQ(w->Grid->text(1, 1), QString());
}

TEST_F(TemplateEditorTest, BothSidesStopTheSaveAndSoftProblemsAsk) {
    openNew();
    w->txtName->setText(QStringLiteral("编辑器"));
    w->Grid->setRows(3);
    // An unknown account is only a soft problem. It sits in an earlier row than the double-sided
    // one to show that the hard stop wins and nothing is asked about it.
    w->Grid->setText(1, dlgEditVchTemplate::ColAcct, "9999");
    w->Grid->setText(2, dlgEditVchTemplate::ColAcct, "5501");
    w->Grid->setText(2, dlgEditVchTemplate::ColDebit, "100");
    w->Grid->setText(2, dlgEditVchTemplate::ColCredit, "50");
    ui.clearRecords();
    EXPECT_FALSE(w->SaveTemplate());
    EXPECT_EQ(ui.prompts(), QStringList{QStringLiteral("借贷双方不能同时有金额")});
    // The check's 0-based row 1 becomes grid row 2, and the cursor is placed on the debit cell so
    // the user sees what to correct.
    EXPECT_EQ(w->Grid->activeRow(), 2);
    EXPECT_EQ(w->Grid->activeCol(), int(dlgEditVchTemplate::ColDebit));
    EXPECT_EQ(count("SELECT count(*) FROM GLVchTemplate"), 0);

    w->Grid->setText(2, dlgEditVchTemplate::ColCredit, "");
    ui.clearRecords();
    // Two prompts follow each other: the list of problems, acknowledged with Ok, and the question
    // whether to continue, which decides.
    ui.answer({MsgResult::Ok, MsgResult::Yes});
    EXPECT_TRUE(w->SaveTemplate());
    ASSERT_EQ(ui.prompts().size(), 2);
    EXPECT_TRUE(ui.prompts()[0].contains(QStringLiteral("分录1  科目不存在")));
    EXPECT_TRUE(ui.prompts()[0].contains(QStringLiteral("未选择模式凭证类别")));
    EXPECT_EQ(ui.prompts()[1], QStringLiteral("是否继续?"));
    // A successful save turns the new template (mode 0) into a stored one (mode 1), so the next
    // save updates it and the walk tools become available.
    EXPECT_EQ(w->TemplateEditMode, 1);
    EXPECT_EQ(w->windowTitle(), QStringLiteral("模式凭证 - 编辑器"));
    EXPECT_EQ(count("SELECT count(*) FROM GLVchTemplate WHERE FName = ? AND FTypeID = 0",
                    {QStringLiteral("编辑器")}),
              1);
    // The grid had three rows. The editor leaves the empty last one out before storing, although
    // SaveTemplateDraft on its own would keep it.
    EXPECT_EQ(count("SELECT count(*) FROM GLVchTemplate1 WHERE FGroupID = ?", {w->templateId()}), 2);
    EXPECT_FALSE(w->changed());
    EXPECT_TRUE(w->tool("MoveFirst")->isEnabled());
    // No to "是否继续?" stores nothing.
    w->Grid->setText(1, dlgEditVchTemplate::ColExp, "x");
    ui.answer({MsgResult::Ok, MsgResult::No});
    EXPECT_FALSE(w->SaveTemplate());
    EXPECT_EQ(count("SELECT count(*) FROM GLVchTemplate1 WHERE FExp = 'x'"), 0);
}

TEST_F(TemplateEditorTest, ItemLookupRefusesAnAccountWithoutTheClass) {
    openNew();
    int pickerCalls = 0;
    // The factory is shared state and its lambda refers to the local counter, so it is reset at
    // the end of the test, before that counter goes out of scope.
    db::SetItemListWindowFactory([&](Db&) { return std::make_unique<CountingItemList>(pickerCalls); });
    w->Grid->setText(1, dlgEditVchTemplate::ColAcct, "6602");
    w->Grid->setFocus();
    w->Grid->setActiveCell(1, dlgEditVchTemplate::ColDept);
    ui.clearRecords();
    QTest::keyClick(w->Grid, Qt::Key_F7);
    EXPECT_EQ(ui.prompts(), QStringList{QStringLiteral("科目6602(销售费用)没有下设部门核算!")});
    // The refusal has to come before the list is shown, not after a choice was made in it.
    EXPECT_EQ(pickerCalls, 0);
    // The customer column of the same account opens the picker.
    w->Grid->setActiveCell(1, dlgEditVchTemplate::ColCust);
    QTest::keyClick(w->Grid, Qt::Key_F7);
    EXPECT_EQ(pickerCalls, 1);
    // A currency id typed in column 5 shows the currency's name.
    w->toggleCurrencyView();
    w->Grid->setActiveCell(1, dlgEditVchTemplate::ColCy);
    w->Grid->setText(1, dlgEditVchTemplate::ColCy, "usd ");
    // Leaving the cell triggers the conversion: "usd " is trimmed, matched regardless of letter
    // case and replaced by the currency's name.
    w->Grid->setActiveCell(1, dlgEditVchTemplate::ColRate);
    EXPECT_EQ(w->Grid->text(1, dlgEditVchTemplate::ColCy), QStringLiteral("美元"));
    db::SetItemListWindowFactory({});
    db::PickerState = db::PickerBusyFlags{};
}

// A template saved in the editor that 新增 then emptied is still the one
// the editor hands back: the list logs the new command as done and selects
// the stored template.
TEST_F(TemplateEditorTest, NewAfterASaveStillHandsTheSavedTemplateBack) {
    // An older template gives the list something else to select, so selecting the new one is a
    // real result.
    storeTemplate(QStringLiteral("旧的"), 0, true);
    dlgVchTemp list(*db);
    list.chkDaily->setChecked(false);  // every template in the list
    list.RefreshTemplateList();
    whenModal([this](QWidget* modal) {
        auto* editor = qobject_cast<dlgEditVchTemplate*>(modal);
        ASSERT_NE(editor, nullptr);
        editor->txtName->setText(QStringLiteral("新存的"));
        editor->Grid->setText(1, dlgEditVchTemplate::ColAcct, "5501");
        editor->Grid->setText(1, dlgEditVchTemplate::ColDebit, "100");
        ui.answer({MsgResult::Ok, MsgResult::Yes});  // the problem list, then 是否继续?
        EXPECT_TRUE(editor->SaveTemplate());
        // Nothing has changed since the save, so no question comes up. The editor is now empty and
        // in mode 0, yet it must still remember the id it stored.
        editor->newTemplate();
        EXPECT_EQ(editor->TemplateEditMode, 0);
        editor->close();
    });
    // Blocks until the editor is closed by the lambda above, so the checks below see the finished
    // command.
    list.newTemplate();
    const auto stored = db->scalar("SELECT FID FROM GLVchTemplate WHERE FName = ?", {QStringLiteral("新存的")});
    ASSERT_TRUE(stored && !stored->isMissing());
    EXPECT_EQ(list.selectedTemplate(), stored->toInt());
    // Statement 4 is logged for a cancelled command and 3 for a completed one. Going by the
    // emptied editor alone would wrongly give 4.
    EXPECT_EQ(count("SELECT count(*) FROM GLLog WHERE FFunctionID = 'C004001' AND FStatement = 4"), 0);
    EXPECT_GE(count("SELECT count(*) FROM GLLog WHERE FFunctionID = 'C004001' AND FStatement = 3"), 1);
}

TEST_F(TemplateEditorTest, WalkLoadsTheStoredTemplatesInIdOrder) {
    const auto first = storeTemplate("first", 0, true);
    const auto second = storeTemplate("second", 0, true);
    std::int64_t id = first;
    w = std::make_unique<dlgEditVchTemplate>(*db);
    // Set before loading, so the editor treats what it loads as a stored template and not as a new
    // one.
    w->TemplateEditMode = 1;
    w->LoadTemplate(id);
    EXPECT_EQ(w->txtName->text(), "first");
    // Two stored lines and the empty row for the next entry.
    EXPECT_EQ(w->Grid->rows(), 3);
    EXPECT_EQ(w->lstVchGroup->currentText(), QStringLiteral("记"));
    w->move(2);
    EXPECT_EQ(w->templateId(), second);
    w->move(2);  // stays on the last
    EXPECT_EQ(w->templateId(), second);
    // Unsaved changes are asked about first; Cancel stays.
    w->Grid->setText(1, 1, "changed");
    ui.answer(MsgResult::Cancel);
    w->move(0);
    EXPECT_EQ(w->templateId(), second);
    // No discards the edit and lets the walk go on, whereas Cancel above kept both the edit and
    // the position.
    ui.answer(MsgResult::No);
    w->move(0);
    EXPECT_EQ(w->templateId(), first);
    EXPECT_EQ(w->Grid->text(1, 1), QStringLiteral("付费用"));
}

// --- entry window ------------------------------------------------------------

class TemplateEntryTest : public TemplatesTest {
protected:
    void TearDown() override {
        // The entry window works on the open set, so it is closed before the base TearDown
        // detaches that set.
        CloseVoucherWindow(w);
        TemplatesTest::TearDown();
    }
    frmVoucher& openNew() {
        // VoucherToOpen is the global through which the window learns what to open. It is cleared
        // and filled before the window is built, so nothing from an earlier voucher carries over.
        VoucherToOpen = {};
        VoucherToOpen.mode = VoucherMode::New;
        VoucherToOpen.FPeriod = 1;
        w = std::make_unique<frmVoucher>(*db);
        EXPECT_TRUE(w->loadVoucherWindow());
        w->show();
        QApplication::setActiveWindow(w.get());
        EXPECT_TRUE(QTest::qWaitForWindowActive(w.get()));
        return *w;
    }
    std::unique_ptr<frmVoucher> w;
};

TEST_F(TemplateEntryTest, KeptTemplateFillsTheNextNewVoucherOnlyWhileKeepIsOn) {
    // With this on, a successful save starts the next new voucher in the same window, which is the
    // moment when a kept template is applied.
    setPref("FAddAfterSave", true);
    const auto id = storeTemplate(QStringLiteral("费用"), 0, true);
    openNew();
    // Both passes use one window: the first with the switch in its initial state, the second after
    // the tool has turned it off.
    for (bool keep : {true, false}) {
        if (!keep)
            w->runTool("KeepVchTemp");  // the switch starts on
        EXPECT_EQ(w->KeepTemplate, keep);
        EXPECT_EQ(w->bar()->isChecked("Voucher", "KeepVchTemp"), keep);
        // Queued before the tool runs, because VchTempLoad blocks in the picker. The only template
        // is preselected, so OK is enough.
        whenModal([](QWidget* d) {
            auto* list = qobject_cast<dlgVchTemp*>(d);
            ASSERT_NE(list, nullptr);
            list->btnOK->click();
        });
        w->runTool("VchTempLoad");
        // The id is remembered in both passes, so it is the switch and not a missing id that
        // decides whether the next voucher is filled.
        EXPECT_EQ(w->KeptTemplateId, id);
        // In the second pass the window already holds two entries from the kept template. Still
        // having 2 and not 4 shows that loading replaces them.
        ASSERT_EQ(w->VchEntries.size(), 2u);
        EXPECT_EQ(w->txtExp[0]->text(), QStringLiteral("付费用"));
        ui.clearRecords();
        ASSERT_TRUE(w->SaveVoucherFromWindow()) << ui.prompts().join("|").toStdString();
        EXPECT_EQ(VoucherToOpen.mode, VoucherMode::New);
        EXPECT_EQ(w->VchEntries.size(), keep ? 2u : 0u);
        EXPECT_EQ(w->txtExp[0]->text(), keep ? QStringLiteral("付费用") : QString());
    }
    // Each pass saved one voucher, and the distinct numbers show that the refilled voucher
    // received a number of its own.
    EXPECT_EQ(count("SELECT count(DISTINCT FNum) FROM GLVch"), 2);
}

TEST_F(TemplateEntryTest, TemplateDeletedMeanwhileKeepsTheVoucher) {
    const auto id = storeTemplate(QStringLiteral("费用"), 0, true);
    openNew();
    // Remembered before the failed load, because a successful one may propose a new number.
    const int number = w->VchHeader.FNum;
    ASSERT_TRUE(DeleteTemplate(*db, id).valueOr(false));
    ui.clearRecords();
    EXPECT_FALSE(w->LoadTemplateIntoWindow(id));
    EXPECT_EQ(ui.prompts(), QStringList{QStringLiteral("调入模式凭证时发生错误.")});
    EXPECT_EQ(w->VchHeader.FNum, number);
    EXPECT_TRUE(w->VchEntries.empty());
}

}  // namespace
}  // namespace qb::test
