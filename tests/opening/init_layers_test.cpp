// Opening cost layers and batches of an item at one location: the layer
// order and total checks, the saves (layer numbers, deletes, renames, the
// batch checks and their rollback), the two dialogs offscreen and their
// route from the inventory page, and the planned-cost tool of the window.
#include "tests/voucher/store_fixture.h"

#include "common/ui_service.h"
#include "basedata/stock_locations.h"
#include "opening/dlgFoInit.h"
#include "opening/dlgideninit.h"
#include "opening/frmInitData.h"
#include "opening/init_inventory.h"
#include "opening/init_inventory_cells.h"
#include "opening/init_layers.h"
#include "opening/init_rebuild.h"
#include "platform/command_bar/command_bar.h"
#include "platform/entry_grid/entry_grid.h"
#include "platform/sql/db_error.h"

#include <gtest/gtest.h>

#include <QAction>
#include <QApplication>
#include <QComboBox>
#include <QLabel>
#include <QPushButton>
#include <QTest>
#include <QTimer>

namespace qb::opening {
namespace {

using K = InitPageKind;
namespace MsgResult = common::MsgResult;

// Names and prompts here hold Chinese text, so they are decoded as UTF-8; fromLatin1, used below
// for item codes, would turn them into other characters and the lookups by name would find
// nothing.
QString u(const char* s) {
    return QString::fromUtf8(s);
}

// The result of fromDouble is dereferenced unchecked, so pass just values that convert. Money
// keeps more than two decimals: m(2.999) is a different value from m(3).
Money m(double v) {
    return *Money::fromDouble(v);
}

// The prompt for a layer whose signs break with the layer before it. It is compared whole, so a
// change of wording in the dialog has to be made here too.
const QString kOrderRefused = u("存在数量<0或金额<0的批次，请将该批次合并，使批次尽可能保持数量>0且金额>0");
// The prompt for totals that LayerTotalsAllowed turns down, which is a later check than the one on
// the order of the layers.
const QString kNegativeTotal = u("请确定数量及金额数都要大于零");
const QString kDuplicateBatch = u("输入的数据错误, 批号重复请重新输入!");
const QString kBadBatch = u("输入的数据错误, 请重新输入!");

// Holds one item per FTrack value, two locations and the helpers that the tests share. The helpers
// read the tables with their own SQL, so a mistake in the load functions cannot hide one in the
// save functions.
class InitLayers : public test::VoucherStoreFixture {
protected:
    // The base fixture goes first because the statements need its database. The location ids and
    // the period are read last, when the rows they come from are in place.
    void SetUp() override {
        VoucherStoreFixture::SetUp();
        // Clearing FInventory first leaves 1405 and 140501 as the inventory accounts. Location 0
        // survives the delete, since the page uses it for the view over the locations. FNegCheck
        // starts at 0, so a test that wants negative totals has to set it.
        for (const char* sql :
             {"UPDATE GLAcct SET FInventory = 0",
              "INSERT OR REPLACE INTO GLAcct (FAcctID, FAcctName, FLevel, FDetail, FDC, FInventory) VALUES "
              "('1405', '库存商品', 1, 0, 'D', 1)",
              "INSERT OR REPLACE INTO GLAcct (FAcctID, FAcctName, FLevel, FDetail, FDC, FInventory) VALUES "
              "('140501', '甲类', 2, 1, 'D', 1)",
              "INSERT INTO ICItem (FItemID, FItemName, FAcctID, FTrack) VALUES ('A1', '平均', '140501', 1)",
              "INSERT INTO ICItem (FItemID, FItemName, FAcctID, FTrack) VALUES ('F1', '先进', '140501', 2)",
              "INSERT INTO ICItem (FItemID, FItemName, FAcctID, FTrack) VALUES ('L1', '后进', '140501', 3)",
              "INSERT INTO ICItem (FItemID, FItemName, FAcctID, FTrack) VALUES ('B1', '分批', '140501', 4)",
              "INSERT INTO ICItem (FItemID, FItemName, FAcctID, FTrack) VALUES ('B2', '另批', '140501', 4)",
              "INSERT INTO ICItem (FItemID, FItemName, FAcctID, FTrack, FCost) VALUES ('P1', '计划', '140501', 5, 4)",
              "DELETE FROM ICStock WHERE FStockID <> 0", "INSERT INTO ICStock (FStockName) VALUES ('一库')",
              "INSERT INTO ICStock (FStockName) VALUES ('二库')", "DELETE FROM ICInitData", "DELETE FROM ICQueueInit",
              "DELETE FROM ICIdentBal", "DELETE FROM GLInitBal", "UPDATE GLPref SET FUpgrade = 0, FNegCheck = 0"})
            ASSERT_TRUE(db->exec(u(sql)).ok()) << sql;
        // Has to follow the statements above, which replace the accounts and empty GLInitBal; run
        // earlier, its result would be deleted again.
        ASSERT_TRUE(RebuildInitBalances(*db));
        stock = stockId(u("一库"));
        other = stockId(u("二库"));
        period = int(db->scalar("SELECT FstartPeriod FROM GLPref")->toInt());
    }
    // The inserts give no FStockID, so the database picks the number and the tests have to look it
    // up by name.
    int stockId(const QString& name) {
        return int(db->scalar("SELECT FStockID FROM ICStock WHERE FStockName = ?", {name})->toInt());
    }
    // "serial qty amount qty amount" per layer of the item at the location.
    QStringList layers(const char* item, int at) {
        QStringList out;
        auto q = db->prepare("SELECT FSerial, FRsvQty, FRsvAmount, FQty, FAmount FROM ICQueueInit WHERE FItemID = ? "
                             "AND FStockID = ? ORDER BY FSerial");
        q->bindAll({QString::fromLatin1(item), at});
        (void)q->forEach([&] {
            // Money columns hold ten-thousandths, so a raw 10000 prints as 1.00. Quantities print
            // without trailing zeros: a layer 41 of 10 pieces worth 100 reads "41 10 100.00 10
            // 100.00".
            out << QStringLiteral("%1 %2 %3 %4 %5")
                       .arg(q->getInt(0))
                       .arg(q->getDouble(1))
                       .arg(q->getMoney(2).toString(2))
                       .arg(q->getDouble(3))
                       .arg(q->getMoney(4).toString(2));
        });
        return out;
    }
    // "code qty price amount" per batch of the item at the location.
    QStringList batches(const char* item, int at) {
        QStringList out;
        auto q = db->prepare("SELECT FIdent, FBegQty, FPrice, FBegAmt, FQty, FAmount FROM ICIdentBal WHERE FItemID = ? "
                             "AND FStockID = ? AND FPeriod = ? ORDER BY FIdent");
        q->bindAll({QString::fromLatin1(item), at, period});
        (void)q->forEach([&] {
            // Reading a batch also checks that its current quantity and amount equal the opening
            // ones, so a save that filled just one pair fails in whichever test lists the batch.
            EXPECT_EQ(q->getDouble(1), q->getDouble(4));
            EXPECT_EQ(q->getMoney(3), q->getMoney(5));
            out << QStringLiteral("%1 %2 %3 %4")
                       .arg(q->getText(0))
                       .arg(q->getDouble(1))
                       .arg(q->getDouble(2))
                       .arg(q->getMoney(3).toString(2));
        });
        return out;
    }
    // The column name is spliced into the SQL because a column cannot be a bound parameter; pass
    // literals only. The row wanted is the one whose FIdent is a single space.
    double ic(const char* item, int at, const char* field) {
        auto v = db->scalar(QStringLiteral("SELECT %1 FROM ICInitData WHERE FStockID = ? AND FItemID = ? AND "
                                           "FIdent = ' '")
                                .arg(QString::fromLatin1(field)),
                            {at, QString::fromLatin1(item)});
        // A missing row or a NULL gives -999, which keeps "nothing stored" apart from a stored 0.
        return v && !v->isEmpty() && !v->isNull() ? v->toDouble() : -999;
    }
    double initBal(const char* acct) {
        auto v = db->scalar("SELECT FBal FROM GLInitBal WHERE FAcctID = ? AND FClsID = 0 AND FObjID = '*' AND "
                            "FCyID = '*'",
                            {QString::fromLatin1(acct)});
        // As in ic(), -999 stands for a missing row, so an account without a balance row cannot
        // pass for one with a balance of 0.
        return v && !v->isEmpty() ? v->toDouble() : -999;
    }
    // Types the cells of a row into the dialog's grid as a user does.
    static void typeRow(InitStockDialog& d, int row, const QStringList& cells) {
        EntryGrid* g = d.grid();
        // Grid columns count from 1 and the list from 0, hence cells[c - 1].
        for (int c = 1; c <= cells.size(); ++c) {
            // An empty string leaves the cell as it is and does not clear it. The batch dialog
            // test relies on this to add a code and a price beside a quantity typed earlier.
            if (cells[c - 1].isEmpty())
                continue;
            g->setFocus();
            g->setActiveCell(row, c);
            for (const QChar ch : cells[c - 1])  // the first key opens the editor, which takes the rest
                QTest::keyClicks(QApplication::focusWidget() ? QApplication::focusWidget() : g, QString(ch));
            // A failed assertion here leaves typeRow but not the test that called it, so later
            // expectations may fail as a consequence.
            ASSERT_TRUE(g->editMode()) << "the cell took no input";
            // Return commits the cell, so the next setActiveCell, or a key the test sends to the
            // dialog, does not meet an open editor.
            QTest::keyClick(QApplication::focusWidget(), Qt::Key_Return);
        }
    }
    // Item and location are set before show(), because the dialog loads the layers or batches of
    // that pair and the tests read loadedRows() as soon as this returns.
    template <class D>
    std::unique_ptr<D> openDialog(const char* item, int at) {
        auto d = std::make_unique<D>(*db);
        d->strItemID = QString::fromLatin1(item);
        d->intStockID = at;
        d->show();
        d->activateWindow();
        // typeRow sends its keys to the focus widget, which needs an active window. This is an
        // EXPECT because ASSERT cannot be used in a function that returns a value.
        EXPECT_TRUE(QTest::qWaitForWindowActive(d.get()));
        return d;
    }

