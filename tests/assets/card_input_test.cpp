// What the opening card and its dialogs let in: the basis dialog's counts
// and amounts, the card's periods, the accessory grid's number cells, and a
// start value kept in one foreign currency.
#include "tests/assets/asset_fixture.h"
#include "tests/support/query_rows.h"

#include "admin/admin_globals.h"
#include "assets/code_tables.h"
#include "assets/dlgFACodeLists.h"
#include "assets/dlgFADeprFormula.h"
#include "assets/dlgFAExtra.h"
#include "assets/dlgFAInitCard.h"
#include "assets/opening_card.h"
#include "basedata/currency_maintenance.h"
#include "platform/entry_form/amount_box.h"
#include "platform/entry_form/date_box.h"

#include <QApplication>
#include <QComboBox>
#include <QLineEdit>
#include <QPushButton>
#include <QRadioButton>
#include <QTableWidget>
#include <QTest>
#include <QTimer>
#include <gtest/gtest.h>

namespace qb::assets {
namespace {

using test::u;
using test::m;

class CardInput : public test::AssetFixture {
protected:
    void SetUp() override {
        AssetFixture::SetUp();
        if (HasFatalFailure())
            return;
        addChartAccount("160101", u("房屋"), 0);
        setPref("FAssetAc", "1601");
        auto alter = SaveChangeMethod(*db, 0, 0, u("购入"), QString(), QString(), u("购入固定资产"));
        ASSERT_TRUE(alter.ok() && alter->saved);
        alterId = alter->id;
        addCategories();
        ctx = ReadCardContext(*db, true);
        ui.clearRecords();
    }
    // A card every check lets pass: 12000 straight line over 60 periods,
    // 24 of them depreciated before the start.
    OpeningCard card(const QString& id) {
        OpeningCard c;
        c.id = id;
        c.name = u("车床") + id;
        c.assetAcct = "160101";
        c.deprAcct = "1698";
        c.group = 2;
        c.method = 1;
        c.alter = alterId;
        c.entryDate = QDate(2021, 12, 10);
        c.life = 60;
        c.periods = 24;
        c.orgValService = c.orgVal = m("12000");
        c.accumDepr = m("4800");
        c.dept = "01";
        c.expense = {"5591", 0, QString(), 100};
        return c;
    }
    QString rows(const QString& sql, const Params& params = {}) {
        return test::QueryRows(*db, sql, params, QStringLiteral("/")).join(QLatin1Char(' '));
    }
    // Types into a box as the user does, key by key.
    static std::string typed(QLineEdit* box, const char* keys) {
        box->clear();
        QTest::keyClicks(box, QString::fromUtf8(keys));
        return box->text().toStdString();
    }
    int alterId = 0;
    CardContext ctx;
};

// The basis of type 3 takes no sign and no text in its counts, and refuses
// a negative amount or a negative count held from before: either would stop
// the asset's depreciation for good.
TEST_F(CardInput, TheBasisDialogTakesNoNegativeOrTextualFigures) {
    DepreciationBasis held;
    held.type = 3;
    held.orgValA = m("6000");
    held.lifeA = 36;
    const BasisCardFigures straight{1, 60, 24, m("4800"), false, 12};
    {
        dlgFADeprFormula d(held, straight, nullptr);
        EXPECT_EQ(typed(d.periodsBox(), "-12"), "12");
        EXPECT_EQ(typed(d.periodsBox(), "abc"), "");
        EXPECT_EQ(typed(d.periodsBox(), "12.5"), "12.");  // whole periods
        EXPECT_EQ(typed(d.lifeBox(), "36abc"), "36");
        EXPECT_EQ(typed(d.lifeBox(), "-1"), "1");
    }
    struct Case {
        const char* what;
        const char* accum;
        double periods;
        QString message;  // empty: accepted
    };
    const Case cases[] = {
        {"negative amount", "-100", 12, u("使用该方法“已计提折旧额”不能是负数。")},
        {"negative count held", "100", -12, u("使用该方法“已计提折旧的期间数”不能是负数。")},
        {"zero figures", "0", 0, QString()},
        {"within the card", "1000", 12, QString()},
    };
    for (const Case& c : cases) {
        SCOPED_TRACE(c.what);
        DepreciationBasis b = held;
        b.accumDeprA = m(c.accum);
        b.periodsA = c.periods;
        dlgFADeprFormula d(b, straight, nullptr);
        ui.clearRecords();
        d.ok();
        if (c.message.isEmpty()) {
            EXPECT_EQ(d.result(), int(QDialog::Accepted)) << ui.prompts().join("|").toStdString();
            EXPECT_GE(d.basis().accumDeprA, Money());
            EXPECT_GE(d.basis().periodsA, 0);
        } else {
            EXPECT_NE(d.result(), int(QDialog::Accepted));
            EXPECT_EQ(ui.prompts().join(QLatin1Char('|')).toStdString(), c.message.toStdString());
        }
    }
    // The workload used keeps its decimals.
    const BasisCardFigures workload{2, 5000, 1200.5, m("4800"), false, 12};
    dlgFADeprFormula w(held, workload, nullptr);
    EXPECT_EQ(typed(w.periodsBox(), "-1200.5"), "1200.5");
}

// The card's own count of periods depreciated before the start: no sign.
TEST_F(CardInput, TheCardsPeriodsTakeNoSign) {
    dlgFAInitCard w(*db, QString());
    auto* life = w.findChild<QLineEdit*>("txtLife");
    auto* periods = w.findChild<QLineEdit*>("txtPeriods");
    ASSERT_TRUE(life && periods);
    life->setText("60");
    w.findChild<DateBox*>("txtDate")->setDate(QDate(2023, 6, 10));  // six periods before the start
    EXPECT_EQ(typed(periods, "-5"), "5");
    EXPECT_EQ(w.readCard().periods, 5);
}

// Quantity and amount are number cells: what the user types is the number
// stored, never the part of it before a separator.
TEST_F(CardInput, TheAccessoryGridsNumberCellsStoreWhatWasTyped) {
    dlgFAExtra extra;
    QTableWidget* grid = extra.grid();
    auto type = [&](int row, int col, const char* keys) {
        grid->setCurrentCell(row, col);
        const QModelIndex at = grid->model()->index(row, col);
        grid->edit(at);
        auto* editor = qobject_cast<QLineEdit*>(grid->indexWidget(at));
        ASSERT_TRUE(editor) << col;
        QTest::keyClicks(editor, QString::fromUtf8(keys));
        QTest::keyClick(editor, Qt::Key_Return);
    };
    grid->setItem(0, 0, new QTableWidgetItem(u("电机")));
    type(0, 3, "12 pcs");
    type(0, 4, "1,234.50");
    grid->setItem(1, 0, new QTableWidgetItem(u("底座")));
    type(1, 3, "1.5");
    type(1, 4, "abc-3.456");
    EXPECT_EQ(grid->item(0, 3)->text(), "12");
    EXPECT_EQ(grid->item(0, 4)->text(), "1234.50");
    EXPECT_EQ(grid->item(1, 4)->text(), "-3.46");
    const std::vector<Accessory> read = extra.rows();
    EXPECT_EQ(read[0].qty, 12);
    EXPECT_EQ(read[0].amount, m("1234.50"));
    EXPECT_EQ(read[1].qty, 1.5);
    EXPECT_EQ(read[1].amount, m("-3.46"));

    // Stored through the card's save and shown again as they were.
    OpeningCard c = card("A01");
    c.accessories = read;
    ASSERT_TRUE(SaveOpeningCard(*db, c, ctx).ok());
    EXPECT_EQ(rows("SELECT FName, FQty, FAmount / 10000.0 FROM FAExtra ORDER BY FRowID"),
              u("电机/12/1234.5 底座/1.5/-3.46"));
    extra.setRows(*LoadAccessories(*db, "A01"));
    EXPECT_EQ(grid->item(0, 4)->text(), "1234.50");
}

// A standard card whose start value is kept in one foreign currency keeps
// that currency when it is saved again after any edit.
TEST_F(CardInput, AForeignStartCurrencySurvivesASaveOfTheStandardCard) {
    ASSERT_FALSE(admin::DriftRegime);
    basedata::CurrencyRecord usd{"USD", u("美元"), 7, "*"};
    ASSERT_TRUE(basedata::AddCurrency(*db, usd).ok());
    OpeningCard c = card("A01");
    c.orgVal = m("700");
    c.accumDepr = m("280");
    c.severalStartCy = true;
    c.startCys = {{"USD", 7, m("100"), m("700")}};
    ASSERT_TRUE(SaveOpeningCard(*db, c, ctx).ok());
    const int p = ctx.period;
    const QString stored = rows("SELECT FCyID, FExchRate, FOrgValFor / 10000.0, FOrgVal / 10000.0 FROM FABalFor "
                                "WHERE FPeriod = ? AND FAssetID = 'A01'",
                                {p});
    ASSERT_EQ(stored, "USD/7/100/700");

    {
        dlgFAInitCard w(*db, "A01");
        EXPECT_TRUE(w.findChild<QRadioButton*>("optMoreCy")->isChecked());
        w.findChild<QLineEdit*>("txtRemark")->setText(u("大修后"));
        ASSERT_TRUE(w.ok()) << ui.prompts().join("|").toStdString();
    }
    EXPECT_EQ(rows("SELECT FCyID, FExchRate, FOrgValFor / 10000.0, FOrgVal / 10000.0 FROM FABalFor "
                   "WHERE FPeriod = ? AND FAssetID = 'A01'",
                   {p}),
              stored);
    EXPECT_EQ(rows("SELECT FRemark FROM FACard WHERE FAssetID = 'A01'"), u("大修后"));
}

// The category editor closed on the card's own category leaves the method
// and the salvage the card holds: the category's defaults come with a
// category chosen, not with its list refilled.
TEST_F(CardInput, TheCategoryEditorKeepsTheCardsMethodAndSalvage) {
    OpeningCard c = card("A01");
    c.salvage = m("300");
    c.method = 4;
    ASSERT_TRUE(SaveOpeningCard(*db, c, ctx).ok());
    dlgFAInitCard w(*db, "A01");
    auto* method = w.findChild<QComboBox*>("lstDeprMethod");
    auto* salvage = w.findChild<AmountBox*>("txtSalvage");
    ASSERT_EQ(method->currentIndex(), 4);
    ASSERT_EQ(salvage->value(), m("300"));
    QTimer::singleShot(0, [] {
        if (auto* g = dynamic_cast<dlgListFAGroup*>(QApplication::activeModalWidget()))
            g->done(0);
    });
    w.findChild<QPushButton*>("btnEditGroup")->click();
    EXPECT_EQ(w.findChild<QComboBox*>("lstGroup")->currentData().toInt(), 2);
    EXPECT_EQ(method->currentIndex(), 4);
    EXPECT_EQ(salvage->value(), m("300"));
}

}  // namespace
}  // namespace qb::assets
