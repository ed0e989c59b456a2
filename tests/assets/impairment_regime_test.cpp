// Impairment from end to end on a set of the small-enterprise regime made as
// a user makes one: the new-set wizard with the company type 小企业会计制度,
// a logon, the regime's opening card and addition document, each asset split
// over three departments, the provisions typed into the impairment worksheet
// and stored by its 保存, and the impairment voucher: its lines, the contra
// shares and the department shares each add up to the provisions, also in a
// set whose vouchers keep no decimals.

#include "admin/account_set.h"
#include "admin/admin_globals.h"
#include "admin/logon.h"
#include "admin/manager_db.h"
#include "admin/wizNewDb.h"
#include "assets/changedoc/change_check.h"
#include "assets/changedoc/change_save.h"
#include "assets/changedoc/change_voucher.h"
#include "assets/code_tables.h"
#include "assets/depreciation_run.h"
#include "assets/dlgDevalue.h"
#include "assets/impairment.h"
#include "assets/opening_card.h"
#include "basedata/account_maintenance.h"
#include "basedata/item_maintenance.h"
#include "common/app_session.h"
#include "db/current_db.h"
#include "opening/init_assets.h"
#include "opening/init_enable.h"
#include "opening/init_rows.h"
#include "period/period_close.h"
#include "period/posting_run.h"
#include "platform/entry_grid/entry_grid.h"
#include "tests/admin/admin_fixture.h"
#include "voucher/voucher_handover.h"

#include <QLineEdit>
#include <QMap>
#include <QListWidget>
#include <QPushButton>
#include <QTest>
#include <gtest/gtest.h>

namespace qb::assets {
namespace {

QString u(const char* s) {
    return QString::fromUtf8(s);
}

Money m(const char* t) {
    return *Money::parse(QString::fromLatin1(t));
}

struct QuietReporter : opening::EnableReporter {
    void setStatus(const QString&) override {}
    void setRange(int) override {}
    void setValue(int) override {}
    bool cancelRequested() override { return false; }
    void setMessage(const QString& text, const QColor&) override { message = text; }
    QString message;
};

// The provisions of one run and the voucher's debits by department: A01's
// provision at 33.33/33.33/33.34 % to D1/D2/D3, A02's half and half to D2
// and D3.
struct RegimeCase {
    const char* name;
    bool decimals;                  // GLPref.FVchNeedDecimal
    const char* cardProvision;      // A01, the opening card
    const char* additionProvision;  // A02, the addition
    const char* debits;             // the 5601 lines, by department
};
void PrintTo(const RegimeCase& c, std::ostream* os) { *os << c.name; }

class ImpairmentRegime : public test::AdminFixture, public ::testing::WithParamInterface<RegimeCase> {
protected:
    void SetUp() override {
        AdminFixture::SetUp();
        if (HasFatalFailure())
            return;
        makeSetThroughTheWizard();
        if (HasFatalFailure())
            return;
        ASSERT_TRUE(logOnAndOpen(file, QStringLiteral("Manager"))) << ui.prompts().join("|").toStdString();
        db = db::CurrentDb();
        ASSERT_TRUE(db);
        ASSERT_TRUE(admin::DriftRegime);
        for (const char* d : {"D1", "D2", "D3"})
            addDepartment(QString::fromLatin1(d));
        // The provisions are booked against the expense by department.
        keepByDepartments(QStringLiteral("5601"));
        auto category = SaveCategory(*db, 0, u("机器设备"), 1, 0);
        ASSERT_TRUE(category.ok() && category->saved);
        categoryId = category->id;
        auto bought = SaveChangeMethod(*db, 0, 0, u("购入"), QStringLiteral("1002"), u("转"), u("购入固定资产"));
        ASSERT_TRUE(bought.ok() && bought->saved) << (bought.ok() ? bought->message : bought.error().text).toStdString();
        alterId = bought->id;
        if (!GetParam().decimals) {
            ASSERT_TRUE(db->exec("UPDATE GLPref SET FVchNeedDecimal = 0").ok());
        }
        ui.clearRecords();
    }
    void TearDown() override {
        admin::DetachAccountSet();
        AdminFixture::TearDown();
    }

