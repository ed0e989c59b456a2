// The pre-printed setup dialog: types and their registrations, registering
// and deleting files, positioning by command, the automatic set-up.
#include "common/note_print_setup.h"
#include "tests/voucher/store_fixture.h"
#include "voucher/print/dlgNotePrintSetup.h"
#include "voucher/print/note_standard_layouts.h"

#include <QCheckBox>
#include <QFile>
#include <QLabel>
#include <QLineEdit>
#include <QListWidget>
#include <QPushButton>
#include <QTabWidget>

namespace qb::test {
namespace {

// Runs the setup dialog against the fixture's database and checks what it shows, what it asks and
// what it stores. Layout files are written from the program's standard layouts, registered through
// the page at tab index 2, and then looked for on the other pages and in GLNoteFile and
// GLNoteType. The fixture's ui object holds the last message box and takes the answers for coming
// ones, so an answer has to be given before the click that asks for it. Each test makes its own
// dialog.
class NoteSetupDialog : public VoucherStoreFixture {
protected:
    // Returns an empty string when no standard layout has the type code. A failed write is
    // recorded as a test failure, but the path is still returned.
    QString writeLayout(const QString& typeCode, const QString& fileName) {
        for (const auto& s : voucher::StandardNoteLayouts()) {
            if (s.typeCode == typeCode) {
                EXPECT_TRUE(note::WriteNoteLayoutFile(path(fileName), s.layout).ok());
                return path(fileName);
            }
        }
        return QString();
    }
    // The ASSERT leaves only this helper, so a caller goes on with the old selection when the name
    // is not found.
    static void selectType(voucher::dlgNotePrintSetup& d, const QString& name) {
        const auto items = d.lstNoteType()->findItems(name, Qt::MatchExactly);
        ASSERT_FALSE(items.isEmpty()) << name.toStdString();
        d.lstNoteType()->setCurrentItem(items.front());
    }
    // Registers a file through page 3.
    void registerThroughPage(voucher::dlgNotePrintSetup& d, const QString& file, const QString& as = QString()) {
        d.tabs()->setCurrentIndex(2);
        d.txtFileName()->setText(file);
        d.txtSave()->setText(as);
        // click() on a disabled button does nothing, so a refused file has to fail here and not at
        // a later check.
        ASSERT_TRUE(d.btnImport()->isEnabled());
        d.btnImport()->click();
    }
};

TEST_F(NoteSetupDialog, RegisteringAndBindingAReceiptLayout) {
    voucher::dlgNotePrintSetup d(*db);
    const QString receipt = writeLayout(QStringLiteral("00A"), QStringLiteral("receipt.NDF"));
    registerThroughPage(d, receipt);
    EXPECT_EQ(ui.lastBox().prompt, QStringLiteral("登记单据\"标准收款凭证\"成功！"));
    EXPECT_TRUE(d.txtFileName()->text().isEmpty());
    EXPECT_FALSE(d.btnImport()->isEnabled());
    EXPECT_EQ(d.btnOK()->text(), QStringLiteral("确认"));

    // The receipt type lists the voucher type's registrations; binding one
    // stores it on the receipt type.
    d.tabs()->setCurrentIndex(0);
    selectType(d, QStringLiteral("收款凭证"));
    ASSERT_EQ(d.lstNotePrint()->count(), 1);
    d.lstNotePrint()->setCurrentRow(0);
    // The query below runs before btnSave is clicked, so the choice, the check box and the margin
    // have to reach GLNoteType as they are changed. With a file registered as FID 1 the row reads
    // "1,1,12.5".
    d.chkUse()->setChecked(true);
    d.txtLeft()->setText(QStringLiteral("12.5"));
    EXPECT_EQ(db->scalar("SELECT FNotePrintID || ',' || FInUse || ',' || FLeft FROM GLNoteType WHERE FID = 24")->toText(),
              db->scalar("SELECT FID FROM GLNoteFile")->toText() + QStringLiteral(",1,12.5"));
    EXPECT_TRUE(common::PrepareNotePrint(*db, QStringLiteral("00A"), false));
    d.btnSave()->click();
    EXPECT_EQ(d.btnOK()->text(), QStringLiteral("关闭"));
    EXPECT_FALSE(d.btnCancel()->isEnabled());
}

TEST_F(NoteSetupDialog, RefusesLongPathsAndFilesOfAnotherFormat) {
    voucher::dlgNotePrintSetup d(*db);
    d.tabs()->setCurrentIndex(2);
    // 151 bytes: a Chinese character counts two.
    const QString longPath = QStringLiteral("/") + QString(75, QChar(0x4E2D));
    d.txtFileName()->setText(longPath);
    // The slash is one byte and the 75 characters are 150, so the path is one byte over the limit
    // of 150. The prompt is read after the click, so a box shown earlier does not count.
    d.txtImport()->setText(QStringLiteral("x"));
    d.btnImport()->click();
    EXPECT_EQ(ui.lastBox().prompt, QStringLiteral("要登记的文件名过长，超过系统预设长度(150)，请重新选择！"));

    const QString other = path(QStringLiteral("other.NDF"));
    QFile f(other);
    ASSERT_TRUE(f.open(QIODevice::WriteOnly));
    f.write("binary\x01\x02");
    f.close();
    // No click follows: entering the name is enough to make the dialog read the file and report
    // it.
    d.txtFileName()->setText(other);
    EXPECT_EQ(ui.lastBox().prompt,
              QStringLiteral("加载套打文件") + other + QStringLiteral("出错，请检查该文件是否为套打文件！"));
    EXPECT_EQ(count("SELECT count(*) FROM GLNoteFile"), 0);
}

TEST_F(NoteSetupDialog, MovedFilesShowRedAndDeletingTheOnlyOneEmptiesTheList) {
    voucher::dlgNotePrintSetup d(*db);
    const QString file = writeLayout(QStringLiteral("019"), QStringLiteral("sum.NDF"));
    registerThroughPage(d, file, QStringLiteral("汇总"));
    // The file goes after it was registered and before the list page is opened, so the page meets
    // a row whose file is missing.
    QFile::remove(file);
    d.tabs()->setCurrentIndex(1);
    ASSERT_EQ(d.lstPrint()->count(), 1);
    EXPECT_TRUE(d.txtNote()->text().endsWith(QStringLiteral("不存在 !")));
    EXPECT_TRUE(d.txtNote()->styleSheet().contains(QStringLiteral("red")));
    d.btnDelete()->click();
    EXPECT_EQ(d.lstPrint()->count(), 0);
    EXPECT_FALSE(d.btnDelete()->isEnabled());
    EXPECT_FALSE(d.btnPrintSetup()->isEnabled());
    EXPECT_EQ(count("SELECT count(*) FROM GLNoteFile"), 0);
}

TEST_F(NoteSetupDialog, SetNoteTypeCommandPositionsOnTheTaggedType) {
    voucher::dlgNotePrintSetup d(*db);
    const QString first = d.lstNoteType()->currentItem()->text();
    d.setTag(QStringLiteral("999"));
    // The tag carries the type to go to, so it is set before the command is sent. The unknown 999
    // must leave the selection where it was.
    common::SendNoteSetupCommand(&d, QStringLiteral("SetNoteType"));
    EXPECT_EQ(d.lstNoteType()->currentItem()->text(), first);
    d.setTag(QStringLiteral("25"));
    // The lower-case spelling shows that the command is matched without regard to case.
    common::SendNoteSetupCommand(&d, QStringLiteral("setnotetype"));
    EXPECT_EQ(d.lstNoteType()->currentItem()->text(), QStringLiteral("付款凭证"));
}

TEST_F(NoteSetupDialog, AutomaticSetupAsksThenRegistersTheStandardLayouts) {
    voucher::dlgNotePrintSetup d(*db);
    ui.answer(common::MsgResult::Cancel);
    d.btnAutoSet()->click();
    EXPECT_EQ(count("SELECT count(*) FROM GLNoteFile"), 0);
    // Only Cancel gives up the set-up here; after No the layouts are still registered.
    ui.answer(common::MsgResult::No);
    d.btnAutoSet()->click();
    EXPECT_EQ(ui.lastBox().prompt, QStringLiteral("自动设置成功！"));
    EXPECT_EQ(ui.lastBox().style, common::MsgStyle::Information);
    EXPECT_GE(count("SELECT count(*) FROM GLNoteFile"), 1);
    EXPECT_TRUE(d.btnSave()->isEnabled());
}

}  // namespace
}  // namespace qb::test