    // Most tests write at stock; other holds rows that a save at stock must leave alone. The
    // period is needed to find batches, which are stored per period.
    int stock = 0, other = 0, period = 0;
};

// ---- the rules -----------------------------------------------------------------

struct LayerOrderCase {
    const char* name;
    std::vector<std::pair<double, double>> layers;  // quantity, amount
    // Counts from 1 and includes empty rows, so it matches the grid row; 0 means that no layer was
    // refused.
    int refusedRow;
    // Compared only when refusedRow is 0, so the refused cases simply carry zeros here.
    double qty, amount;  // totals of the walked layers
};

// Needs no database: CheckOpeningLayers works on the lines alone, unlike LayerTotalsAllowed, which
// looks up the item and the flag.
class LayerOrder : public testing::TestWithParam<LayerOrderCase> {};

TEST_P(LayerOrder, EachLayerKeepsTheSignsOfTheOneBefore) {
    std::vector<LayerLine> lines;
    for (auto [q, a] : GetParam().layers)
        lines.push_back({q, m(a)});
    const LayerCheck c = CheckOpeningLayers(lines);
    EXPECT_EQ(c.refusedRow, GetParam().refusedRow);
    if (c.refusedRow == 0) {
        EXPECT_DOUBLE_EQ(c.totals.qty, GetParam().qty);
        EXPECT_EQ(c.totals.amount, m(GetParam().amount));
    }
}

// A row of 0 and 0 is skipped and does not become the "one before". In {10,100}, {0,0}, {-5,-60}
// the third row is therefore measured against the first and refused as row 3. In {0,0}, {-5,-60}
// the second row has nothing before it and passes. After a positive layer a zero amount passes,
// but a layer following a zero quantity or amount is refused, as is a zero amount after a negative
// layer.
INSTANTIATE_TEST_SUITE_P(
    Cases, LayerOrder,
    testing::Values(LayerOrderCase{"both_positive", {{10, 100}, {5, 60}}, 0, 15, 160},
                    LayerOrderCase{"negative_after_positive", {{10, 100}, {-5, -60}}, 2, 0, 0},
                    LayerOrderCase{"negative_amount_after_positive", {{10, 100}, {5, -1}}, 2, 0, 0},
                    LayerOrderCase{"zero_amount_after_positive", {{10, 100}, {5, 0}}, 0, 15, 100},
                    LayerOrderCase{"anything_after_zero_quantity", {{0, 50}, {5, 10}}, 2, 0, 0},
                    LayerOrderCase{"anything_after_zero_amount", {{10, 0}, {5, 5}}, 2, 0, 0},
                    LayerOrderCase{"negative_run", {{-5, -50}, {-1, -10}}, 0, -6, -60},
                    LayerOrderCase{"zero_amount_after_negative", {{-5, -50}, {-1, 0}}, 2, 0, 0},
                    LayerOrderCase{"rows_after_an_empty_one_are_checked", {{10, 100}, {0, 0}, {-5, -60}}, 3, 0, 0},
                    LayerOrderCase{"empty_rows_between_are_passed_over", {{10, 100}, {0, 0}, {5, 60}, {0, 0}}, 0, 15,
                                   160},
                    LayerOrderCase{"emptied_first_layer_leaves_the_second_first", {{0, 0}, {-5, -60}}, 0, -5, -60},
                    LayerOrderCase{"amount_alone_after_an_emptied_layer", {{0, 0}, {0, 80}}, 0, 0, 80},
                    LayerOrderCase{"third_layer_refused", {{1, 1}, {2, 2}, {-3, -3}}, 3, 0, 0}),
    [](const auto& info) { return std::string(info.param.name); });

// The flag is tested as the bit of value 2: F1 with -5 and -50 passes at 2 and fails at 0. A
// negative amount is enough for a refusal, as 5 and -50 at flag 1 shows. L1 is refused even with
// the bit set, and an item that is not in the table passes.
TEST_F(InitLayers, NegativeTotalsPassOnlyForFirstInFirstOutWithItsBit) {
    struct Case {
        const char* item;
        int negCheck;
        double qty, amount;
        bool allowed;
    } cases[] = {{"F1", 0, -5, -50, false}, {"F1", 2, -5, -50, true}, {"F1", 1, 5, -50, false},
                 {"L1", 2, -5, -50, false}, {"L1", 0, 5, 50, true},   {"ZZ", 0, -5, -50, true}};
    for (const Case& c : cases) {
        // The flag is not an argument of LayerTotalsAllowed, so it has to be in GLPref before the
        // call.
        ASSERT_TRUE(db->exec("UPDATE GLPref SET FNegCheck = ?", {c.negCheck}).ok());
        EXPECT_EQ(LayerTotalsAllowed(*db, QString::fromLatin1(c.item), {c.qty, m(c.amount)}), c.allowed)
            << c.item << " " << c.negCheck << " " << c.qty;
    }
}

TEST_F(InitLayers, NewLayersAreNumberedAboveEveryLayerOfTheTable) {
    // Another item's layer at another location holds the highest number.
    ASSERT_TRUE(db->exec("INSERT INTO ICQueueInit (FItemID, FSerial, FStockID, FRsvQty, FRsvAmount) "
                         "VALUES ('L1', 40, ?, 1, 10000)",
                         {other})
                    .ok());
    // The last line has neither quantity nor amount and is new, so it is not stored and uses up no
    // number.
    const std::vector<LayerLine> typed{{10, m(100)}, {5, m(60)}, {0, Money()}};
    // The fourth argument is how many leading lines stand for layers already stored. With 0 both
    // filled lines are new and get 41 and 42, one above the 40 of the other item, because the
    // numbering runs over the whole table and not per item or location.
    auto t = SaveOpeningLayers(*db, "F1", stock, 0, typed);
    ASSERT_TRUE(t) << t.error().text.toStdString();
    EXPECT_DOUBLE_EQ(t->qty, 15);
    EXPECT_EQ(t->amount, m(160));
    EXPECT_EQ(layers("F1", stock), (QStringList{"41 10 100.00 10 100.00", "42 5 60.00 5 60.00"}));
    EXPECT_EQ(layers("L1", other), QStringList{"40 1 1.00 0 0.00"});
}

TEST_F(InitLayers, LoadedLayersAreUpdatedOrDeletedByWhatIsTyped) {
    ASSERT_TRUE(SaveOpeningLayers(*db, "F1", stock, 0, std::vector<LayerLine>{{1, m(10)}, {2, m(20)}, {3, m(30)}}));
    // Takes number 4, after the three layers just saved. That is why the new layer further down
    // gets 5 and not the 3 that is freed in the same save.
    ASSERT_TRUE(SaveOpeningLayers(*db, "F1", other, 0, std::vector<LayerLine>{{9, m(90)}}));
    auto loaded = LoadOpeningLayers(*db, "F1", stock);
    ASSERT_TRUE(loaded);
    ASSERT_EQ(loaded->size(), 3u);
    EXPECT_EQ((*loaded)[1].amount, m(20));
    // Layer 1 changes, layer 2 loses its quantity and keeps the amount typed
    // (stored as typed, as a new line would be), layer 3 is emptied
    // (deleted), and a new layer follows.
    const std::vector<LayerLine> typed{{4, m(44)}, {0, m(25)}, {0, Money()}, {6, m(66)}};
    // The 3 ties the first three lines to the stored layers 1, 2 and 3 by position, so an emptied
    // line must stay in the list; dropping it would shift the later lines onto the wrong layers.
    // The totals are 4 + 0 + 6 = 10 and 44 + 25 + 66 = 135.
    auto t = SaveOpeningLayers(*db, "F1", stock, 3, typed);
    ASSERT_TRUE(t);
    EXPECT_EQ(layers("F1", stock), (QStringList{"1 4 44.00 4 44.00", "2 0 25.00 0 25.00", "5 6 66.00 6 66.00"}));
    EXPECT_DOUBLE_EQ(t->qty, 10);
    EXPECT_EQ(t->amount, m(135));
    EXPECT_EQ(layers("F1", other), QStringList{"4 9 90.00 9 90.00"});  // the other location untouched
}

TEST_F(InitLayers, BatchesAreSavedWithTheirAmountsRenamedAndDeleted) {
    // The spaces around A01 are trimmed before storing. The last line has no code, so it is left
    // out of the table and of the totals in spite of its 9 and 9: 2 * 3.5 + 4 * 1.25 = 12.
    const std::vector<BatchLine> first{{" A01 ", 2, 3.5}, {"A02", 4, 1.25}, {"", 9, 9}};
    auto t = SaveOpeningBatches(*db, "B1", stock, 0, first);
    ASSERT_TRUE(t) << t.error().text.toStdString();
    EXPECT_EQ(batches("B1", stock), (QStringList{"A01 2 3.5 7.00", "A02 4 1.25 5.00"}));
    EXPECT_DOUBLE_EQ(t->qty, 6);
    EXPECT_EQ(t->amount, m(12));
    auto loaded = LoadOpeningBatches(*db, "B1", stock);
    ASSERT_TRUE(loaded);
    ASSERT_EQ(loaded->size(), 2u);
    EXPECT_EQ((*loaded)[0].code, "A01");
    // A01 is renamed and changed, A02 emptied, A03 new.
    const std::vector<BatchLine> second{{"A09", 1, 2}, {"", 4, 1.25}, {"A03", 3, 0.333}};
    t = SaveOpeningBatches(*db, "B1", stock, 2, second);
    ASSERT_TRUE(t) << t.error().text.toStdString();
    EXPECT_EQ(batches("B1", stock), (QStringList{"A03 3 0.333 1.00", "A09 1 2 2.00"}));
    // 1 * 2 + 3 * 0.333 = 2.999. The total keeps the third decimal, while the listing above rounds
    // 0.999 to 1.00.
    EXPECT_EQ(t->amount, m(2.999));
}

// Several cases fail on a late line, after a good one that could already have been written, so
// comparing the table with its state before the save shows that the whole save is undone. In the
// first case N1 and n1 clash, as codes are compared without regard to case.
TEST_F(InitLayers, RefusedBatchesRollEverythingBack) {
    ASSERT_TRUE(SaveOpeningBatches(*db, "B1", stock, 0, std::vector<BatchLine>{{"A01", 2, 3}}));
    const QStringList before = batches("B1", stock);
    struct Case {
        const char* name;
        std::vector<BatchLine> lines;
        QString message;
    } cases[] = {
        {"repeated_code", {{"A01", 2, 3}, {"N1", 1, 1}, {"n1", 5, 5}}, kDuplicateBatch},
        {"renamed_onto_a_new_code", {{"N1", 2, 3}, {"N1", 1, 1}}, kDuplicateBatch},
        {"zero_quantity", {{"A01", 2, 3}, {"N2", 0, 1}}, kBadBatch},
        {"zero_price", {{"A01", 0.5, 0}}, kBadBatch},
        {"code_too_wide", {{"A01", 2, 3}, {u("批号批号批号批号批号批"), 1, 1}},
         u("输入的数据错误, 数据太宽请重新输入!")},
    };
    for (const Case& c : cases) {
        // The 1 makes the first line of each case stand for the stored A01. The cases can run in a
        // row without a reset because a refused save leaves that batch as it was.
        auto t = SaveOpeningBatches(*db, "B1", stock, 1, c.lines);
        ASSERT_FALSE(t) << c.name;
        EXPECT_EQ(OpeningStockErrorText(t.error()), c.message) << c.name;
        EXPECT_EQ(batches("B1", stock), before) << c.name;
    }
    // The error carries no text here, so the message has to come from the error code.
    EXPECT_EQ(OpeningStockErrorText(Error{DbErrc::DuplicateKey, {}}), kDuplicateBatch);
}

// The checks on quantity and price must be limited to the item and location being saved. If they
// ran over the whole table, the price of 0 or the quantity of 0 inserted here would refuse a
// correct batch.
TEST_F(InitLayers, AnotherItemsZeroPriceBatchDoesNotBlockThisSave) {
    // B2's unpriced batch here and B1's own empty batch at the other location.
    const QString insert = QStringLiteral("INSERT INTO ICIdentBal (FItemID, FIdent, FPeriod, FStockID, FBegQty, "
                                          "FPrice) VALUES (?, 'Z', ?, ?, ?, ?)");
    ASSERT_TRUE(db->exec(insert, {QStringLiteral("B2"), period, stock, 5, 0}).ok());
    ASSERT_TRUE(db->exec(insert, {QStringLiteral("B1"), period, other, 0, 1}).ok());
    auto t = SaveOpeningBatches(*db, "B1", stock, 0, std::vector<BatchLine>{{"A01", 2, 3}});
    ASSERT_TRUE(t) << t.error().text.toStdString();
    EXPECT_EQ(t->amount, m(6));
}

// ---- the dialogs ---------------------------------------------------------------

TEST_F(InitLayers, LayerDialogTakesOrderedLayersAndHandsBackTheirTotals) {
    auto d = openDialog<dlgFoInit>("F1", stock);
    EXPECT_EQ(d->windowTitle(), u("先进先出法或后进先出法存货初始数据"));
    // Row 0 holds the headings; the layers start at row 1, and rows() does not count the heading
    // row.
    EXPECT_EQ(d->grid()->text(0, 1), u("期初数量"));
    EXPECT_EQ(d->grid()->text(0, 2), u("金  额"));
    EXPECT_FALSE(d->m_blnNeedSave);
    typeRow(*d, 1, {"10", "100"});
    EXPECT_TRUE(d->m_blnNeedSave);
    typeRow(*d, 2, {"-5", "-60"});
    EXPECT_EQ(d->grid()->rows(), 3);  // an empty row waits at the bottom
    // Clears the recorded prompts so that the comparison below sees just those raised by this
    // click.
    ui.clearRecords();
    // This button stores and closes, as confirm() does. Row 1 is positive and row 2 negative, so
    // the order check stops it before the totals of 5 and 40 matter.
    d->findChild<QPushButton*>("btnClose")->click();
    EXPECT_EQ(ui.prompts(), QStringList{kOrderRefused});
    EXPECT_TRUE(d->isVisible());
    EXPECT_TRUE(layers("F1", stock).isEmpty());  // nothing written before the checks pass

    d->grid()->setText(2, 1, "5");
    d->grid()->setText(2, 2, "60");
    ui.clearRecords();
    d->findChild<QPushButton*>("btnClose")->click();
    EXPECT_TRUE(ui.prompts().isEmpty()) << ui.prompts().join('|').toStdString();
    EXPECT_FALSE(d->isVisible());
    // Stays true after a stored close and becomes false when typed data is dropped, which tells
    // the two ways of closing apart.
    EXPECT_TRUE(d->m_blnNeedSave);
    EXPECT_DOUBLE_EQ(d->dblEndQty, 15);
    EXPECT_DOUBLE_EQ(d->dblEndAmt, 160);
    EXPECT_EQ(layers("F1", stock).size(), 2);

    // Opened again it shows the stored layers, and the negative total of a
    // first-in-first-out item needs its flag.
    auto again = openDialog<dlgFoInit>("F1", stock);
    EXPECT_EQ(again->loadedRows(), 2);
    EXPECT_DOUBLE_EQ(again->grid()->value(2, 2), 60);
    // Two negative layers in a row pass the order check, so the refusal below comes from the
    // totals of -15 and -160.
    again->grid()->setText(1, 1, "-10");
    again->grid()->setText(1, 2, "-100");
    again->grid()->setText(2, 1, "-5");
    again->grid()->setText(2, 2, "-60");
    ui.clearRecords();
    again->confirm();
    EXPECT_EQ(ui.prompts(), QStringList{kNegativeTotal});
    EXPECT_TRUE(again->isVisible());
    // Changed while the dialog is open: the second confirm() passes because the flag is read again
    // at that moment.
    ASSERT_TRUE(db->exec("UPDATE GLPref SET FNegCheck = 2").ok());
    again->confirm();
    EXPECT_FALSE(again->isVisible());
    EXPECT_DOUBLE_EQ(again->dblEndQty, -15);
}

// Clearing a loaded layer is the way to delete it: the layers after it are
// still held to the order and totals, so a negative layer cannot come in
// behind an emptied one.
TEST_F(InitLayers, LayersAfterAnEmptiedOneAreCheckedBeforeAnythingIsStored) {
    struct Case {
        const char* item;
        int negCheck;
        QStringList second;  // typed into layer 2 after layer 1 is cleared
        QString refusal;
    } cases[] = {{"L1", 0, {"-20", "-200"}, kNegativeTotal},
                 {"F1", 0, {"-20", "-200"}, kNegativeTotal},
                 {"L1", 2, {"-20", "-200"}, kNegativeTotal},  // the flag serves first-in-first-out only
                 {"L1", 0, {"5", "-1"}, kNegativeTotal}};
    for (const Case& c : cases) {
        SCOPED_TRACE(std::string(c.item) + " " + c.second.join(' ').toStdString());
        // Each case starts from an empty table, otherwise the layers of the case before would
        // raise loadedRows() above 2.
        ASSERT_TRUE(db->exec("DELETE FROM ICQueueInit").ok());
        ASSERT_TRUE(db->exec("UPDATE GLPref SET FNegCheck = ?", {c.negCheck}).ok());
        ASSERT_TRUE(SaveOpeningLayers(*db, c.item, stock, 0, std::vector<LayerLine>{{10, m(100)}, {5, m(50)}}));
        const QStringList before = layers(c.item, stock);
        auto d = openDialog<dlgFoInit>(c.item, stock);
        ASSERT_EQ(d->loadedRows(), 2);
        // Delete clears a cell without opening its editor, so the emptied layer keeps its row and
        // its tie to the stored layer. Row 1 is then 0 and 0 and is skipped, row 2 counts as the
        // first layer, and the refusal has to come from the totals.
        for (int col : {1, 2}) {
            d->grid()->setFocus();
            d->grid()->setActiveCell(1, col);
            QTest::keyClick(d->grid(), Qt::Key_Delete);
        }
        EXPECT_EQ(d->grid()->text(1, 1), QString());
        d->grid()->setText(2, 1, c.second[0]);
        d->grid()->setText(2, 2, c.second[1]);
        ui.clearRecords();
        d->findChild<QPushButton*>("btnClose")->click();
        EXPECT_EQ(ui.prompts(), QStringList{c.refusal});
        EXPECT_TRUE(d->isVisible());
        // Layer 1 is still stored too: its deletion belongs to the same save and must not happen
        // when the save is refused.
        EXPECT_EQ(layers(c.item, stock), before);
    }
    // A first-in-first-out item with its flag may open negative.
    ASSERT_TRUE(db->exec("DELETE FROM ICQueueInit").ok());
    ASSERT_TRUE(db->exec("UPDATE GLPref SET FNegCheck = 2").ok());
    ASSERT_TRUE(SaveOpeningLayers(*db, "F1", stock, 0, std::vector<LayerLine>{{10, m(100)}, {5, m(50)}}));
    auto d = openDialog<dlgFoInit>("F1", stock);
    d->grid()->setText(1, 1, QString());
    d->grid()->setText(1, 2, QString());
    d->grid()->setText(2, 1, "-20");
    d->grid()->setText(2, 2, "-200");
    ui.clearRecords();
    d->confirm();
    EXPECT_TRUE(ui.prompts().isEmpty()) << ui.prompts().join('|').toStdString();
    EXPECT_FALSE(d->isVisible());
    EXPECT_DOUBLE_EQ(d->dblEndQty, -20);
    EXPECT_DOUBLE_EQ(d->dblEndAmt, -200);
    ASSERT_EQ(layers("F1", stock).size(), 1);
    // The text is matched from the space after the layer number, so the number itself is not
    // tested, while the quantity must be exactly -20.
    EXPECT_TRUE(layers("F1", stock).front().endsWith(" -20 -200.00 -20 -200.00"));
}

// A loaded layer whose quantity is cleared keeps the amount typed with it:
// what the dialog hands back and what the table holds agree with the grid.
TEST_F(InitLayers, AnAmountTypedWithoutAQuantityIsStored) {
    ASSERT_TRUE(SaveOpeningLayers(*db, "F1", stock, 0, std::vector<LayerLine>{{10, m(100)}}));
    auto d = openDialog<dlgFoInit>("F1", stock);
    d->grid()->setText(1, 1, QString());
    d->grid()->setText(1, 2, "80");
    ui.clearRecords();
    d->confirm();
    EXPECT_TRUE(ui.prompts().isEmpty()) << ui.prompts().join('|').toStdString();
    EXPECT_FALSE(d->isVisible());
    EXPECT_DOUBLE_EQ(d->dblEndQty, 0);
    EXPECT_DOUBLE_EQ(d->dblEndAmt, 80);
    ASSERT_EQ(layers("F1", stock).size(), 1);
    // The leading space makes the quantity exactly 0; without it a quantity of 10 would match as
    // well.
    EXPECT_TRUE(layers("F1", stock).front().endsWith(" 0 80.00 0 80.00"));
}

// A location deleted before enabling takes its opening layers and batches
// with it at the next roll-up, as it takes its opening rows; layers that
// name no location stay.
TEST_F(InitLayers, TheRollUpDropsTheLayersAndBatchesOfADeletedLocation) {
    ASSERT_TRUE(SaveOpeningLayers(*db, "F1", stock, 0, std::vector<LayerLine>{{10, m(100)}}));
    ASSERT_TRUE(SaveOpeningLayers(*db, "F1", other, 0, std::vector<LayerLine>{{2, m(20)}}));
    ASSERT_TRUE(SaveOpeningBatches(*db, "B1", stock, 0, std::vector<BatchLine>{{"K1", 2, 3}}));
    // Writes the ICInitData row for this location, so that the count of 0 at the end shows a row
    // removed and not one that was never there.
    ASSERT_TRUE(StoreOpeningStockTotals(*db, stock, "F1", 10, m(100)));
    ASSERT_TRUE(db->exec("INSERT INTO ICQueueInit (FItemID, FSerial, FQty, FAmount) VALUES ('L1', 90, 1, 10000)").ok());
    // Comes before the roll-up, which can drop rows only for a location that is already gone.
    ASSERT_TRUE(basedata::DeleteStockLocation(*db, stock));
    ASSERT_TRUE(SumInitInventoryToBalances(*db));
    EXPECT_TRUE(layers("F1", stock).isEmpty());
    EXPECT_TRUE(batches("B1", stock).isEmpty());
    EXPECT_EQ(layers("F1", other).size(), 1);
    // Counted directly because layers() compares FStockID with a bound id, and in SQL that
    // comparison does not match NULL.
    EXPECT_EQ(count("SELECT COUNT(*) FROM ICQueueInit WHERE FItemID = 'L1' AND FStockID IS NULL"), 1);
    EXPECT_EQ(count("SELECT COUNT(*) FROM ICInitData WHERE FStockID = ?", {stock}), 0);
}

// An answer of 0 means that none is queued, since an untouched dialog must close without asking.
// Yes stores one layer and closes, No closes with the flag reset, and Cancel keeps the dialog open
// with its data still marked unsaved.
TEST_F(InitLayers, CancellingAsksAboutTypedData) {
    struct Case {
        const char* name;
        int answer;
        bool typed, closed, needSave;
        int stored;
    } cases[] = {{"untouched", 0, false, true, false, 0},
                 {"yes_saves", MsgResult::Yes, true, true, true, 1},
                 {"no_drops", MsgResult::No, true, true, false, 0},
                 {"cancel_stays", MsgResult::Cancel, true, false, true, 0}};
    for (const Case& c : cases) {
        // The case answered with Yes leaves a layer behind, which would be loaded by the next
        // dialog and counted in its result.
        ASSERT_TRUE(db->exec("DELETE FROM ICQueueInit").ok());
        auto d = openDialog<dlgFoInit>("F1", stock);
        if (c.typed)
            typeRow(*d, 1, {"3", "30"});
        ui.clearRecords();
        if (c.answer)
            ui.answer(c.answer);
        QTest::keyClick(d->grid(), Qt::Key_Escape);
        EXPECT_EQ(ui.prompts().size(), c.typed ? 1 : 0) << c.name;
        EXPECT_EQ(!d->isVisible(), c.closed) << c.name;
        EXPECT_EQ(d->m_blnNeedSave, c.needSave) << c.name;
        EXPECT_EQ(layers("F1", stock).size(), c.stored) << c.name;
    }
}

TEST_F(InitLayers, BatchDialogKeepsAnEmptyRowAndStaysOpenWhenTheSaveFails) {
    auto d = openDialog<dlgideninit>("B1", stock);
    EXPECT_EQ(d->windowTitle(), u("分批认定法存货初始数据"));
    EXPECT_EQ(d->grid()->text(0, 1), u("批  次"));
    EXPECT_EQ(d->grid()->text(0, 3), u("单  价"));
    ASSERT_EQ(d->grid()->rows(), 1);
    typeRow(*d, 1, {"K1", "2", "3"});
    EXPECT_EQ(d->grid()->rows(), 2);
    // A new row appears only below a row that has a code, so the quantity alone leaves the count
    // at 2. The 4 stays in the cell and becomes part of the batch typed next.
    typeRow(*d, 2, {"", "4", ""});  // no code: no new row
    EXPECT_EQ(d->grid()->rows(), 2);
    // k1 repeats K1 in another case, which the grid accepts; the save is what refuses it.
    typeRow(*d, 2, {"k1", "", "5"});
    EXPECT_EQ(d->grid()->rows(), 3);

    ui.clearRecords();
    d->confirm();
    EXPECT_EQ(ui.prompts(), QStringList{kDuplicateBatch});
    EXPECT_TRUE(d->isVisible());
    // 取 消, Yes: the save fails again and the typed batches stay on screen.
    ui.clearRecords();
    ui.answer(MsgResult::Yes);
    d->findChild<QPushButton*>("btnCancel")->click();
    // The order matters: first the question about saving, then the reason why the save failed. A
    // failed save must not let the cancel go on to close the dialog.
    EXPECT_EQ(ui.prompts(), (QStringList{u("数据已更改，是否保存数据？"), kDuplicateBatch}));
    EXPECT_TRUE(d->isVisible());
    EXPECT_EQ(d->grid()->text(2, 1), "k1");
    EXPECT_TRUE(batches("B1", stock).isEmpty());

    d->grid()->setText(2, 1, "K2");
    ui.clearRecords();
    ui.answer(MsgResult::Yes);
    d->findChild<QPushButton*>("btnCancel")->click();
    EXPECT_FALSE(d->isVisible());
    EXPECT_TRUE(d->m_blnNeedSave);
    EXPECT_DOUBLE_EQ(d->dblEndQty, 6);
    // 2 * 3 + 4 * 5 = 26, from quantities of 2 and 4.
    EXPECT_DOUBLE_EQ(d->dblEndAmt, 26);
    EXPECT_EQ(batches("B1", stock), (QStringList{"K1 2 3 6.00", "K2 4 5 20.00"}));
}

TEST_F(InitLayers, TabButtonWalksTheCellsRowByRow) {
    auto d = openDialog<dlgideninit>("B1", stock);
    typeRow(*d, 1, {"K1", "2", "3"});
    auto* tab = d->findChild<QPushButton*>("btnTab");
    d->grid()->setActiveCell(1, 2);
    std::vector<std::pair<int, int>> seen;
    for (int i = 0; i < 5; ++i) {
        tab->click();
        seen.emplace_back(d->grid()->activeRow(), d->grid()->activeCol());
    }
    // From the last column the step goes to the first column of the next row. Row 2 is the empty
    // row added once row 1 had a code, and at its last cell the button stays put, so (2, 3)
    // appears twice.
    EXPECT_EQ(seen, (std::vector<std::pair<int, int>>{{1, 3}, {2, 1}, {2, 2}, {2, 3}, {2, 3}}));
}

// ---- the inventory page --------------------------------------------------------

class InitLayersWindow : public InitLayers {
protected:
    // Selects the page first and the location second. A failed assertion returns to the test,
    // which carries on.
    void open(frmInitData& w) {
        w.show();
        const int i = w.FindPageIndex(K::Inventory, "1405");
        ASSERT_GE(i, 0);
        w.pageList()->setCurrentIndex(i);
        auto* stocks = w.findChild<QComboBox*>("lstStock");
        stocks->setCurrentIndex(stocks->findData(stock));
        ASSERT_EQ(w.page().kind, K::Inventory);
    }
    static int rowOf(frmInitData& w, const char* item) {
        // indexOf counts from 0 and the grid rows from 1. A missing item gives -1 + 1 = 0, which
        // is the heading row and fails the check below.
        const int r = int(w.page().items.indexOf(QString::fromLatin1(item))) + 1;
        EXPECT_GT(r, 0) << item;
        return r;
    }
    // Runs `act` once the next modal dialog is up, then lets `act` close it.
    template <class F>
    void whenModal(F act) {
        // Must be called before the dialog is opened, because opening it blocks the test. The
        // timer then fires inside the dialog's own event loop. If act leaves the dialog open, the
        // call that opened it does not return.
        QTimer::singleShot(0, [act] {
            QWidget* modal = QApplication::activeModalWidget();
            ASSERT_NE(modal, nullptr);
            act(modal);
        });
    }
};

TEST_F(InitLayersWindow, DoubleClickOnTheOpeningOfALayerItemStoresTheDialogsTotals) {
    frmInitData w(*db);
    open(w);
    const int r = rowOf(w, "F1");
    // The cell cannot be typed into; the opening of a layer item comes from its dialog.
    EXPECT_TRUE(w.grid()->locked(r, kInvBegQtyCol));
    QString seen;
    whenModal([&](QWidget* modal) {
        seen = modal->objectName();
        auto* d = qobject_cast<dlgFoInit*>(modal);
        ASSERT_NE(d, nullptr);
        EXPECT_EQ(d->strItemID, "F1");
        d->grid()->setRows(3);
        d->grid()->setText(1, 1, "10");
        d->grid()->setText(1, 2, "100");
        d->grid()->setText(2, 1, "5");
        d->grid()->setText(2, 2, "60");
        d->confirm();
    });
    // Returns only when the dialog has closed, so the cells and tables can be checked straight
    // afterwards.
    Q_EMIT w.grid()->cellDoubleClicked(r, kInvBegQtyCol);
    EXPECT_EQ(seen, "dlgFoInit");
    EXPECT_EQ(w.grid()->text(r, kInvBegQtyCol), "15.00");
    // Quantities stand right as amounts do.
    const auto align = w.grid()->model()->index(r - 1, kInvBegQtyCol - 1).data(Qt::TextAlignmentRole);
    EXPECT_TRUE(align.value<Qt::Alignment>() & Qt::AlignRight);
    EXPECT_EQ(w.grid()->text(r, kInvBegBalCol), "160");
    EXPECT_DOUBLE_EQ(ic("F1", stock, "FBegQty"), 15);
    // Location 0 carries the sum over the locations, here the 160 of the one location with stock.
    // The same amount then has to reach the detail account and its parent.
    EXPECT_DOUBLE_EQ(ic("F1", 0, "FBegBal"), 160);
    for (const char* acct : {"140501", "1405"})
        EXPECT_DOUBLE_EQ(initBal(acct), 160) << acct;

    // A batch item opens the batch dialog; cancelled untouched, nothing moves.
    seen.clear();
    whenModal([&](QWidget* modal) {
        seen = modal->objectName();
        modal->close();
    });
    Q_EMIT w.grid()->cellDoubleClicked(rowOf(w, "B1"), kInvBegBalCol);
    EXPECT_EQ(seen, "dlgideninit");
    EXPECT_DOUBLE_EQ(initBal("140501"), 160);
    // Elsewhere, and at "(全部)", no dialog opens.
    QString unexpected;
    // The reverse of whenModal: no dialog is expected, so the timer keeps firing and closes one
    // that does appear. Without it a wrongly opened dialog would block the test instead of failing
    // it.
    QTimer guard;
    guard.setInterval(0);
    QObject::connect(&guard, &QTimer::timeout, [&] {
        if (QWidget* modal = QApplication::activeModalWidget()) {
            unexpected = modal->objectName();
            modal->close();
        }
    });
    guard.start();
    // Three cells that must stay quiet: another column of a layer item, the opening of an
    // average-cost item, and a layer item while the page shows location 0.
    Q_EMIT w.grid()->cellDoubleClicked(rowOf(w, "F1"), kInvDebitCol);
    Q_EMIT w.grid()->cellDoubleClicked(rowOf(w, "A1"), kInvBegQtyCol);
    auto* stocks = w.findChild<QComboBox*>("lstStock");
    stocks->setCurrentIndex(stocks->findData(0));
    Q_EMIT w.grid()->cellDoubleClicked(rowOf(w, "F1"), kInvBegQtyCol);
    // Gives the guard a last turn, in case a dialog was opened from the event queue and not within
    // the signal.
    QCoreApplication::processEvents();
    guard.stop();
    EXPECT_TRUE(unexpected.isEmpty()) << unexpected.toStdString();
}

TEST_F(InitLayersWindow, EditPlanCostToolServesPlannedCostCellsOfInventoryPagesOnly) {
    frmInitData w(*db);
    w.show();
    auto* tool = w.findChild<QAction*>("EditPlanCost");
    ASSERT_NE(tool, nullptr);
    EXPECT_EQ(tool->text(), u("编辑计划成本存货(&E)"));
    EXPECT_EQ(w.childBar()->tool("mnuEdit", "EditPlanCost"), tool);
    // The window starts on a page that is not an inventory page, so the tool is hidden there as
    // well as disabled.
    EXPECT_FALSE(tool->isVisible());
    EXPECT_FALSE(tool->isEnabled());

    open(w);
    EXPECT_TRUE(tool->isVisible());
    // Visibility follows the page and enabling follows the item of the active cell: A1 has FTrack
    // 1 and leaves the tool disabled, P1 has 5 and enables it.
    w.grid()->setActiveCell(rowOf(w, "A1"), kInvBegQtyCol);
    EXPECT_FALSE(tool->isEnabled());
    w.grid()->setActiveCell(rowOf(w, "P1"), kInvBegQtyCol);
    ASSERT_TRUE(tool->isEnabled());
    QString seen;
    whenModal([&](QWidget* modal) {
        seen = modal->objectName();
        auto* remark = modal->findChild<QLabel*>("lblRemark");
        ASSERT_NE(remark, nullptr);
        EXPECT_EQ(remark->text(), u("存货: P1 (计划)"));
        modal->close();
    });
    // Blocks until the dialog is closed by the function queued above, so that has to be set up
    // first.
    tool->trigger();
    EXPECT_EQ(seen, "dlgEditPlanned");

    // F8 on a cell of another item goes back to the first page.
    w.grid()->setActiveCell(rowOf(w, "A1"), kInvBegQtyCol);
    w.grid()->setFocus();
    QTest::keyClick(w.grid(), Qt::Key_F8);
    EXPECT_EQ(w.pageList()->currentIndex(), 0);
    // The first page is not an inventory page, so leaving for it has to hide and disable the tool
    // again.
    EXPECT_FALSE(tool->isVisible());
    EXPECT_FALSE(tool->isEnabled());
}

}  // namespace
}  // namespace qb::opening
