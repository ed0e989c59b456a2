// The new-set wizard from the keyboard, offscreen: Enter goes on and
// finishes, Escape asks before throwing typed answers away, and the boxes
// refuse what the set cannot hold.

#include "tests/admin/lifecycle_fixture.h"

#include "admin/account_set.h"
#include "admin/manager_db.h"
#include "admin/wizNewDb.h"
#include "common/text_helpers.h"
#include "db/ini_settings.h"

#include <QApplication>
#include <QClipboard>
#include <QFile>
#include <QFileInfo>
#include <QKeyEvent>
#include <QLabel>
#include <QLineEdit>
#include <QPushButton>
#include <QRadioButton>
#include <QTest>

namespace qb::test {
namespace {

class WizardKeys : public ManagerDbFixture {
protected:
    static void show(admin::wizNewDb& wiz) {
        wiz.show();
        QApplication::setActiveWindow(&wiz);
        ASSERT_TRUE(QTest::qWaitForWindowActive(&wiz));
    }
    // A key as the user gives it: to whatever has the focus.
    static void press(admin::wizNewDb& wiz, Qt::Key key) {
        QWidget* focus = QApplication::focusWidget();
        QTest::keyClick(focus ? focus : &wiz, key);
    }
    // Types one character the way an input method hands it over (QTest's
    // key clicks cannot carry Chinese).
    static void typeChar(QLineEdit* box, QChar c) {
        QKeyEvent key(QEvent::KeyPress, Qt::Key_unknown, Qt::NoModifier, QString(c));
        QApplication::sendEvent(box, &key);
    }
    static void retype(QLineEdit* box, const QString& text) {
        box->setFocus();
        box->selectAll();
        QTest::keyClicks(box, text);
    }
};

TEST_F(WizardKeys, EnterGoesOnFromEveryPageAndCreatesTheSetOnTheLast) {
    const QString file = path("keys.AIS");
    admin::wizNewDb wiz(file);
    show(wiz);
    EXPECT_TRUE(wiz.btnNext()->isDefault());

    press(wiz, Qt::Key_Return);
    ASSERT_EQ(wiz.page(), 1);
    ASSERT_EQ(QApplication::focusWidget(), wiz.txtCompany());
    QTest::keyClicks(wiz.txtCompany(), QStringLiteral("Acme"));
    press(wiz, Qt::Key_Return);  // Enter in a text box goes to the next page
    ASSERT_EQ(wiz.page(), 2);
    press(wiz, Qt::Key_Return);
    ASSERT_EQ(wiz.page(), 4);
    wiz.txtBaseCyName()->setFocus();
    press(wiz, Qt::Key_Return);
    ASSERT_EQ(wiz.page(), 5);
    press(wiz, Qt::Key_Return);
    ASSERT_EQ(wiz.page(), 6);

    // Years the calendar cannot show are refused with a message, on the page.
    for (const char* year : {"1800", "2100"}) {
        retype(wiz.txtStartYear(), QString::fromLatin1(year));
        EXPECT_EQ(wiz.txtStartYear()->text(), QString::fromLatin1(year));
        const std::size_t before = m_scripted.boxes().size();
        press(wiz, Qt::Key_Return);
        ASSERT_EQ(m_scripted.boxes().size(), before + 1) << year;
        EXPECT_EQ(m_scripted.lastBox().prompt, "账套启用会计年度必须在1900到2099之间。");
        EXPECT_EQ(wiz.page(), 6) << year;
        EXPECT_EQ(QApplication::focusWidget(), wiz.txtStartYear());
    }
    retype(wiz.txtStartYear(), QStringLiteral("2099"));
    retype(wiz.txtStartPeriod(), QStringLiteral("1"));
    press(wiz, Qt::Key_Return);
    ASSERT_EQ(wiz.page(), 7);
    EXPECT_EQ(wiz.btnNext()->text(), "完成");
    EXPECT_TRUE(wiz.btnNext()->isDefault());
    press(wiz, Qt::Key_Return);  // Enter on the last page creates the set
    ASSERT_TRUE(wiz.created()) << m_scripted.prompts().join("|").toStdString();
    EXPECT_TRUE(QFileInfo::exists(file));
    auto set = open(file);
    EXPECT_EQ(set->scalar("SELECT FCompany || '/' || FStartYear FROM GLPref")->toText(), "Acme/2099");
}

// Tab from the calendar page's last box goes to 下一步, so Enter there goes
// on, never back a page.  The start period proposed is the month the set is
// made in (before, always 1), and a period of 0 becomes that month too.
TEST_F(WizardKeys, TabFromThePeriodBoxLandsOnNextAndEnterGoesOn) {
    admin::wizNewDb wiz(path("tab.AIS"));
    show(wiz);
    const QString month = QString::number(QDate::currentDate().month());
    EXPECT_EQ(wiz.txtStartPeriod()->text(), month);
    EXPECT_EQ(wiz.lblStartDate()->text(), QString::number(QDate::currentDate().year()) + "年" + month + "月1日");
    press(wiz, Qt::Key_Return);
    QTest::keyClicks(wiz.txtCompany(), QStringLiteral("Tab Co"));
    for (int page : {2, 4, 5, 6}) {
        press(wiz, Qt::Key_Return);
        ASSERT_EQ(wiz.page(), page);
    }
    retype(wiz.txtStartPeriod(), QStringLiteral("0"));
    wiz.txtStartPeriod()->setFocus();
    press(wiz, Qt::Key_Tab);
    EXPECT_EQ(QApplication::focusWidget(), wiz.btnNext());
    press(wiz, Qt::Key_Return);
    EXPECT_EQ(wiz.page(), 7);
    EXPECT_EQ(wiz.txtStartPeriod()->text(), month);
}

TEST_F(WizardKeys, EscapeAsksOnlyOnceSomethingWasTyped) {
    {
        admin::wizNewDb wiz(path("untouched.AIS"));
        show(wiz);
        press(wiz, Qt::Key_Return);
        press(wiz, Qt::Key_Escape);
        EXPECT_TRUE(m_scripted.boxes().empty());
        EXPECT_FALSE(wiz.isVisible());
        EXPECT_EQ(wiz.result(), QDialog::Rejected);
    }
    admin::wizNewDb wiz(path("typed.AIS"));
    show(wiz);
    press(wiz, Qt::Key_Return);
    QTest::keyClicks(wiz.txtCompany(), QStringLiteral("Acme"));
    m_scripted.answer(common::MsgResult::No);
    press(wiz, Qt::Key_Escape);
    ASSERT_EQ(m_scripted.boxes().size(), 1u);
    EXPECT_EQ(m_scripted.lastBox().prompt, "是否放弃新建账套？");
    EXPECT_TRUE(wiz.isVisible());
    EXPECT_EQ(wiz.txtCompany()->text(), "Acme");

    press(wiz, Qt::Key_Escape);  // no answer queued: the default button, 否
    EXPECT_TRUE(wiz.isVisible());
    m_scripted.answer(common::MsgResult::Yes);
    press(wiz, Qt::Key_Escape);
    EXPECT_FALSE(wiz.isVisible());
    EXPECT_FALSE(wiz.created());
    EXPECT_FALSE(QFileInfo::exists(path("typed.AIS")));
    EXPECT_EQ(registerRows(), 0);
}

TEST_F(WizardKeys, TheCompanyNameStopsAtItsFieldInGbkBytes) {
    admin::wizNewDb wiz(path("name.AIS"));
    show(wiz);
    press(wiz, Qt::Key_Return);
    QLineEdit* name = wiz.txtCompany();
    name->clear();
    // 22 Chinese characters and an "X" are 45 bytes: the box takes 20 of them.
    const QString typed = QString::fromUtf8("北京市海淀区中关村科技发展有限责任公司分公司") + QStringLiteral("X");
    ASSERT_EQ(common::ByteLen(typed), 45);
    for (const QChar c : typed)
        typeChar(name, c);
    EXPECT_EQ(name->text(), typed.left(20));
    EXPECT_EQ(common::ByteLen(name->text()), admin::kCompanyNameMaxBytes);

    // A paste that would pass the field is refused whole, never cut.
    name->setText(QStringLiteral("Acme"));
    QApplication::clipboard()->setText(typed);
    name->end(false);
    name->paste();
    EXPECT_EQ(name->text(), "Acme");
    QApplication::clipboard()->setText(QStringLiteral(" Ltd"));
    name->paste();
    EXPECT_EQ(name->text(), "Acme Ltd");
}

// The days frame reads whole in every state: its counts are captioned while
// another option is chosen, "天数" proposes the smaller count, and the last
// period's days and the start date always show.
TEST_F(WizardKeys, DaysModeShowsItsCountsTheLastPeriodAndTheStartDate) {
    admin::wizNewDb wiz(path("days.AIS"));
    show(wiz);
    // Natural months: the days frame is greyed but captioned (28 days do not
    // divide 365: 13 or 14 periods).
    EXPECT_EQ(wiz.optPeriodsPerYearLess()->text(), "13");
    EXPECT_EQ(wiz.optPeriodsPerYearMore()->text(), "14");
    EXPECT_FALSE(wiz.optPeriodsPerYearLess()->isEnabled());
    EXPECT_EQ(wiz.lblDaysOfLastPeriod()->text(), "29");
    EXPECT_EQ(wiz.lblStartDate()->text(), QString::number(QDate::currentDate().year()) + "年" +
                                              QString::number(QDate::currentDate().month()) + "月1日");

    wiz.optPeriodByDays()->setChecked(true);
    EXPECT_TRUE(wiz.optPeriodsPerYearLess()->isChecked());
    EXPECT_EQ(wiz.lblDaysOfLastPeriod()->text(), "29");
    EXPECT_FALSE(wiz.lblStartDate()->text().isEmpty());
    retype(wiz.txtDaysPerPeriod(), QStringLiteral("30"));
    EXPECT_TRUE(m_scripted.boxes().empty()) << m_scripted.prompts().join("|").toStdString();
    EXPECT_EQ(wiz.lblDaysOfLastPeriod()->text(), "35");
    wiz.optPeriodsPerYearMore()->setChecked(true);
    EXPECT_EQ(wiz.lblDaysOfLastPeriod()->text(), "5");
    EXPECT_FALSE(wiz.lblStartDate()->text().isEmpty());
    wiz.optPeriodByMonth()->setChecked(true);
    EXPECT_TRUE(m_scripted.boxes().empty()) << m_scripted.prompts().join("|").toStdString();
}

// The period count of "任意期间数" may not be left empty: emptying it says so
// and keeps the focus there.
TEST_F(WizardKeys, AnEmptiedPeriodCountIsTold) {
    admin::wizNewDb wiz(path("free.AIS"));
    show(wiz);
    wiz.optPeriodByFree()->setChecked(true);
    QLineEdit* count = wiz.txtPeriodNum();
    count->setFocus();
    count->selectAll();
    QTest::keyClick(count, Qt::Key_Backspace);
    ASSERT_FALSE(m_scripted.boxes().empty());
    EXPECT_EQ(m_scripted.lastBox().prompt, "会计期间数不能为空！");
    EXPECT_EQ(QApplication::focusWidget(), count);
    m_scripted.clearRecords();
    wiz.txtStartYear()->setFocus();  // leaving it empty
    QTest::qWait(10);
    ASSERT_EQ(m_scripted.boxes().size(), 1u);
    EXPECT_EQ(m_scripted.lastBox().prompt, "会计期间数不能为空！");
    EXPECT_EQ(QApplication::focusWidget(), count);
}

// With SpecFun.INI beside the program only natural months remain, and the
// page says so.
TEST_F(WizardKeys, SpecFunLeavesNaturalMonthsOnly) {
    QFile ini(db::SpecFunIniPath());
    ASSERT_TRUE(ini.open(QIODevice::WriteOnly));
    ini.close();
    admin::wizNewDb wiz(path("special_functions.AIS"));
    show(wiz);
    QFile::remove(db::SpecFunIniPath());
    EXPECT_EQ(wiz.lblPeriodPage()->text(), "系统使用自然月份来界定会计期间。");
    EXPECT_TRUE(wiz.optPeriodByDays()->isHidden());
    EXPECT_TRUE(wiz.optPeriodByFree()->isHidden());
}

// The calendar page's paired boxes each carry a caption right of the box:
// month and day of the year's first day, year and period of the first period.
TEST_F(WizardKeys, CalendarPairsNameEachBox) {
    admin::wizNewDb wiz(path("captions.AIS"));
    show(wiz);
    wiz.txtCompany()->setText(QStringLiteral("测试公司"));
    for (int i = 0; i < 8 && wiz.page() < 6; ++i)
        wiz.btnNext()->click();
    ASSERT_EQ(wiz.page(), 6);
    struct Case {
        const char* box;
        const char* caption;
    };
    for (const Case& c : {Case{"txtAcctYearBeginMonth", "月"}, Case{"txtAcctYearBeginDay", "日"},
                          Case{"txtStartYear", "年"}, Case{"txtStartPeriod", "期"}}) {
        auto* box = wiz.findChild<QLineEdit*>(QLatin1String(c.box));
        ASSERT_NE(box, nullptr) << c.box;
        QLabel* caption = nullptr;
        for (QLabel* l : wiz.findChildren<QLabel*>())
            if (l->buddy() == box && l->isVisible())
                caption = l;
        ASSERT_NE(caption, nullptr) << c.box;
        EXPECT_EQ(caption->text(), QString::fromUtf8(c.caption)) << c.box;
        const QRect b(box->mapTo(&wiz, QPoint(0, 0)), box->size());
        const QRect l(caption->mapTo(&wiz, QPoint(0, 0)), caption->size());
        EXPECT_GE(l.left(), b.right()) << c.box;
        EXPECT_TRUE(l.top() < b.bottom() && b.top() < l.bottom()) << c.box;
    }
}

}  // namespace
}  // namespace qb::test
