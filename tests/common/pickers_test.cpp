#include "common/file_dialogs.h"
#include "common/pickers.h"

#include "platform/current_error.h"
#include "tests/support/scripted_ui.h"

#include <QLineEdit>
#include <QPushButton>
#include <gtest/gtest.h>

namespace qb::common {
namespace {

// showModal() returns at once with the user's answer fixed beforehand: confirm puts "OK" in m_tag,
// otherwise the tag stays empty, which the picker takes as a cancel.
struct FakeCurrencyList : CurrencyListWindow {
    QStringList rows{"RMB 人民币", "USD 美元", "HKD 港币"};
    int selected = 0;  // the list's own preselection
    bool confirm = true;
    bool* shownFlag = nullptr;
    int* selectedWhenShown = nullptr;
    QString m_tag;
    int rowCount() const override { return int(rows.size()); }
    QString rowText(int r) const override { return rows.value(r); }
    int selectedRow() const override { return selected; }
    void setSelectedRow(int r) override { selected = r; }
    // QStringList::value gives an empty string for a row out of range, so row -1 yields no code,
    // while row 1 yields "USD".
    QString selectedFirstColumn() const override { return rows.value(selected).left(3); }
    void showModal() override {
        if (selectedWhenShown) *selectedWhenShown = selected;
        if (confirm) m_tag = QStringLiteral("OK");
    }
    QString tag() const override { return m_tag; }
};

class CurrencyPicker : public testing::Test {
protected:
    // The factory holds a pointer to this fixture and must not outlive it.
    void TearDown() override { SetCurrencyListFactory(nullptr); }
    // Only -1 in chooseAfter has an effect: it empties the rows. With any other value the three
    // rows stay.
    void use(bool confirm, int preselected = 0, int chooseAfter = -2) {
        SetCurrencyListFactory([=, this] {
            auto list = std::make_unique<FakeCurrencyList>();
            list->confirm = confirm;
            list->selected = preselected;
            list->selectedWhenShown = &selectedWhenShown;
            if (chooseAfter != -2) list->rows = chooseAfter == -1 ? QStringList() : list->rows;
            return list;
        });
    }
    int selectedWhenShown = -9;
};

TEST_F(CurrencyPicker, PreselectsTheCodeInAnyCaseAndReturnsTheChoice) {
    use(true);
    QString code = "usd";
    EXPECT_TRUE(PickCurrency(code));
    // The fake does not move the selection when shown, so row 1 proves that "usd" was matched to
    // "USD 美元" before the list opened.
    EXPECT_EQ(selectedWhenShown, 1);
    EXPECT_EQ(code, "USD");
}

TEST_F(CurrencyPicker, AnUnknownCodeKeepsTheListsOwnSelection) {
    use(true, 2);
    QString code = "EUR";
    EXPECT_TRUE(PickCurrency(code));
    EXPECT_EQ(selectedWhenShown, 2);
    EXPECT_EQ(code, "HKD");
}

TEST_F(CurrencyPicker, CancelOrNoSelectedRowIsNoChoice) {
    use(false);
    QString code = "usd";
    EXPECT_FALSE(PickCurrency(code));
    EXPECT_EQ(code, "usd");
    use(true, -1, -1);  // an empty list: confirmed with no row selected
    EXPECT_FALSE(PickCurrency(code));
    EXPECT_EQ(code, "usd");
    SetCurrencyListFactory(nullptr);
    EXPECT_FALSE(PickCurrency(code));
}

TEST(AccountLookUpButton, WritesTheChoiceOnlyIntoAnEditableBoxWhilePressed) {
    QLineEdit box;
    QPushButton button;
    button.setCheckable(true);
    int calls = 0;
    QString openedOn;
    SetAccountPickerHook([&](QString& code, bool detailOnly) {
        ++calls;
        openedOn = code;
        EXPECT_FALSE(detailOnly);
        code = "10201";
        return true;
    });
    box.setText("102");
    LookUpAccountIntoBox(&box, &button);  // not pressed: nothing
    EXPECT_EQ(calls, 0);

    button.setChecked(true);
    LookUpAccountIntoBox(&box, &button);
    // The look-up releases the button itself, so the test presses it again before each later call.
    EXPECT_FALSE(button.isChecked());
    EXPECT_EQ(openedOn, "102");
    EXPECT_EQ(box.text(), "10201");

    box.setText("101");
    box.setReadOnly(true);
    button.setChecked(true);
    LookUpAccountIntoBox(&box, &button);
    EXPECT_EQ(calls, 2);  // the picker is shown all the same
    EXPECT_EQ(box.text(), "101");

    box.setReadOnly(false);
    box.setEnabled(false);
    button.setChecked(true);
    LookUpAccountIntoBox(&box, &button);
    EXPECT_EQ(box.text(), "101");
    // The hook captures this test's locals by reference, so it is removed before they go out of
    // scope.
    SetAccountPickerHook(nullptr);
}

TEST(SharedPickers, UnregisteredPickersGiveNoChoice) {
    QString code = "A01";
    EXPECT_EQ(PickStandardDescription(), "");
    EXPECT_FALSE(PickAsset(code, 1));
    // The mode is written into the code, so "A02" below proves that the 2 given to PickAsset
    // reached the hook.
    SetAssetPickerHook([](QString& c, std::int16_t mode) {
        c = QStringLiteral("A0%1").arg(mode);
        return true;
    });
    EXPECT_TRUE(PickAsset(code, 2));
    EXPECT_EQ(code, "A02");
    SetAssetPickerHook(nullptr);
}

// Answers file dialogs from a script and records what they were asked.
struct ScriptedFileDialogs : FileDialogService {
    FileDialogAnswer next;
    FileDialogRequest asked;
    FileDialogAnswer ask(const FileDialogRequest& r) override {
        asked = r;
        return next;
    }
};

class FileDialogTest : public testing::Test {
protected:
    void SetUp() override { previous = InstallFileDialogService(&dialogs); }
    void TearDown() override { InstallFileDialogService(previous); }
    ScriptedFileDialogs dialogs;
    FileDialogService* previous = nullptr;
    test::ScriptedUi ui;
    // Declared after ui, so it is destroyed first, while the ui it refers to still exists.
    test::ScopedUi installed{ui};
};

TEST_F(FileDialogTest, AskFileNameBuildsTheOneFilterAndOpensOnStarExt) {
    QString ext = "txt";
    bool mustExist = false;
    dialogs.next = {FileDialogAnswer::Status::Cancelled, {}, 0, {}};
    // The blank name makes the dialog open on "*.txt", built from ext, yet a cancel hands back the
    // two blanks as given.
    EXPECT_EQ(AskFileName(QStringLiteral("引出凭证"), "  ", ext, mustExist, true), "  ");
    EXPECT_EQ(dialogs.asked.filter, QStringLiteral("引出凭证(*.txt)|*.txt"));
    EXPECT_EQ(dialogs.asked.fileName, "*.txt");
    EXPECT_EQ(dialogs.asked.defaultExt, "txt");
    EXPECT_TRUE(dialogs.asked.save);
    EXPECT_FALSE(dialogs.asked.fileMustExist);
    EXPECT_TRUE(ui.boxes().empty());

    mustExist = true;
    dialogs.next = {FileDialogAnswer::Status::Chosen, "/tmp/v.txt", 0, {}};
    EXPECT_EQ(AskFileName(QStringLiteral("引入凭证"), "a.txt", ext, mustExist, false),
              "/tmp/v.txt");
    EXPECT_EQ(dialogs.asked.fileName, "a.txt");
    EXPECT_TRUE(dialogs.asked.fileMustExist);
}

TEST_F(FileDialogTest, AFailedDialogIsReportedAndKeepsTheGivenName) {
    QString ext = "dbf";
    bool mustExist = false;
    dialogs.next = {FileDialogAnswer::Status::Failed, {}, 3044, QStringLiteral("路径不存在")};
    EXPECT_EQ(AskFileName("t", "old.dbf", ext, mustExist, false), "old.dbf");
    EXPECT_EQ(ui.boxes().size(), 1u);
    EXPECT_EQ(CurrentError().code, 3044);
    // The current error outlasts the call that set it, so it is cleared before the next step.
    ClearCurrentError();

    QString name = "r.vxs";
    // dialogs.next still holds the Failed answer, so this call adds the second box.
    EXPECT_FALSE(AskOpenFileName(name, "t", QStringLiteral("报表(*.Vxs)|*.vxs"), "vxs"));
    EXPECT_EQ(ui.boxes().size(), 2u);
    EXPECT_EQ(name, "r.vxs");
    ClearCurrentError();
}

TEST_F(FileDialogTest, AskOpenFileNameGivesThePathOnlyWhenChosen) {
    QString name = "r.vxs";
    dialogs.next = {FileDialogAnswer::Status::Cancelled, {}, 0, {}};
    EXPECT_FALSE(AskOpenFileName(name, "t", "f|*.a", "a"));
    EXPECT_EQ(name, "r.vxs");
    EXPECT_TRUE(dialogs.asked.fileMustExist);
    dialogs.next = {FileDialogAnswer::Status::Chosen, "/x/y.vxs", 0, {}};
    EXPECT_TRUE(AskOpenFileName(name, "t", "f|*.a", "a"));
    EXPECT_EQ(name, "/x/y.vxs");
    EXPECT_TRUE(ui.boxes().empty());
}

// A description that already shows its patterns keeps them once.
TEST(FileDialogFilters, PipePairsBecomeQtNameFilters) {
    // Each description|patterns pair becomes one Qt filter, and the filters are joined by ";;". In
    // the third row the description shows only *.txt while the patterns are *.txt and *.csv, so
    // the whole pattern list is appended.
    const std::pair<const char*, const char*> cases[] = {
        {"引出凭证(*.txt)|*.txt", "引出凭证(*.txt)"},
        {"账套文件 (*.AIS)|*.AIS|所有文件 (*.*)|*.*", "账套文件 (*.AIS);;所有文件 (*.*)"},
        {"文本(*.txt)|*.txt;*.csv", "文本(*.txt) (*.txt *.csv)"},
        {"A|*.a;*.b|B|*.c", "A (*.a *.b);;B (*.c)"},
        {"", ""},
    };
    for (const auto& [filter, expected] : cases)
        EXPECT_EQ(QtNameFilters(QString::fromUtf8(filter)), QString::fromUtf8(expected)) << filter;
}

}  // namespace
}  // namespace qb::common
