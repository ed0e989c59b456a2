// The pay items and calculation method of another set in place of the open
// set's: refused while the source is not enabled or the user says no,
// replaced otherwise.
#include "tests/exchange/exchange_fixture.h"

#include "exchange/pay_method_import.h"
#include "exchange/source_set.h"
#include "opening/init_enable.h"
#include "payroll/pay_items.h"
#include "platform/sql/db.h"

#include <gtest/gtest.h>

namespace qb::exchange {
namespace {

class QuietEnabling : public opening::EnableReporter {
public:
    void setStatus(const QString&) override {}
    void setRange(int) override {}
    void setValue(int) override {}
    void setMessage(const QString& text, const QColor&) override { message = text; }
    QString message;
};

class PayMethodImport : public test::ExchangeFixture {
protected:
    void SetUp() override {
        ExchangeFixture::SetUp();
        SetSourcePasswordAsker([](const QString&) { return std::optional<QString>(QString()); });
        // The source's method, saved as the pay item window saves it.
        payroll::PayItemsSave save;
        auto items = payroll::ReadPayItems(*db);
        ASSERT_TRUE(items.ok());
        save.list = *items;
        save.list.push_back({-1, QStringLiteral("夜班补贴"), QString(), payroll::PayItemKind::Numeric, QString()});
        save.listChanged = true;
        save.method = QStringLiteral("应发合计=基本工资+夜班补贴");
        save.methodChanged = true;
        auto saved = payroll::SavePayItems(*db, save);
        ASSERT_TRUE(saved.ok()) << saved.error().text.toStdString();
    }
    void TearDown() override {
        SetSourcePasswordAsker({});
        ExchangeFixture::TearDown();
    }
    QString method() { return db->scalar("SELECT coalesce(max(FFormula), '') FROM PAFormula")->toText(); }
};

TEST_F(PayMethodImport, ReplacesItemsAndMethodOnlyFromAnEnabledSourceAfterYes) {
    openSet(target);
    const QString before = method();
    const std::int64_t items = count("SELECT COUNT(*) FROM PAItem");
    // Not enabled yet.
    EXPECT_FALSE(ImportPayMethodFromSet(*db, source, true));
    EXPECT_EQ(ui.prompts(), QStringList{QStringLiteral("源账套尚未关闭初始化，不能从其中引入工资计算方法。")});
    openSet(source);
    QuietEnabling reporter;
    ASSERT_TRUE(opening::EnableAccountSet(*db, reporter)) << reporter.message.toStdString();
    openSet(target);
    // No at the question: nothing changes.
    ui.answer(common::MsgResult::No);
    EXPECT_FALSE(ImportPayMethodFromSet(*db, source, true));
    EXPECT_EQ(method(), before);
    EXPECT_EQ(count("SELECT COUNT(*) FROM PAItem"), items);
    // Yes: the source's items and method.
    ui.clearRecords();
    ui.answer(common::MsgResult::Yes);
    ASSERT_TRUE(ImportPayMethodFromSet(*db, source, true)) << ui.prompts().join("|").toStdString();
    EXPECT_EQ(ui.lastBox().prompt, QStringLiteral("引入工资计算方法成功。"));
    EXPECT_EQ(method(), QStringLiteral("应发合计=基本工资+夜班补贴"));
    EXPECT_EQ(count("SELECT COUNT(*) FROM PAItem WHERE FItemName = '夜班补贴'"), 1);
    EXPECT_EQ(count("SELECT COUNT(*) FROM PAItem"), items + 1);
    EXPECT_EQ(count("SELECT COUNT(*) FROM GLLog WHERE FFunctionID = 'K006'"), 6);  // started and refused twice, started and done
}

}  // namespace
}  // namespace qb::exchange
