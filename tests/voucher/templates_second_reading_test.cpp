// Voucher templates on a set made by CreateAccountSet and opened after a
// real logon: what the editor stores of a cell still being typed in, and
// which roads may change stored templates and their types.

#include "admin/account_set.h"
#include "admin/rights.h"
#include "common/app_session.h"
#include "common/messages.h"
#include "db/current_db.h"
#include "platform/entry_grid/entry_grid.h"
#include "tests/voucher/store_fixture.h"
#include "voucher/templates/dlgEditVchTemplate.h"
#include "voucher/templates/dlgVchTemp.h"
#include "voucher/templates/template_dialogs.h"
#include "voucher/templates/template_store.h"

#include <QAction>
#include <QApplication>
#include <QListWidget>
#include <QPushButton>
#include <QTest>
#include <memory>
#include <gtest/gtest.h>

namespace qb::test {
namespace {

using namespace qb::voucher;
namespace MsgResult = common::MsgResult;

class TemplateRoadsTest : public VoucherStoreFixture {
protected:
    void TearDown() override {
        editor.reset();
        VoucherStoreFixture::TearDown();
    }
    // A template of two lines stored as the editor stores one.
    std::int64_t storeTemplate(const QString& name, std::int64_t type = 0) {
        TemplateDraft d;
        d.name = name;
        d.group = QStringLiteral("记");
        d.typeId = type;
        d.daily = true;
        TemplateRow a{}, b{};
        a[TemplateCol::Exp] = QStringLiteral("付费用");
        a[TemplateCol::Acct] = "5501";
        a[TemplateCol::Debit] = "100";
        b[TemplateCol::Exp] = QStringLiteral("付银行");
        b[TemplateCol::Acct] = "100201";
        b[TemplateCol::Credit] = "100";
        d.rows = {a, b};
        auto id = SaveTemplateDraft(*db, 0, d, QStringLiteral("Manager"));
        EXPECT_TRUE(id.ok());
        return id.valueOr(0);
    }
    QString storedExp(std::int64_t id, int index) {
        auto v = db->scalar("SELECT FExp FROM GLVchTemplate1 WHERE FGroupID = ? AND FIndex = ?", {id, index});
        return v && !v->isMissing() ? v->toText() : QString();
    }
    // The stored template in the editor, its first summary cell typed over
    // and the cell still open.
    void typeIntoFirstSummary(std::int64_t id, const QString& text) {
        editor = std::make_unique<dlgEditVchTemplate>(*db);
        editor->TemplateEditMode = 1;
        editor->LoadTemplate(id);
        editor->show();
        QApplication::setActiveWindow(editor.get());
        ASSERT_TRUE(QTest::qWaitForWindowActive(editor.get()));
        editor->Grid->setFocus();
        editor->Grid->setActiveCell(1, dlgEditVchTemplate::ColExp);
        for (const QChar ch : text)
            QTest::keyClicks(QApplication::focusWidget() ? QApplication::focusWidget() : editor->Grid, QString(ch));
        ASSERT_TRUE(editor->Grid->editMode());
    }
    std::unique_ptr<dlgEditVchTemplate> editor;
};

// What is typed into a cell of the editor counts before the grid has taken
// it: 新增 asks about it and a Yes stores it; 保存 (F8) stores it when it is
// the only change, and the tool is there to press while it is typed.
TEST_F(TemplateRoadsTest, TheEditorStoresTheCellStillBeingTypedIn) {
    const std::int64_t type = AddTemplateType(*db, QStringLiteral("日常")).valueOr(0);
    ASSERT_GT(type, 0);
    const std::int64_t id = storeTemplate(QStringLiteral("房租"), type);
    typeIntoFirstSummary(id, QStringLiteral("rent2"));
    ui.clearRecords();
    ui.answer(MsgResult::Yes);
    editor->newTemplate();
    EXPECT_EQ(ui.prompts(), QStringList{QStringLiteral("是否保存所做的修改?")});
    EXPECT_EQ(storedExp(id, 0), QStringLiteral("rent2"));
    EXPECT_EQ(editor->TemplateEditMode, 0);

    typeIntoFirstSummary(id, QStringLiteral("rent3"));
    EXPECT_TRUE(editor->tool(QStringLiteral("Save"))->isEnabled());
    ui.clearRecords();
    editor->save();
    EXPECT_TRUE(ui.prompts().isEmpty()) << ui.prompts().join("|").toStdString();
    EXPECT_EQ(storedExp(id, 0), QStringLiteral("rent3"));
    EXPECT_FALSE(editor->changed());
    EXPECT_EQ(count("SELECT COUNT(*) FROM GLVchTemplate1 WHERE FGroupID = ?", {id}), 2);
}

// Picking a template is open to whoever enters a new voucher; changing,
// deleting and adding templates and renaming or deleting their types (a
// type's templates go with it) need the template management's right, on the
// picker's road and on the save dialog's road as on the menu's.
TEST_F(TemplateRoadsTest, OnlyTheManagementsRightChangesStoredTemplatesOnAnyRoad) {
    const std::int64_t type = AddTemplateType(*db, QStringLiteral("日常")).valueOr(0);
    ASSERT_GT(type, 0);
    const std::int64_t id = storeTemplate(QStringLiteral("房租"), type);
    addUserThroughUsersWindow(QStringLiteral("录入员"), {2, 4});
    ASSERT_TRUE(logOnAndOpen(file, QStringLiteral("录入员"))) << ui.prompts().join("|").toStdString();
    db = db::CurrentDb();
    ASSERT_TRUE(admin::HasAccess(0, 1, 4, false));
    ASSERT_FALSE(admin::HasAccess(0, 1, 8, false));

    {
        dlgVchTemp picker(*db);
        picker.setState(dlgVchTemp::PickList);
        ASSERT_EQ(picker.selectedTemplate(), id);
        EXPECT_TRUE(picker.btnOK->isEnabled());
        for (QPushButton* b : {picker.btnNew, picker.btnModify, picker.btnDelete, picker.btnEditType})
            EXPECT_FALSE(b->isEnabled()) << b->objectName().toStdString();
        ui.answer(MsgResult::Yes);
        picker.deleteTemplate();
        EXPECT_EQ(count("SELECT COUNT(*) FROM GLVchTemplate WHERE FID = ?", {id}), 1);
    }
    {
        // The type editor the save dialog's "..." opens.
        dlgEditVchTempType types(*db);
        ASSERT_TRUE(types.lstTempType->currentItem());
        EXPECT_TRUE(types.btnAdd->isEnabled());
        EXPECT_FALSE(types.btnUpdate->isEnabled());
        EXPECT_FALSE(types.btnDelete->isEnabled());
        ui.answer(MsgResult::Yes);
        types.deleteType();
        EXPECT_EQ(count("SELECT COUNT(*) FROM GLVchTemplateType WHERE FTypeID = ?", {type}), 1);
        EXPECT_EQ(count("SELECT COUNT(*) FROM GLVchTemplate WHERE FID = ?", {id}), 1);
    }

    // The management's right opens them.
    ASSERT_TRUE(logOnAndOpen(file, QStringLiteral("Manager"))) << ui.prompts().join("|").toStdString();
    db = db::CurrentDb();
    dlgVchTemp picker(*db);
    picker.setState(dlgVchTemp::PickList);
    for (QPushButton* b : {picker.btnNew, picker.btnModify, picker.btnDelete, picker.btnEditType})
        EXPECT_TRUE(b->isEnabled()) << b->objectName().toStdString();
    dlgEditVchTempType types(*db);
    EXPECT_TRUE(types.btnDelete->isEnabled());
}

}  // namespace
}  // namespace qb::test
