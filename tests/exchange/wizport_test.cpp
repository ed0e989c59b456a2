// The data-exchange wizard offscreen: the export road through its pages,
// the overwrite question of an existing definition file, the exit question.
#include "tests/exchange/exchange_fixture.h"

#include "admin/admin_globals.h"
#include "common/file_dialogs.h"
#include "common/ui_service.h"
#include "exchange/wizport.h"

#include <QDir>
#include <QFile>
#include <QLabel>
#include <QLineEdit>
#include <QListWidget>
#include <QPushButton>
#include <QRadioButton>
#include <QTest>
#include <gtest/gtest.h>

namespace qb::exchange {
namespace {

class ChosenFile : public common::FileDialogService {
public:
    QString next;
    common::FileDialogAnswer ask(const common::FileDialogRequest&) override {
        common::FileDialogAnswer a;
        a.status = common::FileDialogAnswer::Status::Chosen;
        a.fileName = next;
        return a;
    }
};

class Wizport : public test::ExchangeFixture {
protected:
    void SetUp() override {
        ExchangeFixture::SetUp();
        previous = common::InstallFileDialogService(&files);
    }
    void TearDown() override {
        common::InstallFileDialogService(previous);
        ExchangeFixture::TearDown();
    }
    ChosenFile files;
    common::FileDialogService* previous = nullptr;
};

TEST_F(Wizport, ExportRoadAsksBeforeReplacingTheDefinitionFile) {
    saveVoucher(QStringLiteral("转"), 1, QDate(2024, 1, 10),
                {entry("6602", Money::units(5), {}), entry("1001", {}, Money::units(5))});
    wizport wizard;
    wizard.show();
    EXPECT_TRUE(wizard.Opte()->isChecked());
    // No set named: refused, the page stays.
    QTest::mouseClick(wizard.btnNext(), Qt::LeftButton);
    EXPECT_EQ(ui.lastBox().prompt, QStringLiteral("账套名称不能为空"));
    EXPECT_EQ(wizard.step(), 0);
    wizard.txtais()->setText(source);
    QTest::mouseClick(wizard.btnNext(), Qt::LeftButton);
    ASSERT_EQ(wizard.step(), 1);
    EXPECT_EQ(wizard.btnNext()->text(), QStringLiteral("完成"));

    const QString dir = path("exchange");
    QDir().mkpath(dir);
    const QString def = QDir(dir).filePath("def.ini");
    {
        QFile f(def);
        ASSERT_TRUE(f.open(QIODevice::WriteOnly));
        f.write("old");
    }
    // Cancel keeps the old file and empties the box.
    files.next = def;
    ui.clearRecords();
    ui.answer(common::MsgResult::Cancel);
    QTest::mouseClick(wizard.findChild<QPushButton*>("cmdimp0"), Qt::LeftButton);
    ASSERT_EQ(ui.prompts(), QStringList{QStringLiteral("文件已存在,覆盖原文件吗?")});
    EXPECT_TRUE(wizard.Txtimp(0)->text().isEmpty());
    EXPECT_TRUE(QFile::exists(def));
    // An empty box is refused at 完成.
    QTest::mouseClick(wizard.btnNext(), Qt::LeftButton);
    EXPECT_EQ(ui.lastBox().prompt, QStringLiteral("必需输入文件名"));
    // OK replaces it; the data files follow the definition's folder.
    ui.answer(common::MsgResult::Ok);
    QTest::mouseClick(wizard.findChild<QPushButton*>("cmdimp0"), Qt::LeftButton);
    EXPECT_FALSE(QFile::exists(def));
    EXPECT_EQ(wizard.Txtimp(3)->text(), QDir(dir).filePath("voucher.dat"));
    QTest::mouseClick(wizard.btnNext(), Qt::LeftButton);
    ASSERT_EQ(wizard.step(), 2);
    QTRY_COMPARE(wizard.status()->text(), QStringLiteral("数据已经导出完成"));
    EXPECT_TRUE(QFile::exists(def));
    EXPECT_TRUE(QFile::exists(QDir(dir).filePath("bal.dat")));
    EXPECT_GE(wizard.Listpg()->count(), 5);
    EXPECT_EQ(wizard.setToReopen(), db->path());
    EXPECT_EQ(wizard.btnNext()->text(), QStringLiteral("返回"));
    EXPECT_EQ(wizard.windowTitle(), QStringLiteral("数据导出"));

    // 返回: the first page under the wizard's own caption, not the road's.
    const QString caption = admin::ProductTitle() + QStringLiteral("—数据交换向导");
    QTest::mouseClick(wizard.btnNext(), Qt::LeftButton);
    ASSERT_EQ(wizard.step(), 0);
    EXPECT_EQ(wizard.windowTitle(), caption);
    EXPECT_EQ(wizard.btnNext()->text(), QStringLiteral("前进 >"));
    EXPECT_EQ(wizard.btnCancel()->text(), QStringLiteral("取消"));
    EXPECT_EQ(wizard.Listpg()->count(), 0);
    // Through the pages again, the second road names itself.
    QTest::mouseClick(wizard.btnNext(), Qt::LeftButton);
    ASSERT_EQ(wizard.step(), 1);
    EXPECT_EQ(wizard.windowTitle(), QStringLiteral("数据导出"));
    QTest::mouseClick(wizard.btnPrev(), Qt::LeftButton);
    ASSERT_EQ(wizard.step(), 0);

    // Esc asks; Cancel keeps the wizard open, OK closes it.
    ui.clearRecords();
    ui.answer(common::MsgResult::Cancel);
    QTest::keyClick(&wizard, Qt::Key_Escape);
    EXPECT_EQ(ui.prompts(), QStringList{QStringLiteral("确定要退出Quillbook数据交换向导吗?")});
    EXPECT_TRUE(wizard.isVisible());
    ui.answer(common::MsgResult::Ok);
    QTest::keyClick(&wizard, Qt::Key_Escape);
    EXPECT_FALSE(wizard.isVisible());
}

}  // namespace
}  // namespace qb::exchange