    // The wizard as the logon's New runs it, as the manager database's
    // Manager: the regime's company type, 2024 from period 1.
    void makeSetThroughTheWizard() {
        admin::VerifiedUser manager;
        ASSERT_TRUE(admin::ReadVerifiedUser(*admin::ManagerDb(), QStringLiteral("Manager"), &manager));
        admin::ApplyVerifiedUser(manager);
        file = path("regime.AIS");
        admin::wizNewDb wiz(file);
        wiz.show();
        QTest::mouseClick(wiz.btnNext(), Qt::LeftButton);
        wiz.txtCompany()->setText(u("制度公司"));
        QTest::mouseClick(wiz.btnNext(), Qt::LeftButton);
        ASSERT_EQ(wiz.page(), 2);
        const auto types = wiz.lstCoType()->findItems(u("小企业会计制度"), Qt::MatchExactly);
        ASSERT_EQ(types.size(), 1);
        wiz.lstCoType()->setCurrentItem(types.front());
        for (int page : {4, 5, 6}) {
            QTest::mouseClick(wiz.btnNext(), Qt::LeftButton);
            ASSERT_EQ(wiz.page(), page) << ui.prompts().join("|").toStdString();
        }
        wiz.txtStartYear()->setText(QStringLiteral("2024"));
        wiz.txtStartPeriod()->setText(QStringLiteral("1"));
        QTest::mouseClick(wiz.btnNext(), Qt::LeftButton);
        ASSERT_EQ(wiz.page(), 7);
        QTest::mouseClick(wiz.btnNext(), Qt::LeftButton);
        ASSERT_TRUE(wiz.created()) << ui.prompts().join("|").toStdString();
    }

    void addDepartment(const QString& code) {
        basedata::ItemRecord r;
        r.classId = 2;
        r.code = code;
        r.name = u("部门") + code;
        auto refusal = basedata::CheckItem(*db, r, true);
        ASSERT_TRUE(refusal.ok());
        ASSERT_FALSE(*refusal) << (*refusal)->text.toStdString();
        ASSERT_TRUE(basedata::AddItem(*db, r).ok());
    }

    // The account kept by departments, through the chart editor's rules.
    void keepByDepartments(const QString& code) {
        auto old = basedata::ReadAccount(*db, code);
        ASSERT_TRUE(old.ok() && *old) << code.toStdString();
        basedata::AccountRecord r = **old;
        r.classId = 2;
        r.department = true;
        auto refusal = basedata::CheckAccount(*db, r, code);
        ASSERT_TRUE(refusal.ok());
        ASSERT_FALSE(*refusal) << (*refusal)->text.toStdString();
        ASSERT_TRUE(basedata::ModifyAccount(*db, code, r).ok());
    }

    // A01 on the regime's opening card, checked and saved as its OK does:
    // used by three departments, its provisions booked against 5601 of the
    // three departments.
    void addOpeningCard() {
        const CardContext ctx = ReadCardContext(*db, true);
        ASSERT_EQ(ctx.devalueAc, "1505");
        OpeningCard c;
        c.drift = true;
        c.id = QStringLiteral("A01");
        c.name = u("车床");
        c.assetAcct = QStringLiteral("1501");
        c.deprAcct = QStringLiteral("1502");
        c.devalueAcct = ctx.devalueAc;
        c.entryDate = QDate(2023, 6, 1);
        c.group = categoryId;
        c.alter = alterId;
        c.status = 1;
        c.method = 1;
        c.life = 60;
        c.orgValService = c.orgVal = m("12000");
        c.formularyType = 0;
        c.severalDepts = true;
        c.depts = {{"D1", 50, 33.33}, {"D2", 30, 33.33}, {"D3", 20, 33.34}};
        c.expense = {QStringLiteral("5502"), 0, QString(), 100};
        c.severalContra = true;
        c.contras = {{QStringLiteral("5601"), 2, QStringLiteral("D1"), 33.33},
                     {QStringLiteral("5601"), 2, QStringLiteral("D2"), 33.33},
                     {QStringLiteral("5601"), 2, QStringLiteral("D3"), 33.34}};
        const CardCheck check = ValidateOpeningCard(*db, c, ctx);
        ASSERT_TRUE(check.ok) << check.check << " " << ui.prompts().join("|").toStdString();
        auto saved = SaveOpeningCard(*db, c, ctx);
        ASSERT_TRUE(saved.ok()) << saved.error().text.toStdString();
    }

    // The opening data of the card, the capital that balances it, and the
    // set enabled.
    void enable() {
        ASSERT_TRUE(opening::RefreshFAData(*db, true).ok());
        auto net = db->scalar("SELECT IFNULL(SUM(I.FBal), 0) FROM GLInitBal I WHERE I.FClsID = 0 AND I.FCyID = 'RMB' "
                              "AND NOT EXISTS (SELECT 1 FROM GLAcct C WHERE C.FAcctID LIKE I.FAcctID || '_%')");
        ASSERT_TRUE(net.ok());
        opening::InitRow capital;
        capital.v[opening::kBal] = -net->toMoney();
        ASSERT_TRUE(opening::StoreInitRow(*db, "GLInitBal",
                                          {QStringLiteral("3101"), 0, QStringLiteral("*"), QStringLiteral("RMB")},
                                          capital)
                        .ok());
        QuietReporter reporter;
        ASSERT_TRUE(opening::EnableAccountSet(*db, reporter))
            << reporter.message.toStdString() << ui.prompts().join("|").toStdString();
        ui.clearRecords();
    }

