// The standard-description library: its list, the two editors, the right
// that guards maintenance, the picker road and the import from another set.

#include "common/app_session.h"
#include "common/pickers.h"
#include "common/ui_service.h"
#include "db/current_db.h"
#include "exchange/description_import.h"
#include "tests/voucher/store_fixture.h"
#include "voucher/descriptions/description_store.h"
#include "voucher/descriptions/dlgFindExp.h"

#include <QApplication>
#include <QComboBox>
#include <QFile>
#include <QKeyEvent>
#include <QLabel>
#include <QLineEdit>
#include <QListWidget>
#include <QPushButton>
#include <QTest>
#include <QTimer>

namespace qb::test {
namespace {

using namespace qb::voucher;
namespace MsgResult = common::MsgResult;

// Starts each test with the groups 现金 and 银行 and three descriptions, two under the first and one
// under the second. The dialogs are modal, so a test queues its actions with whenModal and then
// triggers the command that opens the dialog.
class DescriptionsTest : public VoucherStoreFixture {
protected:
    void SetUp() override {
        VoucherStoreFixture::SetUp();
        ASSERT_TRUE(db->exec("INSERT INTO GLExpGroup (FExpGroupName) VALUES ('现金'), ('银行')").ok());
        // Refers to the groups by the numbers 1 and 2 they get from the insert above, which
        // therefore has to run first; the queries in the tests rely on the same numbers.
        ASSERT_TRUE(db->exec("INSERT INTO GLExp (FExp, FExpGroupID) VALUES ('提现', 1), ('报销', 1), ('存款', 2)").ok());
        // Several tests compare the whole list of prompts, so it must start empty.
        ui.clearRecords();
    }
    // Gives or takes the maintenance right of the logged-on user. The row is deleted first in both
    // cases, so repeated calls never leave two.
    void setRight(bool held) {
        const auto pid = common::CurrentSession.FbinPID;
        ASSERT_TRUE(db->exec("DELETE FROM GLUserAccess WHERE FBinUser = ? AND FObjectTypeID = 90 AND FObjectID = 0 "
                             "AND FAccessMask = 64",
                             {pid})
                        .ok());
        if (held) {
            ASSERT_TRUE(db->exec("INSERT INTO GLUserAccess (FBinUser, FObjectTypeID, FObjectID, FAccessMask) "
                                 "VALUES (?, 90, 0, 64)",
                                 {pid})
                            .ok());
        }
    }
    // Runs `act` on the next modal dialog once it shows.
    static void whenModal(std::function<void(QWidget*)> act) {
        // Must be called before the command that opens the dialog, since that command returns only
        // when the dialog closes. It serves one dialog, and `act` has to close it. `act` is
        // captured by value because this function has returned by the time it runs.
        QTimer::singleShot(0, [act] {
            QWidget* w = QApplication::activeModalWidget();
            ASSERT_NE(w, nullptr);
            act(w);
        });
    }
    static QStringList lines(const QListWidget* list) {
        QStringList out;
        for (int i = 0; i < list->count(); ++i)
            out << list->item(i)->text();
        return out;
    }
    static void selectLine(QListWidget* list, const QString& text) {
        const auto found = list->findItems(text, Qt::MatchExactly);
        // A failed assertion leaves only this helper; the calling test goes on.
        ASSERT_FALSE(found.isEmpty()) << text.toStdString();
        list->setCurrentItem(found.first());
    }
    // First column of each row, in the order of the query; callers add ORDER BY where the order
    // matters.
    QStringList stored(const QString& sql) {
        QStringList out;
        auto q = db->prepare(sql);
        EXPECT_TRUE(q.ok());
        if (q)
            (void)q->forEach([&] { out << q->getText(0); });
        return out;
    }
};

TEST_F(DescriptionsTest, AllGroupsLineListsEverythingAndDisablesTheGroupCommands) {
    setRight(true);
    dlgFindExp list(*db);
    // The first line stands for no stored group. A new description would have no group to go under
    // and there is nothing to rename or delete, so only adding a group stays possible.
    EXPECT_EQ(lines(list.lstExpGroup), (QStringList{"(所有类别)", "现金", "银行"}));
    EXPECT_EQ(lines(list.lstExp), (QStringList{"提现", "报销", "存款"}));
    EXPECT_FALSE(list.btnAdd->isEnabled());
    EXPECT_FALSE(list.btnModifyGroup->isEnabled());
    EXPECT_FALSE(list.btnDeleteGroup->isEnabled());
    EXPECT_TRUE(list.btnAddGroup->isEnabled());
    EXPECT_FALSE(list.btnOK->isEnabled());  // nothing chosen yet
    selectLine(list.lstExpGroup, "银行");
    EXPECT_EQ(lines(list.lstExp), QStringList{"存款"});
    EXPECT_TRUE(list.btnAdd->isEnabled());
    EXPECT_TRUE(list.btnDeleteGroup->isEnabled());
}

TEST_F(DescriptionsTest, DescriptionLengthIsCountedInBytes) {
    struct Case {
        QString text;
        QString refusal;
    };
    const QString twenty = QString(20, QChar(0x6C34));  // 水 x 20 = 40 bytes
    // The limit is 40 bytes with two to a Chinese character: 20 of them fit, 21 make 42 and are
    // refused, and 40 Latin letters fit again. UTF-8 would count 60 bytes for the first case. An
    // empty result means the text is accepted.
    const Case cases[] = {{twenty, {}},
                          {twenty + QChar(0x6C34), QStringLiteral("摘要不能超过20个汉字。")},
                          {QString(40, QLatin1Char('a')), {}},
                          {{}, QStringLiteral("摘要不能为空。")}};
    for (const Case& c : cases)
        EXPECT_EQ(DescriptionTextProblem(c.text), c.refusal) << c.text.toStdString();
    // Group names follow the same count with a limit of 10 bytes: five characters fit, six make
    // 12.
    EXPECT_EQ(DescriptionGroupNameProblem(QStringLiteral("五个汉字啊")), QString());
    EXPECT_EQ(DescriptionGroupNameProblem(QStringLiteral("六个汉字呀呀")), QStringLiteral("摘要类别不能不能超过5个汉字。"));
}

TEST_F(DescriptionsTest, AddingTwoDescriptionsInOneStayStoresEachOnItsOK) {
    setRight(true);
    dlgFindExp list(*db);
    selectLine(list.lstExpGroup, "现金");
    whenModal([this](QWidget* w) {
        auto* editor = qobject_cast<dlgEditExp*>(w);
        ASSERT_NE(editor, nullptr);
        EXPECT_EQ(editor->windowTitle(), QStringLiteral("增加摘要"));
        EXPECT_EQ(editor->lstExpGroup->currentText(), QStringLiteral("现金"));
        const QString twentyOne = QString(21, QChar(0x6C34));
        editor->txtExp->setText(twentyOne);
        // A refused text leaves the editor open with nothing stored, so the same editor is used
        // again below.
        editor->btnOK->click();
        EXPECT_EQ(ui.prompts().value(0), QStringLiteral("摘要不能超过20个汉字。"));
        // The editor is open and no transaction waits on it: the row is there.
        editor->txtExp->setText(QStringLiteral("付差旅费"));
        editor->btnOK->click();
        EXPECT_EQ(count("SELECT COUNT(*) FROM GLExp WHERE FExp = '付差旅费'"), 1);
        // The emptied box shows the editor is ready for the next description; OK does not close it
        // when adding.
        EXPECT_TRUE(editor->txtExp->text().isEmpty());
        editor->txtExp->setText(QString(20, QChar(0x6C34)));
        editor->btnOK->click();
        editor->btnCancel->click();
    });
    list.btnAdd->click();
    // The list behind catches up once the editor is closed, and the description added last becomes
    // the current line.
    EXPECT_EQ(lines(list.lstExp), (QStringList{"提现", "报销", "付差旅费", QString(20, QChar(0x6C34))}));
    EXPECT_EQ(list.lstExp->currentItem()->text(), QString(20, QChar(0x6C34)));
    // Two from the set-up and two added; the refused text of 21 characters is not among them.
    EXPECT_EQ(count("SELECT COUNT(*) FROM GLExp WHERE FExpGroupID = 1"), 4);
}

TEST_F(DescriptionsTest, CancelledChangeWritesNothingAndAMoveOutOfTheShownGroupDropsTheLine) {
    setRight(true);
    dlgFindExp list(*db);
    selectLine(list.lstExpGroup, "现金");
    selectLine(list.lstExp, "提现");
    whenModal([](QWidget* w) {
        auto* editor = qobject_cast<dlgEditExp*>(w);
        ASSERT_NE(editor, nullptr);
        editor->txtExp->setText(QStringLiteral("改了"));
        editor->btnCancel->click();
    });
    list.btnModify->click();
    // The whole table is compared, so a stray change to another row would show as well.
    EXPECT_EQ(stored("SELECT FExp FROM GLExp ORDER BY FExpID"), (QStringList{"提现", "报销", "存款"}));

    whenModal([](QWidget* w) {
        auto* editor = qobject_cast<dlgEditExp*>(w);
        ASSERT_NE(editor, nullptr);
        EXPECT_EQ(editor->windowTitle(), QStringLiteral("修改摘要"));
        editor->lstExpGroup->setCurrentIndex(editor->lstExpGroup->findText(QStringLiteral("银行")));
        editor->txtExp->setText(QStringLiteral("提现金"));
        editor->btnOK->click();
    });
    list.btnModify->click();
    // The list still shows 现金, so the description moved to 银行 leaves it and the remaining line
    // moves up to row 0.
    EXPECT_EQ(lines(list.lstExp), QStringList{"报销"});
    EXPECT_EQ(list.lstExp->currentRow(), 0);
    // 提现金 comes before 存款 in number order because the change keeps the row's own number instead of
    // adding a new row.
    EXPECT_EQ(stored("SELECT FExp FROM GLExp WHERE FExpGroupID = 2 ORDER BY FExpID"), (QStringList{"提现金", "存款"}));
}

TEST_F(DescriptionsTest, GroupNamesAreUniqueEvenAgainstTheirOwnName) {
    setRight(true);
    dlgFindExp list(*db);
    selectLine(list.lstExpGroup, "现金");
    whenModal([this](QWidget* w) {
        auto* editor = qobject_cast<dlgEditExpGroup*>(w);
        ASSERT_NE(editor, nullptr);
        EXPECT_EQ(editor->txtExp->text(), QStringLiteral("现金"));
        // OK on the unchanged name is refused, because the check for an existing name also finds
        // the group being edited. The editor stays open for another name.
        editor->btnOK->click();
        EXPECT_EQ(ui.prompts(), QStringList{"摘要类别已存在。"});
        editor->txtExp->setText(QStringLiteral("现金类"));
        editor->btnOK->click();
    });
    list.btnModifyGroup->click();
    EXPECT_EQ(lines(list.lstExpGroup), (QStringList{"(所有类别)", "现金类", "银行"}));
    EXPECT_EQ(list.lstExpGroup->currentItem()->text(), QStringLiteral("现金类"));
    // OK was pressed twice, but only the change that went through is logged.
    EXPECT_EQ(count("SELECT COUNT(*) FROM GLLog WHERE FFunctionID = 'D009002' AND FStatement = 4"), 1);
}

TEST_F(DescriptionsTest, DeletingAGroupAfterYesKeepsItsDescriptionsUnderAllGroups) {
    setRight(true);
    dlgFindExp list(*db);
    selectLine(list.lstExpGroup, "现金");
    // The answer is set beforehand because the question is asked and answered within the click.
    ui.answer(MsgResult::No);
    list.btnDeleteGroup->click();
    EXPECT_EQ(ui.prompts(), QStringList{"此类别下已有摘要，是否确认删除它？"});
    EXPECT_EQ(count("SELECT COUNT(*) FROM GLExpGroup"), 2);
    ui.answer(MsgResult::Yes);
    list.btnDeleteGroup->click();
    EXPECT_EQ(lines(list.lstExpGroup), (QStringList{"(所有类别)", "银行"}));
    selectLine(list.lstExpGroup, "(所有类别)");
    // 提现 and 报销 belonged to the deleted group and are still listed here, so deleting a group does
    // not delete its descriptions.
    EXPECT_EQ(lines(list.lstExp), (QStringList{"提现", "报销", "存款"}));
}

TEST_F(DescriptionsTest, WithoutTheRightADescriptionIsPickedButNothingChanges) {
    setRight(false);
    // Emptied first, so that the window opened below comes from RegisterDescriptionPicker and not
    // from a hook set earlier.
    common::SetDescriptionPickerHook({});
    RegisterDescriptionPicker();
    whenModal([](QWidget* w) {
        auto* list = qobject_cast<dlgFindExp*>(w);
        ASSERT_NE(list, nullptr);
        for (QPushButton* b : {list->btnAdd, list->btnModify, list->btnDelete, list->btnAddGroup,
                               list->btnModifyGroup, list->btnDeleteGroup, list->btnImport})
            EXPECT_FALSE(b->isEnabled()) << b->objectName().toStdString();
        selectLine(list->lstExpGroup, "现金");
        // Neither the Delete key nor a double-click on the group does anything.
        QTest::keyClick(list->lstExpGroup, Qt::Key_Delete);
        // The signal is emitted directly, which needs no mouse position over the item.
        Q_EMIT list->lstExpGroup->itemDoubleClicked(list->lstExpGroup->currentItem());
        selectLine(list->lstExp, "报销");
        QTest::keyClick(list->lstExp, Qt::Key_Delete);
        // Choosing needs no right: this double-click closes the window and its line becomes the
        // result of the pick.
        Q_EMIT list->lstExp->itemDoubleClicked(list->lstExp->currentItem());
    });
    EXPECT_EQ(common::PickStandardDescription(), QStringLiteral("报销"));
    // No prompt at all means that the Delete keys did not even get as far as asking.
    EXPECT_TRUE(ui.prompts().isEmpty());
    EXPECT_EQ(count("SELECT COUNT(*) FROM GLExp"), 3);
    EXPECT_EQ(count("SELECT COUNT(*) FROM GLExpGroup"), 2);
}

TEST_F(DescriptionsTest, MaintenanceModeDoubleClickChangesInsteadOfChoosing) {
    setRight(true);
    dlgFindExp list(*db);
    list.setMaintenance(true);
    EXPECT_EQ(list.Label1->property("tag").toString(), QStringLiteral("modify"));
    selectLine(list.lstExp, "存款");
    // Set only inside the editor's own event loop, so it stays false if the double-click merely
    // chooses the line.
    bool editorShown = false;
    whenModal([&](QWidget* w) {
        auto* editor = qobject_cast<dlgEditExp*>(w);
        editorShown = editor != nullptr;
        if (editor) {
            // The list stands on the line for all groups, so the group must come from the
            // description and not from the selection.
            EXPECT_EQ(editor->lstExpGroup->currentText(), QStringLiteral("银行"));  // its own group
            editor->btnCancel->click();
        }
    });
    Q_EMIT list.lstExp->itemDoubleClicked(list.lstExp->currentItem());
    EXPECT_TRUE(editorShown);
    EXPECT_TRUE(list.chosen().isEmpty());
}

TEST_F(DescriptionsTest, DeletingADescriptionAsksAndSelectsTheLineNowInItsPlace) {
    setRight(true);
    dlgFindExp list(*db);
    selectLine(list.lstExp, "报销");
    ui.answer(MsgResult::No);
    QTest::keyClick(list.lstExp, Qt::Key_Delete);
    EXPECT_EQ(count("SELECT COUNT(*) FROM GLExp"), 3);
    ui.answer(MsgResult::Yes);
    QTest::keyClick(list.lstExp, Qt::Key_Delete);
    // 报销 was in row 1; 存款 moves up into that row and becomes the current line.
    EXPECT_EQ(lines(list.lstExp), (QStringList{"提现", "存款"}));
    EXPECT_EQ(list.lstExp->currentItem()->text(), QStringLiteral("存款"));
    // Tests the flag within the combined style value: the first question had its second button as
    // the default.
    EXPECT_EQ(ui.boxes().at(0).style & common::MsgStyle::DefaultButton2, common::MsgStyle::DefaultButton2);
    // The attempt answered with No is not logged.
    EXPECT_EQ(count("SELECT COUNT(*) FROM GLLog WHERE FFunctionID = 'D009006' AND FStatement = 2"), 1);
}

// ---------------------------------------------------------------------------
// Import from another account set

TEST_F(DescriptionsTest, ImportFromAnotherSetReusesSameNamedGroupsAndAddsEveryTime) {
    const QString source = createSet(QStringLiteral("source.AIS"));
    // Here 银行 is number 1, while in the open set it is 2. Descriptions therefore have to be placed
    // by group name: 转账, of source group 1, must arrive under group 2. 孤儿 points to group 99,
    // which does not exist.
    execOn(source, "INSERT INTO GLExpGroup (FExpGroupName) VALUES ('银行'), ('税费')");
    execOn(source, "INSERT INTO GLExp (FExp, FExpGroupID) VALUES ('转账', 1), ('交税', 2), ('孤儿', 99)");
    ui.clearRecords();
    ASSERT_TRUE(exchange::ImportDescriptionsFromSet(*db, source));
    // The copy is needed because replaceInStrings changes its list in place; line breaks are
    // removed so that only the wording and the counts are compared. 税费 is the one new group, 转账
    // and 交税 the two descriptions, and 孤儿 the one left out.
    EXPECT_EQ(QStringList(ui.prompts()).replaceInStrings("\r\n", ""),
              QStringList{QStringLiteral("引入摘要成功。新增摘要类别 1 个，引入摘要 2 条。源账套中有 1 条摘要不属于任何摘要类别，没有引入。")});
    EXPECT_EQ(stored("SELECT FExpGroupName FROM GLExpGroup ORDER BY FExpGroupID"),
              (QStringList{"现金", "银行", "税费"}));
    EXPECT_EQ(stored("SELECT FExp FROM GLExp WHERE FExpGroupID = 2 ORDER BY FExpID"), (QStringList{"存款", "转账"}));
    // A second run adds the descriptions again, so 转账 is there twice, but finds 税费 by its name and
    // leaves three groups.
    ASSERT_TRUE(exchange::ImportDescriptionsFromSet(*db, source));
    EXPECT_EQ(count("SELECT COUNT(*) FROM GLExp WHERE FExp = '转账'"), 2);
    EXPECT_EQ(count("SELECT COUNT(*) FROM GLExp WHERE FExp = '孤儿'"), 0);
    EXPECT_EQ(count("SELECT COUNT(*) FROM GLExpGroup"), 3);
}

TEST_F(DescriptionsTest, ImportRefusesAnEmptyLibraryAndAFileThatIsNoAccountSet) {
    // A newly created set has no descriptions yet, which is refused with its own message.
    const QString empty = createSet(QStringLiteral("empty.AIS"));
    ui.clearRecords();
    EXPECT_FALSE(exchange::ImportDescriptionsFromSet(*db, empty));
    EXPECT_EQ(ui.prompts(), QStringList{"源账套摘要库为空。"});

    QFile junk(path(QStringLiteral("junk.AIS")));
    ASSERT_TRUE(junk.open(QIODevice::WriteOnly));
    junk.write("not a database");
    junk.close();
    // Stands in for the file dialog. It refers to `junk` and stays in force until it is replaced
    // below.
    exchange::SetSourceSetChooser([&](const QString& title) {
        EXPECT_EQ(title, QStringLiteral("引入摘要的源账套"));
        return junk.fileName();
    });
    ui.clearRecords();
    QString group;
    EXPECT_FALSE(exchange::StartDescriptionImport(group));
    ASSERT_EQ(ui.prompts().size(), 1);
    // Only the end of the message is compared, with its line breaks removed.
    EXPECT_TRUE(QString(ui.prompts()[0]).remove("\r\n").endsWith(QStringLiteral("的账套文件。")));
    // An empty name is a cancelled choice, and the import stops there too.
    exchange::SetSourceSetChooser([](const QString&) { return QString(); });
    EXPECT_FALSE(exchange::StartDescriptionImport(group));
    // None of the three attempts changed the library; it still holds the descriptions from the
    // set-up.
    EXPECT_EQ(count("SELECT COUNT(*) FROM GLExp"), 3);
}

}  // namespace
}  // namespace qb::test
