// The voucher print format editor on an account set made by the program:
// its first format, the checks of "确认", units, receipt widths, and two
// editors open at once.
#include "common/input_box.h"
#include "common/ledger_layouts.h"
#include "db/ini_settings.h"
#include "tests/voucher/store_fixture.h"
#include "voucher/print/dlgPrintFormat.h"

#include <QCheckBox>
#include <QComboBox>
#include <QLabel>
#include <QLineEdit>
#include <QPushButton>
#include <QRadioButton>
#include <QTableWidget>

namespace qb::test {
namespace {

// The editor on a set without voucher formats (of an older release: a set
// made now comes with one).
class PrintFormatEditor : public VoucherStoreFixture {
protected:
    // The base set-up makes db, and a fatal failure inside it returns only from that function.
    // Without the check the DELETE would run on a database that may not be there.
    void SetUp() override {
        VoucherStoreFixture::SetUp();
        if (HasFatalFailure())
            return;
        ASSERT_TRUE(db->exec("DELETE FROM GLPrnFormat").ok());
    }
    std::int64_t formats() { return count("SELECT count(*) FROM GLPrnFormat"); }
    // The lengths stand in the last column of both the width and the margin grid; the item must
    // already exist.
    static QString cellText(QTableWidget* grid, int row) {
        return grid->item(row, grid->columnCount() - 1)->text();
    }
    // Changes the item itself, so the table signals the change as it does for an edit.
    static void setCellText(QTableWidget* grid, int row, const QString& text) {
        grid->item(row, grid->columnCount() - 1)->setText(text);
    }
};

TEST_F(PrintFormatEditor, FirstOpeningShowsTheDefaultFormatAndCancelStoresNothing) {
    {
        voucher::dlgPrintFormat editor(*db);
        ASSERT_EQ(editor.lstFormatName()->count(), 1);
        EXPECT_EQ(editor.lstFormatName()->currentText(), QStringLiteral("新增格式"));
        EXPECT_EQ(editor.lblTotalWidth()->text(), QStringLiteral("6.944"));
        // Row 2 is stored as FW3: 0.556 × 1440 = 800.64, which becomes 801 twips. The line height
        // 0.313 gives 450.72 and becomes 451 in the same way.
        EXPECT_EQ(cellText(editor.grid(), 2), QStringLiteral("0.556"));
        EXPECT_EQ(editor.txtHLine()->text(), QStringLiteral("0.313"));
        EXPECT_EQ(editor.txtEntryNum()->text(), QStringLiteral("5"));
        EXPECT_TRUE(editor.optUnitInch()->isChecked());
        editor.btnCancel()->click();
    }
    // The format listed above existed only in the editor. The table is still empty, so the second
    // editor starts from the same state as the first.
    EXPECT_EQ(formats(), 0);
    voucher::dlgPrintFormat editor(*db);
    editor.btnOK()->click();
    EXPECT_EQ(editor.result(), QDialog::Accepted);
    ASSERT_EQ(formats(), 1);
    // What the display shows, times 1440, in whole twips.
    EXPECT_EQ(db->scalar("SELECT FW1 || ',' || FW3 || ',' || FHLine || ',' || FDefaultID || ',' || FLinesPerNote "
                         "FROM GLPrnFormat WHERE FNote = 0 AND fType = -1 AND FID = 1")
                  ->toText(),
              QStringLiteral("1400,801,451,1,5"));
}

// A set made now comes with the format the editor stores when it is
// confirmed unchanged on a set without one: the same row.
TEST_F(VoucherStoreFixture, ANewSetsVoucherFormatIsWhatTheEditorStores) {
    const QString columns = QStringLiteral(
        "FName, FDefaultID, FUnit, FW1, FW2, FW3, FW4, FW5, FW6, FW7, FLeftMargin, FRightMargin, FTopMargin, "
        "FBottomMargin, FHLine, FLinesPerNote, FH0, FH1, FH2, FH3, FEntryBorder, FFrameBorder, FPrintQty, FPrintFcy");
    // Joins the columns in the order of the list above, so two rows are compared as one text. A
    // failed read counts as no row and fails the test.
    auto row = [&] {
        auto q = db->prepare(QStringLiteral("SELECT %1 FROM GLPrnFormat WHERE FNote = 0 AND fType = -1").arg(columns));
        QStringList values;
        EXPECT_TRUE(q && q->next().valueOr(false));
        for (int c = 0; q && c < q->columnCount(); ++c)
            values << q->value(c).toText();
        return values.join(QLatin1Char(','));
    };
    const QString made = row();
    // Fixes the first columns by value. The comparison at the end would also pass if both ways of
    // making the format changed alike.
    EXPECT_TRUE(made.startsWith(QStringLiteral("新增格式,1,0,1400,2400,801,"))) << made.toStdString();
    ASSERT_TRUE(db->exec("DELETE FROM GLPrnFormat").ok());
    voucher::dlgPrintFormat editor(*db);
    editor.btnOK()->click();
    EXPECT_EQ(row(), made);
}

TEST_F(PrintFormatEditor, ConfirmRefusesWhatCannotPrint) {
    voucher::dlgPrintFormat editor(*db);
    // The width of 20 and the two margins of 1.5 make 23 inches, just over the 22.755 allowed. The
    // other widths are zero so that they add nothing.
    setCellText(editor.grid(), 0, QStringLiteral("20.000"));
    for (int r = 1; r < 7; ++r)
        setCellText(editor.grid(), r, QStringLiteral("0.000"));
    setCellText(editor.gridMargin(), 0, QStringLiteral("1.500"));
    setCellText(editor.gridMargin(), 1, QStringLiteral("1.500"));
    editor.btnOK()->click();
    EXPECT_EQ(ui.lastBox().prompt, QStringLiteral("栏目宽度与左右边界总和太大！(不能大于22.755英寸)。"));
    EXPECT_NE(editor.result(), QDialog::Accepted);

    // With this width gone all seven are zero. The margins alone make 3 inches, so the total
    // passes and the next check speaks.
    setCellText(editor.grid(), 0, QStringLiteral("0"));
    editor.btnOK()->click();
    EXPECT_EQ(ui.lastBox().prompt, QStringLiteral("至少应该有一个栏目的宽度不为零！"));

    // The width is mended before the line height is spoiled, so that each confirmation meets a
    // single fault.
    setCellText(editor.grid(), 0, QStringLiteral("5"));
    editor.txtHLine()->setText(QStringLiteral("0"));
    editor.btnOK()->click();
    EXPECT_EQ(ui.lastBox().prompt, QStringLiteral("行高不能为零！"));
    EXPECT_EQ(formats(), 0);

    editor.btnRemove()->click();
    EXPECT_EQ(ui.lastBox().prompt, QStringLiteral("每种单据至少要保留一个打印格式。"));
}

TEST_F(PrintFormatEditor, SwitchingUnitsConvertsTheShownLengths) {
    voucher::dlgPrintFormat editor(*db);
    // 1.000 inch becomes 2.54 cm, and 0.556 becomes 1.41224, shown as 1.41.
    editor.optUnitCM()->setChecked(true);
    EXPECT_EQ(cellText(editor.gridMargin(), 0), QStringLiteral("2.54"));
    EXPECT_EQ(cellText(editor.grid(), 2), QStringLiteral("1.41"));
    // The way back starts from the rounded text: 1.41 / 2.54 = 0.5551, shown as 0.555 and not the
    // 0.556 of before. The margin returns exactly.
    editor.optUnitInch()->setChecked(true);
    EXPECT_EQ(cellText(editor.gridMargin(), 0), QStringLiteral("1.000"));
    EXPECT_EQ(cellText(editor.grid(), 2), QStringLiteral("0.555"));
}

TEST_F(PrintFormatEditor, ReceiptWidthsFillTheStandardOnesOfANewFormat) {
    voucher::dlgPrintFormat editor(*db, true);
    // The second argument opens the receipt form of the editor, with four widths where the voucher
    // form has seven.
    ASSERT_EQ(editor.grid()->rowCount(), 4);
    const char* widths[4] = {"1.000", "2.000", "2.000", "1.000"};
    for (int r = 0; r < 4; ++r)
        setCellText(editor.grid(), r, QString::fromLatin1(widths[r]));
    editor.btnOK()->click();
    ASSERT_EQ(editor.result(), QDialog::Accepted);
    // The entered widths go to the fww columns, 1.000 as 1440 and 2.000 as 2880, while FW1 to FW7
    // get standard values. The query needs no condition because SetUp emptied the table and this
    // editor stored the only row.
    EXPECT_EQ(db->scalar("SELECT FW1 || ',' || FW2 || ',' || FW3 || ',' || FW4 || ',' || FW5 || ',' || FW6 || ',' || "
                         "FW7 || '/' || fww1 || ',' || fww2 FROM GLPrnFormat")
                  ->toText(),
              QStringLiteral("2393,3120,657,1400,624,1296,1400/1440,2880"));
}

TEST_F(PrintFormatEditor, CancellingOneOfTwoEditorsLeavesTheOtherAndTheLiveFormats) {
    {
        // Confirming once stores a live row, so that both editors below open on an existing
        // format.
        voucher::dlgPrintFormat first(*db);
        first.btnOK()->click();
    }
    ASSERT_EQ(formats(), 1);
    voucher::dlgPrintFormat a(*db);
    voucher::dlgPrintFormat b(*db);
    // The box is answered while btnAdd's click is still running, so the answerer has to be
    // installed first. It is taken out again right after, or it would answer later boxes too.
    common::SetInputBoxAnswerer([](common::dlgInputBox& box) {
        box.txtInput()->setText(QStringLiteral("宽格式"));
        box.btnOK()->click();
    });
    a.btnAdd()->click();
    common::SetInputBoxAnswerer({});
    setCellText(a.grid(), 0, QStringLiteral("2.000"));
    ASSERT_EQ(a.lstFormatName()->count(), 2);
    // b adds nothing and is cancelled: a's new format and the live row stay.
    b.btnCancel()->click();
    // Still one: a's new format is not in GLPrnFormat until a is confirmed, and b's cancelling has
    // not removed the live row.
    EXPECT_EQ(formats(), 1);
    EXPECT_EQ(a.lstFormatName()->count(), 2);
    a.btnOK()->click();
    ASSERT_EQ(a.result(), QDialog::Accepted);
    EXPECT_EQ(formats(), 2);
    // The new format is the default, with its own width.
    EXPECT_EQ(db->scalar("SELECT FName || ',' || FW1 FROM GLPrnFormat WHERE FID = FDefaultID")->toText(),
              QStringLiteral("宽格式,2880"));
}

// The regional fonts' dialog goes no larger than 72 points.
TEST_F(PrintFormatEditor, TheRegionalFontsStopAt72Points) {
    // Stands in for the font dialog and accepts 96 points, more than the limit. The chooser is
    // shared by the whole program, so the previous one is kept and put back below.
    const common::FontChooser previous = common::InstallFontChooser([](QFont& font) {
        font.setFamily(QStringLiteral("Serif"));
        font.setPointSizeF(96);
        return true;
    });
    {
        voucher::dlgPrintFormat editor(*db);
        editor.chkUseSZVchFrm()->setChecked(true);  // the fonts' frame opens with the regional layout
        // The button is found by its object name, so renaming it there would show only when the
        // test runs.
        editor.findChild<QPushButton*>(QStringLiteral("btnTitleFont"))->click();
    }
    common::InstallFontChooser(previous);
    // The editor was closed without btnOK, so the font size does not wait for a confirmation. The
    // empty default makes a missing setting fail the comparison.
    EXPECT_EQ(db::ReadIniValue(QStringLiteral("凭证设置"), QStringLiteral("英文标题字体大小"), QString(),
                               QString::fromLatin1(db::kStdIniName)),
              QStringLiteral("72"));
}

}  // namespace
}  // namespace qb::test
