// The base-data faces of the shared print filter: what each face shows, the
// account level box, the item options chosen before every show, and the
// bound conditions callers build from the choices.
#include "tests/admin/admin_fixture.h"

#include "admin/dlgPrintAcctFilter.h"
#include "common/help.h"
#include "common/os_services.h"
#include "db/current_db.h"
#include "platform/entry_form/integer_box.h"
#include "platform/sql/db.h"

#include <QComboBox>
#include <QDateEdit>
#include <QDir>
#include <QFile>
#include <QFileInfo>
#include <QFrame>
#include <QLabel>
#include <QLineEdit>
#include <QRadioButton>
#include <QTest>
#include <gtest/gtest.h>
#include <functional>

namespace qb::admin {
namespace {

// Every test here runs on a new account set opened as Manager, because the dialog takes an open
// database and select() works on the same connection. A fatal assertion in SetUp keeps GoogleTest
// from running the test body, so the bodies use db without checking it again.
class PrintFilterFacesTest : public test::AdminFixture {
protected:
    void SetUp() override {
        AdminFixture::SetUp();
        const QString file = createSet();
        ASSERT_TRUE(logOnAndOpen(file, QStringLiteral("Manager")));
        // Read after the logon, since the pointer belongs to the set just opened. The fixture only
        // borrows it and never deletes it.
        db = db::CurrentDb();
        ASSERT_TRUE(db);
    }
    // The codes of a work table that pass the condition, in code order.
    QStringList select(const QStringList& codes, const BoundCondition& c) {
        // The temp table lives on the connection, not in the set's own file. A test may call this
        // helper repeatedly, so an existing table is kept and emptied first. NOCASE makes
        // comparisons and the ordering ignore ASCII case.
        EXPECT_TRUE(db->exec("CREATE TEMP TABLE IF NOT EXISTS Codes (FCode TEXT COLLATE NOCASE)").ok());
        EXPECT_TRUE(db->exec("DELETE FROM Codes").ok());
        for (const QString& code : codes)
            EXPECT_TRUE(db->exec("INSERT INTO Codes VALUES (?)", {code}).ok());
        // The condition is run rather than compared as text. Its SQL has to bring its own leading
        // connective to fit behind WHERE 1; an empty one lets every code through.
        auto q = db->prepare("SELECT FCode FROM Codes WHERE 1" + c.sql + " ORDER BY FCode");
        EXPECT_TRUE(q.ok());
        q->bindAll(c.params);
        QStringList out;
        // A failed step ends the loop just as the last row does, so an error shows up as a list
        // that is too short.
        while (q->next().valueOr(false))
            out << q->getText(0);
        return out;
    }
    Db* db = nullptr;
};

TEST_F(PrintFilterFacesTest, ChartFaceShowsTheLevelBoxFromOneToSix) {
    dlgPrintAcctFilter d(*db);
    d.prepareListFace(ListFace::Accounts);
    // Qt reports a child of a hidden window as not visible, so the visibility checks mean
    // something only after show().
    d.show();
    EXPECT_EQ(d.windowTitle(), QStringLiteral("科目表"));
    EXPECT_EQ(d.currentPage(), d.pic0);
    EXPECT_TRUE(d.txtAcctLevel->isVisible());
    EXPECT_TRUE(d.lblPrompt2->isVisible());
    EXPECT_FALSE(d.pageLog->isVisible());
    EXPECT_FALSE(d.optPrintAllObj->isVisible());
    EXPECT_EQ(d.txtAcctLevel->value(), 1);
    // Blanked first, because a typed digit would otherwise join the 1 already in the box. Then 7
    // is refused and leaves it blank, while 6, the upper end, is taken.
    d.txtAcctLevel->clear();
    QTest::keyClicks(d.txtAcctLevel, "7");
    EXPECT_TRUE(d.txtAcctLevel->isBlank());
    QTest::keyClicks(d.txtAcctLevel, "6");
    EXPECT_EQ(d.txtAcctLevel->value(), 6);
}

TEST_F(PrintFilterFacesTest, ItemFaceChoosesUndeletedItemsBeforeEveryShow) {
    dlgPrintAcctFilter d(*db);
    d.prepareListFace(ListFace::Items, QStringLiteral("往来单位"));
    d.show();
    EXPECT_EQ(d.windowTitle(), QStringLiteral("核算项目表：往来单位"));
    for (QWidget* w : std::initializer_list<QWidget*>{d.optPrintAllObj, d.optPrintUndeletedObj,
                                                      d.optPrintDeletedObj, d.Shape1, d.Shape2})
        EXPECT_TRUE(w->isVisible()) << w->objectName().toStdString();
    EXPECT_FALSE(d.txtAcctLevel->isVisible());
    EXPECT_TRUE(d.optPrintUndeletedObj->isChecked());
    // Leaves a choice other than the default behind, so that the next preparation has something to
    // reset. The check after it comes before any show(), which pins the reset on prepareListFace
    // itself.
    d.optPrintDeletedObj->setChecked(true);
    EXPECT_EQ(d.itemChoice(), ItemChoice::Deleted);
    d.hide();
    d.prepareListFace(ListFace::Items, QStringLiteral("往来单位"));
    EXPECT_TRUE(d.optPrintUndeletedObj->isChecked());

    // A face without options shows the code box alone.
    d.prepareListFace(ListFace::Currencies);
    // The same dialog showed the item options a moment ago, so the checks below also prove that
    // changing the face hides them again.
    d.show();
    EXPECT_EQ(d.windowTitle(), QStringLiteral("货币表"));
    EXPECT_TRUE(d.txtAcctID->isVisible());
    EXPECT_FALSE(d.optPrintAllObj->isVisible());
    EXPECT_FALSE(d.txtAcctLevel->isVisible());
    EXPECT_FALSE(d.pageLog->isVisible());
}

// The log face labels each box with the caption it stands for.
TEST_F(PrintFilterFacesTest, LogFaceLabelsNameTheirBoxes) {
    dlgPrintAcctFilter d(*db);
    QStringList labels;
    // The labels are collected in the order of this list, not in layout order. A box without a
    // label would shorten the result, and a second label on one box would lengthen it.
    for (QWidget* box : std::initializer_list<QWidget*>{d.lstUser, d.lstFunction, d.lstStatus, d.txtStartDate,
                                                        d.txtEndDate})
        for (QLabel* l : d.pageLog->findChildren<QLabel*>())
            if (l->buddy() == box)
                labels << l->text();
    EXPECT_EQ(labels, QStringList({"用户名：", "操作：", "状态：", "日期起：", "止："}));
}

TEST_F(PrintFilterFacesTest, RangesBecomeBoundConditions) {
    const QStringList codes{"100", "101", "1011", "105", "109", "1091", "110", "203", "2031", "O'Neil"};
    struct Case {
        const char* ranges;
        QStringList expected;
    };
    // Codes compare as text: 1011 falls between 101 and 109 and passes, while 1091 sorts after 109
    // and does not. A single 203 leaves out 2031. With the open end of "2031-", O'Neil passes too,
    // as letters sort after digits.
    for (const Case& c : {Case{"101-109,203", {"101", "1011", "105", "109", "203"}},
                          Case{"", codes},
                          Case{" 110 ", {"110"}},
                          Case{"2031-", {"2031", "O'Neil"}},
                          Case{"O'Neil", {"O'Neil"}}}) {
        const BoundCondition cond = CodeRangeCondition(QString::fromUtf8(c.ranges), QStringLiteral("FCode"));
        // No quote may appear in the SQL, because the codes have to travel as parameters; O'Neil
        // would otherwise end a literal early.
        EXPECT_FALSE(cond.sql.contains(QLatin1Char('\''))) << c.ranges;
        QStringList expected = c.expected;
        expected.sort(Qt::CaseInsensitive);
        EXPECT_EQ(select(codes, cond), expected) << c.ranges;
    }

    // The chart face adds the level: codes no longer than level 2 (4 + 2).
    dlgPrintAcctFilter d(*db);
    d.prepareListFace(ListFace::Accounts);
    d.txtAcctID->setText(QStringLiteral("1001-1002"));
    d.txtAcctLevel->setValue(2);
    // 100101 lies between 1001 and 1002 as text and has six characters, so it stays. 10010101 is
    // in the range but has eight, and 1003 is past its end.
    EXPECT_EQ(select({"1001", "100101", "10010101", "1002", "1003"}, d.listCondition(QStringLiteral("FCode"))),
              (QStringList{"1001", "100101", "1002"}));
}

// F1 opens the help page of the face: the chart, the currencies, the
// inventory items and the log have their own; the items of a class the
// help's start page.
TEST_F(PrintFilterFacesTest, F1OpensTheHelpPageOfTheFace) {
    std::vector<QString> opened;
    // Catches the address instead of opening it and keeps the bare file name, so the checks don't
    // depend on where the help folder lies.
    common::UrlOpener previous = common::InstallUrlOpener([&opened](const QUrl& url) {
        opened.push_back(QFileInfo(url.toLocalFile()).fileName());
        return true;
    });
    QDir().mkpath(common::HelpFolder());
    {
        // The inner scope closes the file, so the topics are on disk before F1 looks for them. No
        // section is written for the items of a class, which is why that face ends at index.html.
        QFile ini(common::HelpTopicIniPath());
        ASSERT_TRUE(ini.open(QIODevice::WriteOnly));
        ini.write("[FindAcct]\nFileName=acct.htm\n[FindCy]\nFileName=cy.htm\n"
                  "[FindICItem]\nFileName=icitem.htm\n[FindLog]\nFileName=log.htm\n");
    }
    for (const char* page : {"acct.htm", "cy.htm", "icitem.htm", "log.htm", "index.html"})
        QFile(common::HelpFolder() + page).open(QIODevice::WriteOnly);

    // One visible dialog serves all the cases, so F1 has to follow the face prepared last, not the
    // one it was shown with.
    dlgPrintAcctFilter d(*db);
    d.show();
    struct Case {
        std::function<void()> prepare;
        const char* page;
    };
    const Case cases[] = {
        {[&] { d.prepareListFace(ListFace::Accounts); }, "acct.htm"},
        {[&] { d.prepareListFace(ListFace::Currencies); }, "cy.htm"},
        {[&] { d.prepareListFace(ListFace::InventoryItems); }, "icitem.htm"},
        {[&] { d.prepareListFace(ListFace::Items, QStringLiteral("部门")); }, "index.html"},
        {[&] { d.setTag(QStringLiteral("Log")); }, "log.htm"},
    };
    for (const Case& c : cases) {
        c.prepare();
        // Emptied for each case, so that a size of 1 means this key press opened exactly one page.
        opened.clear();
        QTest::keyClick(d.txtAcctID, Qt::Key_F1);
        ASSERT_EQ(opened.size(), 1u) << c.page;
        EXPECT_EQ(opened[0], QString::fromLatin1(c.page));
    }
    EXPECT_TRUE(ui.prompts().isEmpty()) << ui.prompts().join("|").toStdString();
    // The installed opener refers to the local vector, which ends with the test.
    common::InstallUrlOpener(std::move(previous));
}

}  // namespace
}  // namespace qb::admin
