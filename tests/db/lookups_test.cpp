/*
 * Exercises the lookups of items, item classes and currencies, and the two pickers that let a user
 * choose an account or an item. The fixture fills a small chart and item tree for each test. The
 * list tests read it directly; the picker tests install a factory that hands out a fake window
 * driven by a Script. The picker passes its proposal to the fake, the fake answers with a tag and
 * a code, and the test checks the Script and the code variable it passed in. Session, factories
 * and picker flags are globals, so TearDown resets them.
 */
#include "db/lookups.h"

#include "common/app_session.h"
#include "tests/db/calendar_fixture_sets.h"

#include "platform/sql/db_error.h"

#include <functional>
#include <gtest/gtest.h>
#include <sqlite3.h>

namespace qb::db {
namespace {

using qb::test::AddAccount;
using qb::test::AddClass;
using qb::test::AddCurrency;
using qb::test::AddItem;
using qb::test::MakeFixtureSet;

class Lookups : public testing::Test {
protected:
    void SetUp() override {
        // Must come first: gtest runs TearDown even when the ASSERT below fails, and TearDown
        // writes this copy back.
        saved = common::CurrentSession;
        common::CurrentSession.codeLevels = 3;
        // Total code lengths per level, not the length of each part: "102" is a level 1 account
        // and "10201" its child at level 2. Entries past codeLevels stay 0.
        common::CurrentSession.codeLengths = {3, 5, 7, 0, 0, 0};
        db = MakeFixtureSet();
        ASSERT_TRUE(db);
        AddClass(*db, 0, QStringLiteral("无"));
        // Stored with blanks around the name; GetItemClassName is expected to return it without
        // them.
        AddClass(*db, 1, QStringLiteral(" 客户 "));
        AddClass(*db, 2, QStringLiteral("部门"));
        // The last three arguments are detail, deleted and level. So "01" is a parent at level 1,
        // "0101" a detail item below it, and "0102" a deleted one.
        AddItem(*db, 1, "*", QStringLiteral("客户小计"), false, false, 0);
        AddItem(*db, 1, "01", QStringLiteral("华北"), false, false, 1);
        AddItem(*db, 1, "0101", QStringLiteral("北方公司"), true, false, 2);
        AddItem(*db, 1, "0102", QStringLiteral("旧客户"), true, true, 2);
        AddItem(*db, 1, "02", QStringLiteral("南方公司"), true, false, 1);
        AddAccount(*db, "101", QStringLiteral("现金"), "XJ");
        AddAccount(*db, "102", QStringLiteral("银行存款"), "YHCK");
        AddAccount(*db, "10201", QStringLiteral("工商银行"));
        AddAccount(*db, "10202", QStringLiteral("建设银行"));
        AddAccount(*db, "501", QStringLiteral("主营业务收入"));
        AddAccount(*db, "50101", QStringLiteral("产品销售"));
    }
    void TearDown() override {
        // The factories installed by the tests capture locals of the test body by reference, so
        // they must be gone before the next test could call one.
        SetAccountListWindowFactory(nullptr);
        SetItemListWindowFactory(nullptr);
        // A busy flag left set by a failed test would make the next pick be refused as a nested
        // call.
        PickerState = PickerBusyFlags{};
        UnloadAccountPicker = 1;
        UnloadItemPicker = 1;
        PickerFromVoucher = 0;
        PickerFilterChanged = false;
        common::CurrentSession = saved;
    }
    common::AppSession saved;
    std::unique_ptr<Db> db;
};

TEST_F(Lookups, NamesAndStatusOfItems) {
    EXPECT_EQ(GetItemClassName(*db, 1), QStringLiteral("客户"));
    EXPECT_EQ(GetItemClassName(*db, 9), "");
    EXPECT_EQ(GetItemName(*db, 1, "0101"), QStringLiteral("北方公司"));
    // The code exists, but in class 1: items are looked up by class and code together, and a miss
    // gives an empty name.
    EXPECT_EQ(GetItemName(*db, 2, "0101"), "");

    // The three flags, in order, accept deleted items, accept the total code "*", and demand a
    // detail item. With the second one set, "*" passes even for class 7, which has no rows here,
    // and even when detail is demanded.
    EXPECT_FALSE(GetItemStatus(*db, 1, "*", false, false, false));
    EXPECT_TRUE(GetItemStatus(*db, 7, "*", false, true, true));  // whatever the class
    EXPECT_FALSE(GetItemStatus(*db, 1, "  ", true, true, false));
    EXPECT_FALSE(GetItemStatus(*db, 1, "09", true, true, false));
    EXPECT_TRUE(GetItemStatus(*db, 1, "0101", false, false, true));
    EXPECT_FALSE(GetItemStatus(*db, 1, "0102", false, false, false));  // deleted
    EXPECT_TRUE(GetItemStatus(*db, 1, "0102", true, false, false));
    EXPECT_FALSE(GetItemStatus(*db, 1, "01", false, false, true));  // has sub-items
    EXPECT_TRUE(GetItemStatus(*db, 1, "01", false, false, false));
}

// A failed read is recorded and gives an empty list. The check on entries keeps the loop from
// dereferencing a result that holds an error, since EXPECT does not stop the function.
QStringList codes(const Result<std::vector<CodedEntry>>& entries) {
    EXPECT_TRUE(entries.ok());
    QStringList out;
    if (entries)
        for (const auto& e : *entries) out << e.code;
    return out;
}

TEST_F(Lookups, ItemListsFilterByLevelDetailAndDeletion) {
    // The first two flags are switched together in this test and add "*" and the deleted "0102".
    // The third keeps only detail items, which drops "01"; the fourth keeps only level 1, which
    // drops "0101".
    EXPECT_EQ(codes(ItemListEntries(*db, 1, false, false, false, false)),
              QStringList({"01", "0101", "02"}));
    EXPECT_EQ(codes(ItemListEntries(*db, 1, true, true, false, false)),
              QStringList({"*", "01", "0101", "0102", "02"}));
    // The name expected for "*" is the constant text, although the fixture stored that row as
    // 客户小计.
    EXPECT_EQ(ItemListEntries(*db, 1, true, true, false, false)->front().name,
              QString::fromUtf8(kAllItemsText));
    EXPECT_EQ(codes(ItemListEntries(*db, 1, false, false, true, false)),
              QStringList({"0101", "02"}));
    EXPECT_EQ(codes(ItemListEntries(*db, 1, false, false, false, true)),
              QStringList({"01", "02"}));
    // Even with both adding flags on, no "*" entry is made up for a class without items.
    EXPECT_TRUE(ItemListEntries(*db, 0, true, true, false, false)->empty());
}

TEST_F(Lookups, CurrencyEntriesPutTheBaseFirstAndAddTheTotalsOnlyForSeveral) {
    // USD is inserted before RMB, so a list in order of insertion would not put the base currency
    // first.
    AddCurrency(*db, "*", QStringLiteral("所有"));
    AddCurrency(*db, "USD", QStringLiteral("美元"));
    AddCurrency(*db, "RMB", QStringLiteral("人民币"));
    auto two = *CurrencyEntries(*db, "RMB", true, true);
    // Two currencies and two closing entries make 4; the stored "*" row does not add a fifth.
    ASSERT_EQ(two.size(), 4u);
    EXPECT_EQ(two[0].code, "RMB");
    EXPECT_EQ(two[0].data, kBaseCurrencyEntry);
    EXPECT_EQ(two[1].code, "USD");
    EXPECT_EQ(two[1].data, kOtherCurrencyEntry);
    EXPECT_EQ(two[2].name, QString::fromUtf8(kCompositeBaseText));
    EXPECT_EQ(two[2].data, kCompositeEntry);
    EXPECT_EQ(two[3].name, QString::fromUtf8(kAllCurrenciesText));
    EXPECT_EQ(two[3].data, kAllCurrenciesEntry);
    // Switching off the first flag takes away one closing entry, so 4 becomes 3.
    EXPECT_EQ(CurrencyEntries(*db, "RMB", false, true)->size(), 3u);

    // With RMB left alone both closing entries disappear although both flags are on. The "*" row
    // is still in the table, so it must not count as a second currency.
    ASSERT_TRUE(db->exec(QStringLiteral("DELETE FROM GLCy WHERE FCyID = 'USD'")).ok());
    auto one = *CurrencyEntries(*db, "RMB", true, true);
    ASSERT_EQ(one.size(), 1u);
    EXPECT_EQ(one[0].code, "RMB");
}

TEST_F(Lookups, ItemClassesLeaveClassZeroOutUnlessAsked) {
    EXPECT_EQ(codes(ItemClassEntries(*db, false)), QStringList({"1", "2"}));
    EXPECT_EQ(codes(ItemClassEntries(*db, true)), QStringList({"0", "1", "2"}));
}

// A read that fails half-way (another workstation's lock, a damaged page)
// is an error, never the rows read up to it.
TEST_F(Lookups, AFailedReadGivesTheErrorNotAShortList) {
    AddCurrency(*db, "USD", QStringLiteral("美元"));
    AddCurrency(*db, "RMB", QStringLiteral("人民币"));
    // Wrapped in lambdas so that each read can run once with the fault set and once without it.
    // Each table holds at least two rows to deliver, so a failure on the second step comes after a
    // row has been read.
    const std::function<Result<std::vector<CodedEntry>>()> readers[] = {
        [&] { return ItemListEntries(*db, 1, true, true, false, false); },
        [&] { return CurrencyEntries(*db, "RMB", true, true); },
        [&] { return ItemClassEntries(*db, true); },
    };
    for (const auto& read : readers) {
        db->injectFailure(SQLITE_BUSY, 2);  // the first row arrives, the second step fails
        const auto got = read();
        ASSERT_FALSE(got.ok());
        EXPECT_EQ(got.error().code, int(DbErrc::RecordLocked));
        // Lifts the fault; the same read must then succeed, which shows that the failed one left
        // nothing blocking behind.
        db->injectFailure(0);
        EXPECT_TRUE(read().ok());
    }
}

// The account list as a script: records what the picker set and answers
// with a confirmed or cancelled choice.
struct FakeAccountList : AccountListWindow {
    // Kept apart from the window because the picker owns the window and may destroy it before the
    // test looks. alive goes up in the constructor and down in the destructor, so 0 means that no
    // window is left.
    struct Script {
        QString openedOn;
        int shown = 0;
        int alive = 0;
        bool confirm = true;
        QString choose;
        std::function<void()> duringShow;
    };
    explicit FakeAccountList(Script& s) : script(s) { ++script.alive; }
    ~FakeAccountList() override { --script.alive; }
    void setTreeTag(const QString& code) override { script.openedOn = code; }
    void showModal() override {
        ++script.shown;
        // Runs while the picker is still waiting for its window, which lets a test call the picker
        // again from inside.
        if (script.duringShow) script.duringShow();
        // The tag carries the answer: "OK" is a confirmed choice, an empty tag a cancelled one.
        m_tag = script.confirm ? QStringLiteral("OK") : QString();
    }
    QString tag() const override { return m_tag; }
    QString selectedNodeTag() const override { return script.choose; }
    Script& script;
    QString m_tag;
};

TEST_F(Lookups, PickAccountProposesTheNearestDetailOrTheHelperCodesAccount) {
    FakeAccountList::Script s;
    SetAccountListWindowFactory([&](Db&) { return std::make_unique<FakeAccountList>(s); });
    struct Case {
        const char* typed;
        bool detailOnly;
        const char* openedOn;
    };
    const Case cases[] = {
        {"102", true, "10201"},   // parent: its first detail account
        {"102", false, "102"},    // not moved without detail only
        {"YHCK", false, "102"},   // helper code
        {"6", true, "50101"},     // beyond the last code: walk down from below it
    };
    for (const Case& c : cases) {
        QString code = QString::fromLatin1(c.typed);
        bool detail = c.detailOnly;
        // Cancelled each time, so the code that comes back is the picker's proposal and not a
        // choice. Note that code is changed even though the call returns false.
        s.confirm = false;
        EXPECT_FALSE(PickAccount(*db, code, detail)) << c.typed;
        EXPECT_EQ(s.openedOn, QString::fromLatin1(c.openedOn)) << c.typed;
        EXPECT_EQ(code, QString::fromLatin1(c.openedOn)) << c.typed;
        // Keeps the text as typed even where the code has moved on, as from "102" to "10201".
        EXPECT_EQ(AccountPickerTypedText, QString::fromLatin1(c.typed));
    }
    EXPECT_EQ(s.alive, 0);  // dropped after each use
}

TEST_F(Lookups, PickAccountReturnsTheChoiceAndRemembersIt) {
    FakeAccountList::Script s;
    SetAccountListWindowFactory([&](Db&) { return std::make_unique<FakeAccountList>(s); });
    QString code = "10201";
    bool detail = false;
    s.choose = "10202";
    EXPECT_TRUE(PickAccount(*db, code, detail));
    EXPECT_EQ(code, "10202");
    // A blank code or an unknown one opens on the last choice.
    code = "";
    s.confirm = false;
    EXPECT_FALSE(PickAccount(*db, code, detail));
    EXPECT_EQ(s.openedOn, "10202");
    code = "ZZZ";
    EXPECT_FALSE(PickAccount(*db, code, detail));
    // The cancelled picks in between have not replaced the remembered "10202".
    EXPECT_EQ(s.openedOn, "10202");
    // Confirmed without a selected node is no choice.
    s.confirm = true;
    s.choose = "";
    code = "101";
    EXPECT_FALSE(PickAccount(*db, code, detail));
    EXPECT_EQ(code, "101");
}

TEST_F(Lookups, PickAccountRefusesANestedCallAndKeepsALargeChartsWindow) {
    FakeAccountList::Script s;
    int made = 0;
    SetAccountListWindowFactory([&](Db&) {
        ++made;
        // Set to 0 while the window is being made, this tells the picker to keep the window after
        // use instead of dropping it.
        UnloadAccountPicker = 0;  // as a chart of 1000 accounts or more does
        return std::make_unique<FakeAccountList>(s);
    });
    // Starts as true, so the check for false below passes only if the inner call really ran and
    // was refused.
    bool nestedResult = true;
    s.duringShow = [&] {
        QString inner = "101";
        bool detail = false;
        nestedResult = PickAccount(*db, inner, detail);
    };
    s.choose = "101";
    QString code = "102";
    bool detail = false;
    EXPECT_TRUE(PickAccount(*db, code, detail));
    EXPECT_FALSE(nestedResult);
    EXPECT_EQ(s.shown, 1);
    EXPECT_FALSE(PickerState.accountPicker);  // cleared after use
    // The second pick must run without the nested call, and it reuses the kept window: made stays
    // at 1.
    s.duringShow = nullptr;
    EXPECT_TRUE(PickAccount(*db, code, detail));
    EXPECT_EQ(made, 1);
    EXPECT_EQ(s.alive, 1);
    // The kept window's destructor counts down in s, a local of this test, so the window has to be
    // released before s goes out of scope.
    ReleasePickerWindows();
    EXPECT_EQ(s.alive, 0);
}

TEST_F(Lookups, PickAccountWithoutAListWindowIsNoChoice) {
    QString code = "101";
    bool detail = false;
    EXPECT_FALSE(PickAccount(*db, code, detail));
    // The early way out must not leave the busy flag set, or later picks would be refused.
    EXPECT_FALSE(PickerState.accountPicker);
}

// The item list as a script. It counts the windows made rather than those alive, because the tests
// ask whether a kept window was reused or built anew; its destructor does not touch the Script.
struct FakeItemList : ItemListWindow {
    struct Script {
        std::int32_t classSet = 0;
        QString objectSet;
        QString okCaption;
        QString tagWhenShown;
        bool detail = false;
        int shown = 0;
        int added = 0;
        int made = 0;
        bool confirm = true;
        QString choose;
    };
    explicit FakeItemList(Script& s) : script(s) { ++script.made; }
    void setClassID(std::int32_t id) override { script.classSet = id; }
    std::int32_t currClassID() const override { return script.classSet; }
    void setObjectID(const QString& code) override { script.objectSet = code; }
    QString objectID() const override { return script.choose; }
    void setNeedDetailObj(bool d) override { script.detail = d; }
    void setTag(const QString& t) override { m_tag = t; }
    QString tag() const override { return m_tag; }
    void setOkCaption(const QString& c) override { script.okCaption = c; }
    // Stands for the add-item editor: it confirms at once, whatever script.confirm says, and does
    // not count as a showing of the list.
    void addObject() override {
        ++script.added;
        m_tag = QStringLiteral("OK");
    }
    void repaintNow() override {}
    void showModal() override {
        // Taken before the answer overwrites the tag, so the test can see what the picker had put
        // there.
        script.tagWhenShown = m_tag;
        ++script.shown;
        if (script.confirm) m_tag = QStringLiteral("OK");
    }
    Script& script;
    QString m_tag;
};

TEST_F(Lookups, PickItemOfClassOpensOnTheNearestItemAndReturnsTheChoice) {
    FakeItemList::Script s;
    SetItemListWindowFactory([&](Db&) { return std::make_unique<FakeItemList>(s); });
    // Not an existing code. Codes compare as text, so "011" falls between "0102" and "02".
    QString code = "011";
    bool detail = true;
    s.choose = "02";
    EXPECT_TRUE(PickItemOfClass(*db, 1, code, detail));
    EXPECT_EQ(s.objectSet, "02");  // nearest code at or after "011"
    EXPECT_EQ(s.classSet, 1);
    EXPECT_EQ(s.okCaption, QStringLiteral("确定"));
    EXPECT_EQ(s.tagWhenShown, "SEL");
    EXPECT_TRUE(s.detail);
    EXPECT_EQ(code, "02");

    code = "9";
    s.confirm = false;
    EXPECT_FALSE(PickItemOfClass(*db, 1, code, detail));
    EXPECT_EQ(s.objectSet, "02");  // none after: the last one before
    EXPECT_EQ(code, "02");

    // From the voucher window the add-item editor runs instead of the list.
    PickerFromVoucher = -1;
    // No such item is in the fixture: the picker hands back the code the window reports.
    s.choose = "03";
    EXPECT_TRUE(PickItemOfClass(*db, 1, code, detail));
    EXPECT_EQ(s.added, 1);
    // Still 2, from the two list picks above. s.confirm is also still false, so this success can
    // only come from addObject.
    EXPECT_EQ(s.shown, 2);
    EXPECT_EQ(code, "03");
}

TEST_F(Lookups, AKeptItemListIsBuiltAnewForAnotherClassOrAChangedFilter) {
    FakeItemList::Script s;
    SetItemListWindowFactory([&](Db&) {
        // Asks the picker to keep the window; without this, made would grow with each pick and say
        // nothing about class or filter.
        UnloadItemPicker = 0;
        return std::make_unique<FakeItemList>(s);
    });
    QString code;
    bool detail = false;
    (void)PickItemOfClass(*db, 1, code, detail);
    (void)PickItemOfClass(*db, 1, code, detail);
    EXPECT_EQ(s.made, 1);
    (void)PickItemOfClass(*db, 2, code, detail);
    EXPECT_EQ(s.made, 2);
    PickerFilterChanged = true;
    (void)PickItemOfClass(*db, 2, code, detail);
    EXPECT_EQ(s.made, 3);
    // Building the window anew clears the flag, so one change of the filter causes one rebuild.
    EXPECT_FALSE(PickerFilterChanged);
}

}  // namespace
}  // namespace qb::db