    // A02 through the regime's addition document, as its OK saves it, its
    // voucher posted: two of the three departments use it, its provisions go
    // to 5601 of D2 and D3 half and half.
    void addByDocument() {
        ChangeContext ctx = ReadChangeContext(*db, true, true);
        ctx.user = common::CurrentSession.userName;
        ChangeBatch batch;
        AssetChangeRecord& r = batch.add(QDate(2024, 1, 20), ctx.baseCy);
        r.FAssetID = QStringLiteral("A02");
        r.FAssetName = u("铣床");
        r.FAssetAcID = QStringLiteral("1501");
        r.FDeprAcID = QStringLiteral("1502");
        // The window's impairment account box starts with the set's account.
        ASSERT_EQ(ctx.devalueAc, "1505");
        r.FDevalueAcID = ctx.devalueAc;
        r.FGroupID = categoryId;
        r.FMoreDept = true;
        r.depts = {{"D1", 40, 0}, {"D2", 30, 50}, {"D3", 30, 50}};
        r.expense = {QStringLiteral("5502"), 0, QString(), 100};
        r.FMoreDevalue = true;
        r.contras = {{QStringLiteral("5601"), 2, QStringLiteral("D2"), 50},
                     {QStringLiteral("5601"), 2, QStringLiteral("D3"), 50}};
        r.FDeprMethod = 1;
        r.FLife = 60;
        r.FCyID = ctx.baseCy;
        r.FExchrate = QStringLiteral("1");
        r.FOrgVal = r.FOrgValFor = m("6000");
        r.FFormularyType = 0;
        r.FAlterID = alterId;
        const ChangeKind kind{ChangeMode::New, 0};
        const ChangeCheck check = ValidateAssetDocument(*db, ctx, kind, FAChangeKey{}, r);
        ASSERT_TRUE(check.ok) << check.focus.toStdString() << " " << ui.prompts().join("|").toStdString();
        batch.fillImpairmentFromCurrent();
        ASSERT_TRUE(CheckBatchAssetCodes(*db, kind, batch).ok) << ui.prompts().join("|").toStdString();
        voucher::SharedVoucherHeader = {};
        voucher::SharedVoucherEntries.clear();
        AssetVoucherBuilder builder(*db, ctx, voucher::SharedVoucherHeader, voucher::SharedVoucherEntries);
        builder.setDocument(&batch, ChangeMode::New, 0);
        builder.rebuild();
        ChangeSave save{batch, ChangeMode::New, 0, FAChangeKey{}, voucher::SharedVoucherHeader,
                        voucher::SharedVoucherEntries, QString()};
        ASSERT_TRUE(SaveAssetDocument(*db, ctx, save)) << ui.prompts().join("|").toStdString();
        ASSERT_TRUE(save.voucherSaved);
        period::PostingRequest request;
        request.gapRule = period::GapRule::Allow;
        ASSERT_EQ(period::RunPosting(*db, request).outcome, period::PostingOutcome::Posted)
            << ui.prompts().join("|").toStdString();
        ui.clearRecords();
    }

    // The provisions typed into the worksheet's column and stored by 保存.
    void typeProvisions(const std::vector<std::pair<QString, QString>>& typed) {
        dlgDevalue sheet(*db);
        ASSERT_TRUE(sheet.statusLabel()->text().trimmed().isEmpty()) << sheet.statusLabel()->text().toStdString();
        EntryGrid* grid = sheet.grid();
        for (const auto& [id, amount] : typed) {
            int row = 0;
            for (int r = 1; r <= grid->rows(); ++r)
                if (grid->text(r, 1) == id)
                    row = r;
            ASSERT_GT(row, 0) << id.toStdString();
            grid->setText(row, 8, amount);
            sheet.cellEntered(row, 8);
            ASSERT_TRUE(ui.boxes().empty()) << ui.prompts().join("|").toStdString();
        }
        ASSERT_TRUE(sheet.saveButton()->isEnabled());
        ASSERT_TRUE(sheet.save());
    }

    // The amounts of the rows the query selects, added up here: each column
    // read with its declared type (the impairment columns are not all of
    // one type, and a sum in SQL has none).
    Money sum(const QString& sql, const Params& params = {}) {
        Money total;
        auto q = db->prepare(sql);
        EXPECT_TRUE(q.ok()) << sql.toStdString();
        if (!q)
            return total;
        q->bindAll(params);
        while (q->next().valueOr(false))
            total += q->value(0).toMoney();
        return total;
    }
    // "key:amount" per key of the rows (key, amount), amounts added per key.
    QStringList byKey(const QString& sql) {
        QMap<QString, Money> totals;
        auto q = db->prepare(sql);
        EXPECT_TRUE(q.ok()) << sql.toStdString();
        while (q && q->next().valueOr(false))
            totals[q->value(0).toText()] += q->value(1).toMoney();
        QStringList out;
        for (auto it = totals.cbegin(); it != totals.cend(); ++it)
            out << it.key() + QLatin1Char(':') + it.value().toString(2);
        return out;
    }

