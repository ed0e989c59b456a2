// Roads into the report window on a set made by the program and opened
// after a real logon: a report opened through 报表管理 after another report
// it reads was changed, and a report saved again after it was deleted
// while the window showed it.

#include "tests/reports/report_fixture.h"

#include "admin/dlgAccessManager.h"
#include "admin/dlgUsers.h"
#include "admin/users_groups.h"
#include "common/app_session.h"
#include "common/file_dialogs.h"
#include "platform/spreadsheet/SheetView.h"
#include "db/current_db.h"
#include "platform/spreadsheet/sheet.h"
#include "reports/frmReport.h"
#include "reports/report_admin.h"
#include "reports/report_commands.h"
#include "reports/report_dialogs.h"

#include <QApplication>
#include <QCheckBox>
#include <QFileInfo>
#include <QLineEdit>
#include <QListWidget>
#include <QPushButton>
#include <QTest>
#include <QTimer>
#include <QTreeWidgetItem>

namespace qb::test {
namespace {

using reports::dlgListRpt;
using reports::frmReport;

QString u8(const char* text) {
    return QString::fromUtf8(text);
}

void select(QListWidget* list, const QString& text) {
    const auto found = list->findItems(text, Qt::MatchExactly);
    ASSERT_FALSE(found.isEmpty()) << text.toStdString();
    list->setCurrentItem(found.first());
}

class ReportWindowRoads : public ReportSetFixture {
protected:
    void SetUp() override {
        ReportSetFixture::SetUp();
        ASSERT_TRUE(openSet()) << ui.prompts().join("|").toStdString();
        showOpenedWindows();
        ui.clearRecords();
    }
    void TearDown() override {
        closeWindow();
        frmReport::chooserHook = {};
        ReportSetFixture::TearDown();
    }
    void closeWindow() {
        if (frmReport* w = reports::ReportWindow()) {
            w->SetModified(false);
            delete w;
        }
    }
    void withManager(std::function<void(dlgListRpt&)> act) {
        frmReport::chooserHook = [act](QDialog& d) {
            auto* m = qobject_cast<dlgListRpt*>(&d);
            ASSERT_TRUE(m) << "the chooser is not the manager";
            act(*m);
        };
    }
    // A1 of the window's report typed through the formula bar.
    static void typeA1(frmReport* w, const QString& text) {
        w->sheet().setActiveCell(1, 1);
        w->cellChanged();
        w->txtCellFormula()->setText(text);
        w->SetCellFormula();
    }
    // A new report with A1, saved under the name.
    frmReport* makeReport(const QString& name, const QString& a1) {
        frmReport* w = reports::ReportWindow();
        if (!w || w->Tag == QLatin1String("First")) {
            withManager([](dlgListRpt& m) { m.btnNew_Click(); });
            reports::OpenCustomReport(0);
            w = reports::ReportWindow();
        } else {
            w->FileNew();
        }
        EXPECT_TRUE(w && w->reportShown());
        if (!w)
            return nullptr;
        typeA1(w, a1);
        answerInputs({name});
        w->FileSave(false);
        EXPECT_EQ(w->sheet().spreadName(), name) << ui.prompts().join("|").toStdString();
        return w;
    }
    // 报表管理 of the window, opening the report.
    void openThroughManager(frmReport* w, const QString& name) {
        withManager([name](dlgListRpt& m) {
            select(m.lstRpt(), name);
            m.button("btnOpen")->click();
        });
        w->FileRptManage();
        ASSERT_EQ(w->sheet().spreadName(), name);
    }
    std::int32_t idOf(const QString& name) {
        return std::int32_t(db->scalar("SELECT FRptID FROM GLRpt WHERE FRptName = ?", {name})->toInt());
    }
};

// 甲 reads A1 of 乙.  乙 is opened through 报表管理, changed and saved; 甲,
// opened again through 报表管理 and recalculated, shows the saved figure.
// Before, the window kept the copy of 乙 it had loaded for 甲's first
// calculation, and 甲 went on showing 乙's old 100 (the road File > Open
// emptied that copy; 报表管理 did not).
TEST_F(ReportWindowRoads, TheManagerRoadReadsTheReportsAsLastSaved) {
    frmReport* w = makeReport(u8("乙"), "100");
    ASSERT_TRUE(w);
    makeReport(u8("甲"), u8("=[乙]!A1"));
    w->Recalculate();
    ASSERT_EQ(w->sheet().cellText(1, 1), "100");

    openThroughManager(w, u8("乙"));
    typeA1(w, "200");
    w->FileSave(false);
    ASSERT_EQ(w->sheet().cellText(1, 1), "200");

    openThroughManager(w, u8("甲"));
    w->Recalculate();
    EXPECT_EQ(w->sheet().cellText(1, 1), "200");
}

// A clerk who may make reports deletes the report his window shows through
// 报表管理, then saves the window's report: it is stored again as a new
// report, and he holds every right on it, as on any report he makes.
// Before, the row came back without his rights: the save left him a sheet
// he could no longer edit, and the report one he could not open.
TEST_F(ReportWindowRoads, AReportSavedAgainAfterItWasDeletedIsItsMakersAgain) {
    admin::NewUser clerk;
    clerk.name = QStringLiteral("clerk");
    clerk.group = 1;
    ASSERT_TRUE(admin::AddUser(*db, nullptr, clerk).ok());
    {
        // The rights window grants him the making of reports.
        admin::dlgUsers users;
        users.SelectUserNode(QStringLiteral("clerk"));
        int shown = 0;
        QTimer::singleShot(0, [&shown] {
            auto* d = qobject_cast<admin::dlgAccessManager*>(QApplication::activeModalWidget());
            ASSERT_NE(d, nullptr);
            ++shown;
            QTreeWidgetItem* item = d->itemOf({115, 3, 4});
            ASSERT_NE(item, nullptr);
            item->setCheckState(0, Qt::Checked);
            d->btnOK()->click();
        });
        QTest::mouseClick(users.btnUserAssign(), Qt::LeftButton);
        ASSERT_EQ(shown, 1);
    }
    ASSERT_TRUE(logOnAndOpen(set, QStringLiteral("clerk"))) << ui.prompts().join("|").toStdString();
    db = db::CurrentDb();
    const QByteArray clerkKey = common::CurrentSession.FbinPID;

    frmReport* w = makeReport(u8("丙"), u8("收入"));
    ASSERT_TRUE(w);
    const std::int32_t first = idOf(u8("丙"));
    ASSERT_TRUE(w->rights().mayModify);

    withManager([this](dlgListRpt& m) {
        select(m.lstRpt(), u8("丙"));
        ui.answer(common::MsgResult::Yes);
        m.button("btnDelete")->click();
        m.button("btnCancel")->click();
    });
    w->FileRptManage();
    ASSERT_EQ(count("SELECT count(*) FROM GLRpt WHERE FRptID = ?", {first}), 0);
    ASSERT_EQ(w->sheet().spreadName(), u8("丙"));

    typeA1(w, u8("收入合计"));
    w->FileSave(false);
    const std::int32_t again = idOf(u8("丙"));
    ASSERT_GT(again, 0);
    EXPECT_EQ(count("SELECT count(*) FROM GLRptRight WHERE FRptID = ? AND FbinUser = ? AND FRight = 15",
                    {again, clerkKey}),
              1);
    EXPECT_TRUE(w->rights().mayModify);
    EXPECT_TRUE(w->sheet().cellsEditable());
    EXPECT_FALSE(w->IsReportModified());
    EXPECT_EQ(count("SELECT count(*) FROM GLRptCellData WHERE FRptID = ? AND FRow = 1 AND FCol = 1 AND "
                    "FCellText = ?",
                    {again, u8("收入合计")}),
              1);
}

// 周报's stored image is one this engine cannot read (written by a later
// release on another workstation).  Opening it from the window showing 月报
// says so, by File > Open and by 报表管理 alike, and the window goes on
// showing 月报 as 月报: a save afterwards writes 月报's row.  Before, the
// window showed 月报's cells under 周报's name and id, and 保存 wrote them
// over 周报's stored report.
TEST_F(ReportWindowRoads, AReportThatCannotBeReadLeavesTheShownReportAsItWas) {
    makeReport(u8("周报"), u8("周"));
    frmReport* w = makeReport(u8("月报"), u8("月"));
    ASSERT_TRUE(w);
    const std::int32_t weekly = idOf(u8("周报")), monthly = idOf(u8("月报"));
    QByteArray later("QBSHEET\x1a", 8);
    later.append(char(99)).append(char(0));  // version 99
    ASSERT_TRUE(db->exec("UPDATE GLRpt SET FRptData = ? WHERE FRptID = ?", {later, weekly}).ok());

    for (const bool manager : {false, true}) {
        SCOPED_TRACE(manager ? "report manager" : "File > Open");
        ui.clearRecords();
        if (manager) {
            withManager([](dlgListRpt& m) {
                select(m.lstRpt(), u8("周报"));
                m.button("btnOpen")->click();
            });
            w->FileRptManage();
        } else {
            frmReport::chooserHook = [](QDialog& d) {
                auto* p = qobject_cast<reports::dlgOpenRpt*>(&d);
                ASSERT_TRUE(p);
                select(p->lstRpt(), u8("周报"));
                p->btnOK()->click();
            };
            w->FileOpen();
        }
        EXPECT_TRUE(ui.prompts().join("|").contains(u8("周报"))) << ui.prompts().join("|").toStdString();
        EXPECT_EQ(w->sheet().reportId(), monthly);
        EXPECT_EQ(w->sheet().spreadName(), u8("月报"));
        EXPECT_EQ(w->windowTitle(), u8("会计报表 - 月报"));
        // The second time round A1 holds what the first round typed and saved.
        EXPECT_EQ(w->sheet().cellFormula(1, 1), manager ? u8("月一") : u8("月"));

        typeA1(w, manager ? u8("月二") : u8("月一"));
        w->FileSave(false);
        EXPECT_EQ(db->scalar("SELECT FRptData FROM GLRpt WHERE FRptID = ?", {weekly})->toBlob(), later);
        EXPECT_EQ(count("SELECT count(*) FROM GLRptCellData WHERE FRptID = ? AND FRow = 1 AND FCol = 1 AND "
                        "FCellText = ?",
                        {monthly, manager ? u8("月二") : u8("月一")}),
                  1);
    }
}

struct FixedFile : common::FileDialogService {
    QString file;
    common::FileDialogAnswer ask(const common::FileDialogRequest&) override {
        common::FileDialogAnswer a;
        a.status = common::FileDialogAnswer::Status::Chosen;
        a.fileName = file;
        return a;
    }
};

// A user who may only view 月报 saves it as a stand-alone report file; the
// file opened again (by him or by the manager) is a new report, which may be
// modified: its cells take what is typed.  Before, the file kept the
// viewer's locked cells and opened as a new report nobody could type into.
TEST_F(ReportWindowRoads, AStandaloneFileSavedByAViewerOpensAsAnEditableNewReport) {
    frmReport* w = makeReport(u8("月报"), "100");
    ASSERT_TRUE(w);
    closeWindow();
    admin::NewUser viewer;
    viewer.name = QStringLiteral("viewer");
    viewer.group = 1;
    ASSERT_TRUE(admin::AddUser(*db, nullptr, viewer).ok());
    {
        reports::dlgRptRight rights(*db, idOf(u8("月报")));
        const auto found = rights.lstUser()->findItems(QStringLiteral("viewer"), Qt::MatchExactly);
        ASSERT_EQ(found.size(), 1);
        rights.lstUser()->setCurrentItem(found.first());
        rights.optRpt(0)->click();  // 查看 only
        rights.findChild<QPushButton*>("btnOK")->click();
    }
    FixedFile file;
    file.file = path("copy.vxs");
    common::InstallFileDialogService(&file);

    for (const char* user : {"viewer", "Manager"}) {
        SCOPED_TRACE(user);
        ASSERT_TRUE(logOnAndOpen(set, QLatin1String(user))) << ui.prompts().join("|").toStdString();
        db = db::CurrentDb();
        if (QByteArray(user) == "viewer") {
            openThroughManager(reports::LoadReportWindow(), u8("月报"));
            w = reports::ReportWindow();
            ASSERT_FALSE(w->sheet().cellsEditable());
            w->Bar_Click("FileSaveBinary");
            ASSERT_TRUE(QFileInfo::exists(file.file)) << ui.prompts().join("|").toStdString();
        } else {
            withManager([](dlgListRpt& m) { m.btnNew_Click(); });
            reports::OpenCustomReport(0);
            w = reports::ReportWindow();
        }
        ui.clearRecords();
        w->Bar_Click("FileOpenBinary");
        ASSERT_EQ(w->sheet().reportId(), 0);
        ASSERT_EQ(w->sheet().cellFormula(1, 1), "100");
        EXPECT_TRUE(w->rights().mayModify);
        EXPECT_TRUE(w->sheet().cellsEditable());
        EXPECT_FALSE(w->IsReportModified());
        // Typed into B1 as a user types.
        w->sheet().setActiveCell(1, 2);
        w->vxs()->setFocus();
        QTest::keyClicks(w->vxs(), "7");
        QTest::keyClick(w->vxs(), Qt::Key_Return);
        EXPECT_EQ(w->sheet().cellFormula(1, 2), "7");
        closeWindow();
    }
    common::InstallFileDialogService(nullptr);
}

}  // namespace
}  // namespace qb::test