    Db* db = nullptr;
    QString file;
    int categoryId = 0;
    int alterId = 0;
};

TEST_P(ImpairmentRegime, ProvisionsAreBookedAndEveryShareAddsUpToThem) {
    const RegimeCase& c = GetParam();
    addOpeningCard();
    ASSERT_FALSE(HasFatalFailure());
    enable();
    ASSERT_FALSE(HasFatalFailure());
    addByDocument();
    ASSERT_FALSE(HasFatalFailure());
    // An addition is on the books from the next period: the period closed
    // as the period-end close closes it.
    ui.answer(common::MsgResult::Yes);  // the period-end tasks not done
    ASSERT_EQ(period::ClosePeriod(*db), period::RunOutcome::Done) << ui.prompts().join("|").toStdString();
    ui.clearRecords();
    const int period = int(db->scalar("SELECT FCurrPeriod FROM GLPref")->toInt());
    ASSERT_EQ(period, 2);

    typeProvisions({{QStringLiteral("A01"), QString::fromLatin1(c.cardProvision)},
                    {QStringLiteral("A02"), QString::fromLatin1(c.additionProvision)}});
    const Money a01 = m(c.cardProvision), a02 = m(c.additionProvision);
    EXPECT_EQ(sum("SELECT FPreDevalue FROM FABal WHERE FPeriod = ? AND FAssetID = 'A01'", {period}), a01);

    const DepreciationRunResult run = RunImpairmentVoucher(*db, {});
    ASSERT_EQ(run.end, RunEnd::Booked) << ui.prompts().join("|").toStdString();

    // The voucher: a debit per department of 5601, the provisions credited
    // to the set's impairment account, whole units where the set keeps no
    // decimals.
    const QString live = QStringLiteral("FROM GLVch WHERE FModule = 'DV' AND IFNULL(FDeleted, 0) = 0");
    EXPECT_EQ(sum("SELECT FCredit " + live + " AND FAcctID = '1505'"), a01 + a02);
    EXPECT_EQ(sum("SELECT FDebit " + live + " AND FAcctID = '5601'"), a01 + a02);
    EXPECT_EQ(sum("SELECT FDebit " + live), sum("SELECT FCredit " + live));
    const QStringList lines = byKey("SELECT FObjID, FDebit " + live + " AND FAcctID = '5601'");
    EXPECT_EQ(lines.join(QLatin1Char(' ')).toStdString(), c.debits);
    if (!c.decimals) {
        auto q = db->prepare("SELECT FDebit, FCredit " + live);
        while (q && q->next().valueOr(false)) {
            for (int i = 0; i < 2; ++i) {
                EXPECT_EQ(q->value(i).toMoney(), q->value(i).toMoney().rounded(0, Rounding::HalfEven))
                    << q->value(i).toMoney().toString(2).toStdString();
            }
        }
    }

    // Each asset: its provision booked, its contra shares and its
    // department shares adding up to it.
    for (const auto& [id, provision] : {std::pair{"A01", a01}, std::pair{"A02", a02}}) {
        SCOPED_TRACE(id);
        const Params key{period, QString::fromLatin1(id)};
        EXPECT_EQ(sum("SELECT FDevalue FROM FABal WHERE FPeriod = ? AND FAssetID = ?", key), provision);
        EXPECT_EQ(sum("SELECT FDevalue FROM FABalDevalue WHERE FPeriod = ? AND FAssetID = ?", key), provision);
        EXPECT_EQ(sum("SELECT FDevalue FROM FABalDept WHERE FPeriod = ? AND FAssetID = ?", key), provision);
    }
    // The voucher's department lines are the assets' contra shares.
    EXPECT_EQ(byKey(QStringLiteral("SELECT FDevObjID, FDevalue FROM FABalDevalue WHERE FPeriod = %1").arg(period)),
              lines);

    // The sheet is locked now: the period has its impairment voucher.
    dlgDevalue locked(*db);
    EXPECT_TRUE(locked.statusLabel()->text().startsWith(u("本期已经生成减值准备凭证"))) << locked.statusLabel()->text().toStdString();
}

INSTANTIATE_TEST_SUITE_P(Cases, ImpairmentRegime,
                         ::testing::Values(RegimeCase{"WithDecimals", true, "1000.00", "55.55",
                                                      "D1:333.30 D2:361.08 D3:361.17"},
                                           RegimeCase{"WholeUnits", false, "100", "55", "D1:33.00 D2:61.00 D3:61.00"}),
                         [](const auto& info) { return std::string(info.param.name); });

}  // namespace
}  // namespace qb::assets
